#!/usr/bin/env python3
"""The desktop program under Xvfb, driven by its own test page.

Starts Xvfb on a display it picks itself, a private session bus, and the
program (a test build) with --test-report and --test-page under a fresh HOME.
The test page calls the real command channel and reports what it saw; this
script checks that report, the window as the X server has it, and the
screenshot. Prints "N passed, N failed" and exits non-zero on any failure.
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

POLICY = ("default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
          "img-src 'self' asset: data: https://sorvanelle.test https://*.sorvanelle.test; "
          "connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:1420 ws://127.0.0.1:1420")


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, name, condition, detail=""):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAILED: {name} {detail}".rstrip())

    def equal(self, name, actual, expected):
        self.expect(name, actual == expected, f"(got {actual!r}, expected {expected!r})")

    def finish(self, work, kept_files):
        """Prints the count; keeps `work` and shows the tails of `kept_files` on a failure."""
        print(f"{self.passed} passed, {self.failed} failed")
        if self.failed:
            print(f"kept for a look: {work}")
            for name in kept_files:
                path = os.path.join(work, name)
                if os.path.exists(path):
                    print(f"--- {name}")
                    print(open(path, encoding="utf-8", errors="replace").read()[-4000:])
            return 1
        shutil.rmtree(work, ignore_errors=True)
        return 0


def driven_program_arguments():
    """The command line of the walks that drive the whole program (CTest passes it)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--driver", default="/usr/bin/WebKitWebDriver")
    parser.add_argument("--vendor", required=True, help="vendor_server.py")
    parser.add_argument("--core", required=True, help="the built stand-in core")
    parser.add_argument("--tools", required=True, help="folder of the built fake tools")
    return parser.parse_args()


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def start_session_bus(env):
    out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-pid", "--print-address"],
                         env=env, check=True, capture_output=True, text=True).stdout.split("\n")
    return out[0].strip(), int(out[1].strip())


def stop_session(xvfb, bus_pid):
    """Ends the private bus (and the accessibility helpers it started) and the X server."""
    if bus_pid is not None:
        try:
            os.kill(bus_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    if xvfb is not None:
        xvfb.terminate()
        xvfb.wait()


def read_report(path):
    records = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as report:
            for line in report:
                if line.strip():
                    records.append(json.loads(line))
    return records


def png_pixels(path):
    """Width, height and the set of distinct RGB colours of an 8-bit RGB(A) PNG."""
    with open(path, "rb") as picture:
        data = picture.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + pred) & 0xFF
        for x in range(0, width, 2):
            colours.add(bytes(row[x * channels:x * channels + 3]))
        previous = row
    return width, height, colours


