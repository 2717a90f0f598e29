#!/usr/bin/env python3
"""Start-up time and memory of the desktop program against headless Chromium.

Both open the same built page (ui/dist). For each of N runs:

  sorvanelle  Started under Xvfb with a private session bus, a fresh HOME and
              the test-build flag --test-report. Load time runs from just
              before the exec to the moment the shell's "page-loaded" record
              (WebKit's load-finished: the document, its module script and its
              style sheet are in) appears in the report; the record carries no
              time of its own, so the file is polled every millisecond. After
              the page has been idle for the idle time, the Pss of the whole
              process tree (the program, WebKitWebProcess, WebKitNetworkProcess,
              ...) is summed from /proc/<pid>/smaps_rollup. The window is then
              closed the way a window manager closes it (WM_DELETE_WINDOW), and
              the exit status is checked.

  chromium    The page is served unchanged from a loopback port. Load time:
              `chromium --headless --dump-dom`, from just before the exec to the
              first byte of the DOM on its standard output; headless Chromium
              prints the DOM once the page's load event has fired, so this is
              the same moment as WebKit's load-finished plus one internal
              round trip. Memory: a second, long-running instance of the same
              page; once the page has loaded (Chromium asks for /favicon.ico
              only after the load, as the page names no icon) and has been idle
              for the idle time, the Pss of its process tree is summed, plus its
              crash handlers, which detach from the tree but belong to the
              instance (they name its fresh config folder). Ended with SIGTERM, which
              Chromium takes as an orderly shutdown.

  today's     The program once more with its page read from files (the test
  page        build's --test-page), in turn with this tree's ui/dist and with
              the page of an earlier revision (--baseline-rev, by default the
              first page), built afresh and given this build's asset names.
              Both load the same way, so the two medians tell whether this
              page loads later than that one; "within the noise" allows twice
              the larger median deviation of the two series.

Before the runs it prints the size of each built page file and of the three
together after Brotli at quality 11, the form in which the program embeds
them (the brotli program, as the build uses it), for this tree's page and for
the earlier revision's.

The page calls native commands that Chromium does not have; the bridge
rejects them with "no desktop shell" and the page shows that state.

Standard library only (ctypes reaches libX11 to close the window). Builds
nothing: build the page (scripts/build-page.sh) and a test build of the
program first. Prints a table and the targets; exits 1 only when a
measurement could not be made.
"""

import argparse
import ctypes
import ctypes.util
import http.server
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The X server and the private bus are started as the window test starts them.
sys.path.insert(0, os.path.join(REPO, "tests", "shell"))
from window_test import start_session_bus, start_xvfb  # noqa: E402

# What the program is held to.
TARGET_LOAD_MS = 400
TARGET_MEMORY_RATIO = 0.7


class MeasureError(Exception):
    pass


# --- processes -------------------------------------------------------------


def parent_of_all():
    """pid -> ppid for every process now running."""
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as stat:
                text = stat.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: fields follow the last ")".
        fields = text[text.rindex(b")") + 2:].split()
        parents[int(name)] = int(fields[1])
    return parents


def process_tree(root):
    parents = parent_of_all()
    tree, queue = [], [root]
    while queue:
        pid = queue.pop()
        if pid not in parents:
            continue
        tree.append(pid)
        queue.extend(child for child, parent in parents.items() if parent == pid)
    return tree


def processes_naming(text):
    """Processes whose command line holds `text` (a folder only we created)."""
    found = []
    needle = text.encode()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as cmdline:
                if needle in cmdline.read():
                    found.append(int(name))
        except OSError:
            continue
    return found


def command_name(pid):
    """The program's file name, with Chromium's process type where it gives one."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            words = [w for w in cmdline.read().decode(errors="replace").split("\0") if w]
    except OSError:
        return "?"
    if len(words) == 1:
        words = words[0].split(" ")  # Chromium rewrites its command line as one text
    name = os.path.basename(words[0]) if words and words[0] else "?"
    kind = next((w.split("=", 1)[1] for w in words if w.startswith("--type=")), None)
    return f"{name} {kind}" if kind else name


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0  # ended meanwhile


def memory_of(pids):
    """Total Pss in MiB and the per-name breakdown."""
    by_name = {}
    total = 0
    for pid in pids:
        kib = pss_kib(pid)
        total += kib
        name = command_name(pid)
        by_name[name] = by_name.get(name, 0) + kib
    return total / 1024.0, by_name


def end_leftovers(pids):
    """Ends, by PID, processes of ours that outlived their parent."""
    alive = [pid for pid in pids if os.path.exists(f"/proc/{pid}")]
    for pid in alive:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 3
    while alive and time.monotonic() < deadline:
        time.sleep(0.05)
        alive = [pid for pid in alive if os.path.exists(f"/proc/{pid}")]
    for pid in alive:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return len(alive)


def stop_process(process, grace=10):
    """SIGTERM, then SIGKILL after the grace time; returns the exit status."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode


# --- X11: closing a window as a window manager would ----------------------


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def load_xlib():
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    try:
        xlib = ctypes.CDLL(name)
    except OSError:
        return None
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                ctypes.POINTER(ctypes.c_uint)]
    xlib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_void_p)]
    xlib.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                     ctypes.POINTER(ctypes.c_int)]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(XEvent)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def close_windows_of(xlib, display_name, pid):
    """Sends WM_DELETE_WINDOW to the top-level windows of `pid`; how many."""
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        return 0
    sent = 0
    try:
        root = xlib.XDefaultRootWindow(display)
        net_wm_pid = xlib.XInternAtom(display, b"_NET_WM_PID", 0)
        protocols_atom = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete_atom = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        root_out, parent_out = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not xlib.XQueryTree(display, root, ctypes.byref(root_out), ctypes.byref(parent_out),
                               ctypes.byref(children), ctypes.byref(count)):
            return 0
        windows = [children[i] for i in range(count.value)]
        if children:
            xlib.XFree(children)
        for window in windows:
            kind, size = ctypes.c_ulong(), ctypes.c_int()
            items, rest = ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.c_void_p()
            status = xlib.XGetWindowProperty(display, window, net_wm_pid, 0, 1, 0, 6,  # CARDINAL
                                             ctypes.byref(kind), ctypes.byref(size),
                                             ctypes.byref(items), ctypes.byref(rest),
                                             ctypes.byref(data))
            owner = None
            if status == 0 and data.value:
                if items.value == 1 and size.value == 32:
                    owner = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
                xlib.XFree(data)
            if owner != pid:
                continue
            protocols, protocol_count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
            takes_delete = False
            if xlib.XGetWMProtocols(display, window, ctypes.byref(protocols),
                                    ctypes.byref(protocol_count)):
                takes_delete = delete_atom in [protocols[i] for i in range(protocol_count.value)]
                xlib.XFree(protocols)
            if not takes_delete:
                continue
            event = XEvent()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = protocols_atom
            event.xclient.format = 32
            event.xclient.data[0] = delete_atom
            event.xclient.data[1] = 0  # CurrentTime
            xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            sent += 1
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)
    return sent


# --- session: folders ------------------------------------------------------


def fresh_folders(parent, prefix):
    work = tempfile.mkdtemp(prefix=prefix, dir=parent)
    folders = {name: os.path.join(work, name)
               for name in ("home", "config", "data", "cache", "runtime", "tools")}
    for folder in folders.values():
        os.makedirs(folder, mode=0o700)
    return work, folders