class OtherOrigin:
    """A loopback HTTP server that answers every request, to any origin
    (CORS allows all), and records what reached it: a page fetch that reaches
    it was let through."""

    def __init__(self):
        self.requests = []
        recorded = self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                recorded.append(self.path)
                body = b"reached"
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/other-origin"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def answers(self):
        """Whether it serves at all (asked from here, not recorded)."""
        direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with direct.open(self.url + "-probe", timeout=10) as response:
            answered = response.status == 200 and response.read() == b"reached"
        self.requests.remove("/other-origin-probe")
        return answered

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def page_with_other_origin(source, target, url):
    """The test page copied to `target`, its other-origin marker replaced."""
    shutil.copytree(source, target)
    script = os.path.join(target, "assets", "index-B55g3gyK.js")
    with open(script, encoding="utf-8") as file:
        text = file.read()
    if "OTHER_ORIGIN_URL" not in text:
        raise SystemExit("the test page has no OTHER_ORIGIN_URL marker")
    with open(script, "w", encoding="utf-8") as file:
        file.write(text.replace("OTHER_ORIGIN_URL", url))
    return target


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--page", required=True)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="sorvanelle-window-test-")
    folders = {name: os.path.join(work, name) for name in ("home", "config", "data", "cache",
                                                            "runtime", "tools")}
    for folder in folders.values():
        os.makedirs(folder, mode=0o700)
    report_path = os.path.join(work, "report.jsonl")

    env = {key: value for key, value in os.environ.items()
           if key not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY")}
    env.update({
        "HOME": folders["home"],
        "XDG_CONFIG_HOME": folders["config"],
        "XDG_DATA_HOME": folders["data"],
        "XDG_CACHE_HOME": folders["cache"],
        "XDG_RUNTIME_DIR": folders["runtime"],
        # The start-up removes the network policy through netsh: here it finds
        # no programs at all, and that failure is ignored by design.
        "SORVANELLE_SYSTEM_TOOL_DIR": folders["tools"],
        "SORVANELLE_REGISTRY_FILE": os.path.join(work, "registry.json"),
        "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
        "GDK_BACKEND": "x11",
        "NO_AT_BRIDGE": "1",
    })

    checks = Checks()
    xvfb, bus_pid, app = None, None, None
    other_origin = OtherOrigin()
    try:
        checks.expect("the other origin's server answers", other_origin.answers())
        page_dir = page_with_other_origin(args.page, os.path.join(work, "page"), other_origin.url)
        xvfb, display = start_xvfb()
        env["DISPLAY"] = display
        env["DBUS_SESSION_BUS_ADDRESS"], bus_pid = start_session_bus(env)

        with open(os.path.join(work, "app.out"), "wb") as out, \
                open(os.path.join(work, "app.err"), "wb") as err:
            app = subprocess.Popen([args.app, "--test-report", report_path, "--test-page", page_dir],
                                   env=env, stdout=out, stderr=err)
            # While the page waits after its screenshot, look at the window
            # as the X server has it.
            x_window = None
            deadline = time.monotonic() + 90
            while time.monotonic() < deadline and app.poll() is None:
                shots = [r for r in read_report(report_path)
                         if r.get("event") == "reply" and r.get("command") == "test:window"
                         and json.loads(r["text"]).get("visible")]
                if shots:
                    xid = json.loads(shots[0]["text"])["xid"]
                    x_window = {
                        "info": subprocess.run(["xwininfo", "-id", str(xid)], env=env,
                                               capture_output=True, text=True).stdout,
                        "hints": subprocess.run(["xprop", "-id", str(xid), "_MOTIF_WM_HINTS"],
                                                env=env, capture_output=True, text=True).stdout,
                    }
                    break
                time.sleep(0.05)
            try:
                status = app.wait(timeout=max(1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                status = None

        records = read_report(report_path)
        events = [r["event"] for r in records]
        page = next((r["data"] for r in records if r.get("event") == "page"), {})
        results = page.get("results", {})
        checks.expect("the page ran to its end", bool(results), json.dumps(page))
        checks.equal("exit status after the page closed the window", status, 0)

        created = next((r for r in records if r["event"] == "window-created"), {})
        checks.equal("window created hidden", created.get("visible"), False)
        checks.equal("window created without decorations", created.get("decorated"), False)
        checks.expect("nothing showed the window before the page",
                      "window-shown" in events and events.index("window-shown") >
                      max(i for i, e in enumerate(events) if e in ("setup-done", "page-loaded")))
        before = results.get("before", {})
        checks.equal("hidden while the page starts", (before.get("visible"), before.get("mapped")),
                     (False, False))

        checks.equal("inline script blocked by the policy", results.get("inlineScriptRan"), False)
        checks.expect("the web view reported the refused inline script",
                      b"Refused to execute" in open(os.path.join(work, "app.err"), "rb").read() +
                      open(os.path.join(work, "app.out"), "rb").read())
        checks.equal("page origin", results.get("origin"), "app://localhost")
        checks.equal("policy header on the HTML", results.get("indexFile", {}).get("csp"), POLICY)
        checks.equal("unknown page file", results.get("missingFile", {}).get("status"), 404)
        checks.expect("connection to another origin blocked",
                      results.get("otherOrigin", {}).get("blocked") is True,
                      json.dumps(results.get("otherOrigin")))
        checks.equal("nothing reached the other origin", other_origin.requests, [])

        checks.equal("set_title refused", results.get("setTitle"),
                     {"ok": False, "error": "plugin:window|set_title is not allowed for this page"})
        checks.equal("title unchanged", results.get("titleAfter"), "SorvanelleVPN")
        checks.equal("hide refused", results.get("hide", {}).get("ok"), False)
        checks.equal("start_dragging refused", results.get("startDragging", {}).get("ok"), False)
        checks.equal("unknown command", results.get("unknown"),
                     {"ok": False, "error": "Command no_such_command not found"})
        checks.expect("malformed message answered",
                      results.get("malformed", {}).get("error", "").startswith("invalid message: "))
        checks.equal("app name", results.get("appName"), {"ok": True, "value": "SorvanelleVPN"})
        checks.equal("a real command", results.get("isAutostartLaunch"), {"ok": True, "value": False})
        task = results.get("taskAnswer", {})
        checks.expect("a task command answers from its thread",
                      task.get("ok") is False and task.get("error")
                      and "not found" not in task.get("error"), str(task))
        checks.expect("settings read through the channel",
                      results.get("settings", {}).get("value", {}).get("language") == "ru")
        checks.expect("argument error text reaches the page unquoted",
                      results.get("badArgs", {}).get("error", "").startswith(
                          "invalid args `settings` for command `save_settings`"))
        checks.equal("tray toggle reaches the page as an event", results.get("event"),
                     {"event": "tray-connect-toggle", "payload": None})

        after = results.get("after", {})
        checks.equal("shown by the page", (after.get("visible"), after.get("mapped")), (True, True))
        checks.equal("window size", (after.get("width"), after.get("height")), (480, 580))
        checks.equal("inner size answered", results.get("innerSize", {}).get("value"),
                     {"width": 480, "height": 580})
        if x_window:
            info = x_window["info"]
            checks.expect("X window is 480x580", "Width: 480" in info and "Height: 580" in info, info)
            checks.expect("X window is viewable", "IsViewable" in info, info)
            # flags, functions, decorations, ...: decorations asked for, and none.
            hints = x_window["hints"].split("=")[-1].replace(" ", "").split(",")
            checks.expect("no decorations asked of the window manager",
                          len(hints) >= 3 and int(hints[0], 16) & 0x2 and int(hints[2], 16) == 0,
                          x_window["hints"])
        else:
            checks.expect("the window was seen on the X server", False)

        shot = results.get("screenshot", {}).get("value", {})
        if shot.get("file") and os.path.exists(shot["file"]):
            width, height, colours = png_pixels(shot["file"])
            checks.equal("screenshot size", (width, height), (480, 580))
            checks.expect("screenshot not blank", len(colours) > 20, f"{len(colours)} colours")
            shutil.copy(shot["file"], os.path.join(os.path.dirname(os.path.abspath(args.app)),
                                                   "shell-window-test.png"))
        else:
            checks.expect("screenshot taken", False, json.dumps(results.get("screenshot")))

        checks.expect("close ran the window's clean-up", events[-1:] == ["window-destroyed"],
                      str(events[-3:]))
        checks.expect("setup hook ran", "setup-done" in events)
        checks.expect("tray images folder removed at exit",
                      not [n for n in os.listdir(folders["runtime"]) if n.startswith("sorvanelle")],
                      str(os.listdir(folders["runtime"])))
    finally:
        if app is not None and app.poll() is None:
            app.kill()
            app.wait()
        stop_session(xvfb, bus_pid)
        other_origin.close()

    return checks.finish(work, ("app.err", "app.out", "report.jsonl"))


if __name__ == "__main__":
    sys.exit(main())