def base_env(session, folders):
    env = {key: value for key, value in os.environ.items()
           if key not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY")}
    env.update({
        "HOME": folders["home"],
        "XDG_CONFIG_HOME": folders["config"],
        "XDG_DATA_HOME": folders["data"],
        "XDG_CACHE_HOME": folders["cache"],
        "XDG_RUNTIME_DIR": folders["runtime"],
        "DBUS_SESSION_BUS_ADDRESS": session["bus"],
        "NO_AT_BRIDGE": "1",
    })
    return env


# --- the desktop program ---------------------------------------------------


class ReportWatch:
    """Notes when each kind of record first appears in the program's report."""

    def __init__(self, path):
        self.path = path
        self.size = 0
        self.first_seen = {}

    def poll(self):
        try:
            size = os.path.getsize(self.path)
        except OSError:
            return
        if size == self.size:
            return
        now = time.monotonic()
        self.size = size
        with open(self.path, encoding="utf-8", errors="replace") as report:
            for line in report:
                try:
                    event = json.loads(line).get("event")
                except ValueError:
                    continue  # a line still being written
                self.first_seen.setdefault(event, now)


def run_app_once(args, session, xlib, scratch, page_dir=None):
    """One start; `page_dir` makes the program read its page from that
    folder (the test build's --test-page) instead of the embedded files."""
    work, folders = fresh_folders(scratch, "app-")
    report_path = os.path.join(work, "report.jsonl")
    env = base_env(session, folders)
    env.update({
        "DISPLAY": session["display"],
        "GDK_BACKEND": "x11",
        "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
        # The start-up lifts the network policy through system programs: here
        # it finds none, and that failure is ignored by design.
        "SORVANELLE_SYSTEM_TOOL_DIR": folders["tools"],
        "SORVANELLE_REGISTRY_FILE": os.path.join(work, "registry.json"),
    })
    out = open(os.path.join(work, "app.log"), "wb")
    watch = ReportWatch(report_path)
    started = time.monotonic()
    page = ["--test-page", page_dir] if page_dir else []
    app = subprocess.Popen([args.app, "--test-report", report_path, *page], env=env, stdout=out,
                           stderr=subprocess.STDOUT)
    tree = []
    try:
        deadline = started + args.timeout
        loaded = None
        while time.monotonic() < deadline and app.poll() is None:
            watch.poll()
            loaded = watch.first_seen.get("page-loaded")
            if loaded is not None:
                break
            time.sleep(0.001)
        if loaded is None:
            stop_process(app)
            log = open(os.path.join(work, "app.log"), encoding="utf-8", errors="replace").read()
            raise MeasureError(
                "the program reported no page-loaded record (is it a test build, with "
                f"SORVANELLE_TEST_BUILD=ON?); exit status {app.returncode}; its output:\n"
                + log[-2000:])
        time.sleep(args.idle)
        tree = process_tree(app.pid)
        mib, by_name = memory_of(tree)

        closed = close_windows_of(xlib, session["display"], app.pid) if xlib else 0
        try:
            status = app.wait(timeout=10) if closed else None
        except subprocess.TimeoutExpired:
            status = None
        clean = status == 0
        if status is None:
            stop_process(app)
    finally:
        if app.poll() is None:
            stop_process(app)
        out.close()
    leftovers = end_leftovers(tree)
    shutil.rmtree(work, ignore_errors=True)
    steps = {event: (seen - started) * 1000.0 for event, seen in watch.first_seen.items()}
    return {"load_ms": (loaded - started) * 1000.0, "steps": steps, "mib": mib, "by_name": by_name,
            "processes": len(tree), "clean": clean and not leftovers}


# --- headless Chromium -----------------------------------------------------


class PageServer:
    """ui/dist on a loopback port; notes when each path was asked for."""

    def __init__(self, folder):
        self.requests = []
        self.lock = threading.Lock()
        server_self = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **kw):
                super().__init__(*a, directory=folder, **kw)

            def do_GET(self):
                with server_self.lock:
                    server_self.requests.append((time.monotonic(), self.path))
                super().do_GET()

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def first_request_after(self, since, path):
        with self.lock:
            return next((t for t, p in self.requests if t >= since and p == path), None)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium_command(chromium, profile, url, extra):
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}", "--window-size=480,580"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to start as root otherwise
    return command + extra + [url]


def chromium_load_once(args, session, server, scratch):
    work, folders = fresh_folders(scratch, "chromium-load-")
    profile = os.path.join(work, "profile")
    env = base_env(session, folders)
    err = open(os.path.join(work, "chromium.log"), "wb")
    started = time.monotonic()
    browser = subprocess.Popen(chromium_command(args.chromium, profile, server.url, ["--dump-dom"]),
                               env=env, stdout=subprocess.PIPE, stderr=err)
    first_byte = None
    dom = b""
    try:
        deadline = started + args.timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([browser.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(browser.stdout.fileno(), 65536)
                if not chunk:
                    break
                if first_byte is None:
                    first_byte = time.monotonic()
                dom += chunk
        browser.wait(timeout=max(1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        pass
    finally:
        stop_process(browser)
        err.close()
    end_leftovers(processes_naming(work))
    shutil.rmtree(work, ignore_errors=True)
    if first_byte is None:
        raise MeasureError("headless Chromium printed no DOM")
    if b'class="app"' not in dom:
        raise MeasureError("headless Chromium printed a DOM without the page's app drawn")
    return (first_byte - started) * 1000.0


def chromium_memory_once(args, session, server, scratch):
    work, folders = fresh_folders(scratch, "chromium-memory-")
    profile = os.path.join(work, "profile")
    env = base_env(session, folders)
    err = open(os.path.join(work, "chromium.log"), "wb")
    started = time.monotonic()
    browser = subprocess.Popen(chromium_command(args.chromium, profile, server.url, []), env=env,
                               stdout=subprocess.DEVNULL, stderr=err)
    pids = []
    try:
        deadline = started + args.timeout
        loaded = None
        while time.monotonic() < deadline and browser.poll() is None:
            loaded = server.first_request_after(started, "/favicon.ico")
            if loaded is not None:
                break
            time.sleep(0.005)
        if loaded is None:
            raise MeasureError("headless Chromium never finished loading the page")
        time.sleep(args.idle)
        pids = sorted(set(process_tree(browser.pid)) | set(processes_naming(work)))
        mib, by_name = memory_of(pids)
    finally:
        stop_process(browser)
        err.close()
    end_leftovers(pids + processes_naming(work))
    shutil.rmtree(work, ignore_errors=True)
    return {"favicon_ms": (loaded - started) * 1000.0, "mib": mib, "by_name": by_name,
            "processes": len(pids)}


def find_chromium(given):
    if given:
        return given if os.access(given, os.X_OK) else None
    if os.access("/usr/bin/chromium", os.X_OK):
        return "/usr/bin/chromium"
    return shutil.which("chromium") or shutil.which("chromium-browser")


# --- today's page: the yardstick of the page's load -----------------------

# The first page (one screen), the yardstick a new page's load is held to.
BASELINE_REV = "e470162"


def page_assets(folder):
    """The built page's script and style sheet, by their names under assets/."""
    names = sorted(os.listdir(os.path.join(folder, "assets")))
    scripts = [n for n in names if n.endswith(".js")]
    styles = [n for n in names if n.endswith(".css")]
    if len(scripts) != 1 or len(styles) != 1 or len(names) != 2:
        raise MeasureError(f"{folder}: a built page has one script and one style sheet, "
                           f"not {names}")
    return scripts[0], styles[0]


def build_page_at(revision, scratch):
    """The page of `revision` built into a folder of its own; its packages
    are installed afresh unless its lock file is this tree's."""
    source = os.path.join(scratch, f"page-{revision}")
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", REPO, "archive", revision, "ui"],
                             capture_output=True, check=False)
    if archive.returncode != 0:
        raise MeasureError(f"git archive {revision} ui: {archive.stderr.decode(errors='replace')}")
    subprocess.run(["tar", "-x", "-C", source], input=archive.stdout, check=True)
    ui = os.path.join(source, "ui")
    with open(os.path.join(ui, "package-lock.json"), "rb") as theirs, \
            open(os.path.join(REPO, "ui", "package-lock.json"), "rb") as ours:
        same_packages = theirs.read() == ours.read()
    if same_packages and os.path.isdir(os.path.join(REPO, "ui", "node_modules")):
        os.symlink(os.path.join(REPO, "ui", "node_modules"), os.path.join(ui, "node_modules"))
        steps = [["npm", "run", "build"]]
    else:
        steps = [["npm", "ci", "--no-audit", "--no-fund"], ["npm", "run", "build"]]
    for step in steps:
        done = subprocess.run(step, cwd=ui, capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise MeasureError(f"{' '.join(step)} for the page of {revision}:\n"
                               + (done.stdout + done.stderr)[-2000:])
    return os.path.join(ui, "dist")


def arrange_like(page, names_from, target):
    """`page` under the asset names of `names_from`: the program serves only
    the names its build lists, so another build's files take those names."""
    script, style = page_assets(page)
    wanted_script, wanted_style = page_assets(names_from)
    os.makedirs(os.path.join(target, "assets"))
    with open(os.path.join(page, "index.html"), encoding="utf-8") as source:
        index = source.read()
    if script not in index or style not in index:
        raise MeasureError(f"{page}/index.html does not name its own assets")
    index = index.replace(script, wanted_script).replace(style, wanted_style)
    with open(os.path.join(target, "index.html"), "w", encoding="utf-8") as out:
        out.write(index)
    shutil.copyfile(os.path.join(page, "assets", script),
                    os.path.join(target, "assets", wanted_script))
    shutil.copyfile(os.path.join(page, "assets", style),
                    os.path.join(target, "assets", wanted_style))
    return target


def median_deviation(values):
    middle = statistics.median(values)
    return statistics.median(abs(v - middle) for v in values)


def compare_with_baseline(current, baseline, revision):
    """Prints both pages' load from files; answers whether this page loaded no
    later than today's within the run's noise (twice the larger median
    deviation of the two)."""
    noise = 2 * max(median_deviation(current), median_deviation(baseline))
    difference = statistics.median(current) - statistics.median(baseline)
    print(f"page load, both read from files (--test-page): this page {summary(current, 0)} ms, "
          f"today's page ({revision}) {summary(baseline, 0)} ms; difference {difference:+.0f} ms, "
          f"noise {noise:.0f} ms")
    return difference <= noise


# --- report ----------------------------------------------------------------


def page_sizes(page_dir):
    """(path, bytes, Brotli bytes) of every file of the built page, or None
    for the Brotli size when the brotli program is missing."""
    brotli = shutil.which("brotli")
    sizes = []
    for folder, _, names in os.walk(page_dir):
        for name in sorted(names):
            path = os.path.join(folder, name)
            packed = None
            if brotli:
                done = subprocess.run([brotli, "-q", "11", "-c", path], stdout=subprocess.PIPE,
                                      check=True)
                packed = len(done.stdout)
            sizes.append((os.path.relpath(path, page_dir), os.path.getsize(path), packed))
    return sorted(sizes)


def print_page_sizes(page_dir, label):
    sizes = page_sizes(page_dir)
    for path, raw, packed in sizes:
        shown = f"{packed} B Brotli" if packed is not None else "Brotli not measured"
        print(f"{label} file {path}: {raw} B, {shown}")
    if sizes and all(packed is not None for _, _, packed in sizes):
        print(f"{label} assets together: {sum(raw for _, raw, _ in sizes)} B, "
              f"{sum(packed for _, _, packed in sizes)} B Brotli")
    else:
        print(f"{label} assets together: Brotli not measured (no brotli program)")


def summary(values, digits):
    middle = statistics.median(values)
    return f"{middle:.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def breakdown(by_name_list):
    """Median MiB a run per process name."""
    names = sorted({name for by_name in by_name_list for name in by_name})
    parts = []
    for name in names:
        mib = statistics.median(by_name.get(name, 0) for by_name in by_name_list) / 1024.0
        parts.append((mib, name))
    return ", ".join(f"{name} {mib:.1f}" for mib, name in sorted(parts, reverse=True))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", default=os.path.join(REPO, "build/linux/src/sorvanelle"),
                        help="a test build of the program (default: build/linux/src/sorvanelle)")
    parser.add_argument("--page-dir", default=os.path.join(REPO, "ui/dist"),
                        help="the built page Chromium is served (default: ui/dist)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--chromium", help="the Chromium to compare with (default: "
                        "/usr/bin/chromium, else chromium on PATH)")
    parser.add_argument("--idle", type=float, default=2.0,
                        help="seconds the loaded page stays idle before memory is read")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds a start may take")
    parser.add_argument("--baseline-rev", default=BASELINE_REV,
                        help="the revision whose page this page's load is compared with "
                        f"(default {BASELINE_REV}, the first page; 'none': no comparison)")
    args = parser.parse_args()

    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if not os.access(args.app, os.X_OK):
        parser.error(f"no program at {args.app}: build it first")
    if not os.path.isfile(os.path.join(args.page_dir, "index.html")):
        parser.error(f"no index.html in {args.page_dir}: run scripts/build-page.sh first")
    print_page_sizes(args.page_dir, "page")
    chromium = find_chromium(args.chromium)
    if chromium is None:
        print("Chromium is not installed (no /usr/bin/chromium, none on PATH, no usable "
              "--chromium): measuring the desktop program only.")
    args.chromium = chromium
    xlib = load_xlib()
    if xlib is None:
        print("libX11 not found: the program will be ended with SIGTERM instead of a window close.")

    scratch = tempfile.mkdtemp(prefix="sorvanelle-startup-bench-")
    xvfb, bus_pid, server = None, None, None
    app_runs, load_runs, memory_runs = [], [], []
    file_runs, baseline_runs = [], []
    baseline_dir = None
    try:
        if args.baseline_rev != "none":
            baseline_dir = arrange_like(build_page_at(args.baseline_rev, scratch), args.page_dir,
                                        os.path.join(scratch, "baseline-page"))
            print_page_sizes(baseline_dir, f"today's page ({args.baseline_rev})")
        try:
            xvfb, display = start_xvfb()
        except RuntimeError as error:
            raise MeasureError(str(error)) from error
        bus_env = {key: value for key, value in os.environ.items()
                   if key not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY")}
        bus_address, bus_pid = start_session_bus(bus_env)
        session = {"display": display, "bus": bus_address}
        if chromium:
            server = PageServer(os.path.abspath(args.page_dir))

        # Interleaved, so a slow stretch of the machine touches both alike.
        for run in range(args.runs):
            app_runs.append(run_app_once(args, session, xlib, scratch))
            line = (f"run {run + 1}/{args.runs}: sorvanelle {app_runs[-1]['load_ms']:.0f} ms "
                    f"{app_runs[-1]['mib']:.1f} MiB")
            if chromium:
                load_runs.append(chromium_load_once(args, session, server, scratch))
                memory_runs.append(chromium_memory_once(args, session, server, scratch))
                line += (f"; chromium {load_runs[-1]:.0f} ms {memory_runs[-1]['mib']:.1f} MiB")
            if baseline_dir:
                page_dir = os.path.abspath(args.page_dir)
                file_runs.append(run_app_once(args, session, xlib, scratch, page_dir)["load_ms"])
                baseline_runs.append(
                    run_app_once(args, session, xlib, scratch, baseline_dir)["load_ms"])
                line += (f"; from files: this page {file_runs[-1]:.0f} ms, "
                         f"today's {baseline_runs[-1]:.0f} ms")
            print(line, flush=True)
    except MeasureError as error:
        print(f"measurement failed: {error}", file=sys.stderr)
        return 1
    finally:
        if server is not None:
            server.close()
        if bus_pid is not None:
            try:
                os.kill(bus_pid, signal.SIGTERM)  # also ends what the bus started
            except ProcessLookupError:
                pass
        if xvfb is not None:
            stop_process(xvfb)
        shutil.rmtree(scratch, ignore_errors=True)

    app_load = [r["load_ms"] for r in app_runs]
    app_mib = [r["mib"] for r in app_runs]
    print()
    print(f"{args.runs} runs, page idle {args.idle:g} s before memory; median (min-max)")
    print(f"{'':24}{'load ms':>22}{'PSS MiB':>22}{'processes':>11}")
    print(f"{'sorvanelle (WebKitGTK)':24}{summary(app_load, 0):>22}{summary(app_mib, 1):>22}"
          f"{statistics.median(r['processes'] for r in app_runs):>11.0f}")
    load_ratio = memory_ratio = None
    if chromium:
        chromium_mib = [r["mib"] for r in memory_runs]
        print(f"{'chromium --headless':24}{summary(load_runs, 0):>22}"
              f"{summary(chromium_mib, 1):>22}"
              f"{statistics.median(r['processes'] for r in memory_runs):>11.0f}")
        load_ratio = statistics.median(app_load) / statistics.median(load_runs)
        memory_ratio = statistics.median(app_mib) / statistics.median(chromium_mib)
        print(f"{'app / chromium':24}{load_ratio:>22.2f}{memory_ratio:>22.2f}")
    print()
    order = sorted({event for r in app_runs for event in r["steps"]},
                   key=lambda event: statistics.median(r["steps"].get(event, 0) for r in app_runs))
    print("sorvanelle report records, median ms from exec to each first appearing: "
          + ", ".join(f"{event} {statistics.median(r['steps'][event] for r in app_runs if event in r['steps']):.0f}"
                      for event in order if event != "reply"))
    print("sorvanelle by process: " + breakdown([r["by_name"] for r in app_runs]))
    if chromium:
        print("chromium by process:   " + breakdown([r["by_name"] for r in memory_runs]))
        print("chromium load by its /favicon.ico request (memory instance): "
              + summary([r["favicon_ms"] for r in memory_runs], 0) + " ms")
    unclean = sum(1 for r in app_runs if not r["clean"])
    print(f"sorvanelle ended by its window's close with status 0: {args.runs - unclean}/{args.runs}")
    baseline_met = None
    if baseline_dir:
        baseline_met = compare_with_baseline(file_runs, baseline_runs, args.baseline_rev)
    print()
    load_median = statistics.median(app_load)
    print(f"target: page loaded within {TARGET_LOAD_MS} ms: "
          f"{'met' if load_median <= TARGET_LOAD_MS else 'MISSED'} ({load_median:.0f} ms)")
    if baseline_met is not None:
        print(f"target: page loaded no later than today's page ({args.baseline_rev}) within "
              f"the noise: {'met' if baseline_met else 'MISSED'}")
    if memory_ratio is not None:
        print(f"target: memory at most {TARGET_MEMORY_RATIO} of Chromium's: "
              f"{'met' if memory_ratio <= TARGET_MEMORY_RATIO else 'MISSED'} "
              f"({memory_ratio:.2f})")
    else:
        print(f"target: memory at most {TARGET_MEMORY_RATIO} of Chromium's: not measured "
              "(no Chromium)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
