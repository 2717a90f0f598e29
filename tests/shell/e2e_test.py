#!/usr/bin/env python3
"""The real desktop program, driven through WebKitWebDriver like a user would.

Under Xvfb with a private session bus and fresh HOME/XDG folders, the program
(a test build) reaches its subscription through the vendor stand-in, finds the
stand-in core under <working folder>/src/resources/bin, runs the fake Windows
tools of the tool folder and keeps its registry in a stand-in file. Three runs:

1. paste the link, load it, see the hosts, choose PROXY, connect, see the
   connected state, disconnect: the user's proxy values are back;
2. connect, then the page's close button: the window's clean-up puts the
   proxy back, removes the network policy and ends the core;
3. connect, then the tray's Exit: the same.

Prints "N passed, N failed" and exits non-zero on any failure.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The helpers sit beside this script in the source tree: leave no caches there.
sys.dont_write_bytecode = True
from e2e_webdriver import ELEMENT, WebDriver, WebDriverError
from window_test import (Checks, driven_program_arguments, start_session_bus, start_xvfb,
                         stop_session)

LINK = "https://sub1.sorvanelle.test/s/e2e-3f9a"
PROXY_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"
# The user's own settings before any run: an automatic configuration script
# and a proxy they had switched off.
USER_PROXY = {
    "ProxyEnable": {"type": "dword", "value": 0},
    "ProxyServer": {"type": "sz", "value": "corp.test:3128"},
    "AutoConfigURL": {"type": "sz", "value": "http://wpad.test/proxy.pac"},
    "AutoDetect": {"type": "dword", "value": 1},
}
WINDOWS_FIREWALL = {
    "profiles": {name: {"inbound": "blockinbound", "outbound": "allowoutbound"}
                 for name in ("domain", "private", "public")},
    "rules": [],
}
SHARE_LINKS = ("vless://6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b@127.0.0.1:9"
               "?type=tcp&security=tls&sni=nl.sorvanelle.test#Netherlands%20Amsterdam\n")
TOOL_NAMES = ("netsh", "taskkill", "tasklist", "schtasks", "cmd", "ipconfig", "route",
              "powershell")

LINK_FIELD = "input.link-input"
LOAD_BUTTON = "form.link-row button.load"
HOSTS = "ul.hosts button.host"
MODE_PROXY = ".modes button[role=radio]:first-child"
POWER = "section.connect button.power"
STATUS = "section.connect p.status"
CLOSE = "header.titlebar button.tb-close"
CONNECTED_LINE = "Connected · Netherlands Amsterdam · Proxy · "
SHOWN_TEXT = """
const element = arguments[0];
const box = element.getBoundingClientRect();
const style = getComputedStyle(element);
const onScreen = box.width > 0 && box.height > 0 && box.left >= 0 && box.top >= 0 &&
    box.right <= innerWidth && box.bottom <= innerHeight;
return onScreen && style.visibility === 'visible' && style.opacity !== '0'
    ? element.textContent : null;
"""


def write_json(path, value):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        json.dump(value, out, indent=2)
    os.replace(temporary, path)


def read_json(path):
    try:
        with open(path, encoding="utf-8") as source:
            return json.load(source)
    except FileNotFoundError:
        return None


def find_key(registry, path):
    """The values of key `path` (names compare without case, as Windows does)."""
    for name, values in (registry or {}).items():
        if name.lower() == path.lower():
            return values
    return None


def report_events(path):
    with open(path, encoding="utf-8") as report:
        return [json.loads(line)["event"] for line in report if line.strip()]


def processes_of(program):
    """Ids of the live processes running `program` (zombies count as gone)."""
    wanted = os.path.realpath(program)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{entry}/exe") != wanted:
                continue
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if state not in ("Z", "X"):
            found.append(int(entry))
    return found


def wait_for(condition, seconds=20, step=0.1):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


class VendorStandIn:
    def __init__(self, script, folder,
                 names="sub1.sorvanelle.test,sub2.sorvanelle.test,sub3.sorvanelle.test,"
                       "updates.sorvanelle.test,localhost"):
        self.folder = folder
        os.makedirs(folder)
        self.process = subprocess.Popen(
            [sys.executable, script, "--dir", folder, "--names", names,
             "--watch-stdin", "--max-seconds", "600"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline().strip()
        if not line.isdigit():
            self.process.kill()
            raise RuntimeError(f"the vendor stand-in did not start: {line!r}")
        self.port = int(line)
        self.ca = os.path.join(folder, "ca.pem")

    def serve(self, routes):
        write_json(os.path.join(self.folder, "routes.json"), {"routes": routes})

    def requests(self):
        path = os.path.join(self.folder, "requests.jsonl")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Machine:
    """The folders, files and programs one program run sees."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.folders = {name: os.path.join(work, name)
                        for name in ("home", "config", "data", "cache", "runtime", "tools")}
        for folder in self.folders.values():
            os.makedirs(folder, mode=0o700)
        for name in TOOL_NAMES:
            shutil.copy2(os.path.join(args.tools, name), os.path.join(self.folders["tools"], name))
        self.core = os.path.join(work, "src", "resources", "bin", "mihomo.exe")
        os.makedirs(os.path.dirname(self.core))
        shutil.copy2(args.core, self.core)
        self.registry = os.path.join(work, "registry.json")
        self.firewall = os.path.join(self.folders["tools"], "netsh-state.json")
        write_json(self.registry, {PROXY_KEY: USER_PROXY})
        write_json(self.firewall, WINDOWS_FIREWALL)
        # The network policy is only visible when the settings ask for it.
        settings_dir = os.path.join(self.folders["config"], "com.sorvanelle.vpn")
        os.makedirs(settings_dir)
        write_json(os.path.join(settings_dir, "settings.json"),
                   {"language": "en", "mode": "tun", "killSwitch": True,
                    "dnsLeakProtection": True, "autostart": False})

    def environment(self):
        env = {key: value for key, value in os.environ.items()
               if key not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY",
                              "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                              "all_proxy", "ALL_PROXY")}
        env.update({
            "HOME": self.folders["home"],
            "XDG_CONFIG_HOME": self.folders["config"],
            "XDG_DATA_HOME": self.folders["data"],
            "XDG_CACHE_HOME": self.folders["cache"],
            "XDG_RUNTIME_DIR": self.folders["runtime"],
            "SORVANELLE_SYSTEM_TOOL_DIR": self.folders["tools"],
            "SORVANELLE_REGISTRY_FILE": self.registry,
            "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        return env

    def proxy_values(self):
        return find_key(read_json(self.registry), PROXY_KEY)

    def dns_policy(self):
        values = find_key(read_json(self.registry),
                          "HKLM\\Software\\Policies\\Microsoft\\Windows NT\\DNSClient")
        return sorted(values) if values else []


class Run:
    """One program run under the driver: a session and its page."""

    def __init__(self, machine, driver_url, vendor, report):
        self.machine = machine
        self.driver = WebDriver(driver_url)
        # The driver only gives the program its inspector's address; the
        # flag that lets it be driven is the test's to pass.
        self.driver.new_session(machine.args.app, [
            "--automation",
            "--test-report", report,
            "--test-vendor-connect", f"127.0.0.1:{vendor.port}",
            "--test-vendor-trust", vendor.ca,
            # The page looks for an update at start: it goes to the stand-in
            # too (which offers none), never to a name lookup.
            "--test-update-connect", f"127.0.0.1:{vendor.port}",
            "--test-update-trust", vendor.ca,
        ])

    def click(self, selector):
        self.driver.click(self.driver.find(selector))

    def text(self, selector):
        return self.driver.text(self.driver.find(selector))

    def shown_text(self, selector):
        """The element's whole text while it is on screen, else None. The
        driver's own text and "displayed" take a one-line box with
        `overflow: hidden` and an ellipsis (the status line, host names) for
        hidden, so the page is asked directly."""
        return self.driver.execute(SHOWN_TEXT, [{ELEMENT: self.driver.find(selector)}])

    def wait_for_hosts(self, seconds=30):
        return wait_for(lambda: self.driver.find_all(HOSTS), seconds)

    def connect(self, checks, name):
        self.click(MODE_PROXY)
        checks.equal(f"{name}: PROXY chosen",
                     self.driver.attribute(self.driver.find(MODE_PROXY), "aria-checked"), "true")
        checks.equal(f"{name}: the power button offers to connect",
                     self.text(POWER), "Connect")
        self.click(POWER)
        connected = wait_for(lambda: "on" in (self.driver.attribute(
            self.driver.find(STATUS), "class") or "").split(), 30)
        checks.expect(f"{name}: connected", connected, self.page_state())
        # The host, the mode and the time since connecting; the runtime's own
        # message belongs to Diagnostics.
        checks.expect(f"{name}: the connected state text",
                      wait_for(lambda: (self.shown_text(STATUS) or "").startswith(CONNECTED_LINE),
                               10),
                      repr(self.shown_text(STATUS)))
        checks.equal(f"{name}: the power button offers to disconnect",
                     self.text(POWER), "Disconnect")
        proxy = self.machine.proxy_values() or {}
        checks.equal(f"{name}: the system proxy points at the core",
                     (proxy.get("ProxyEnable"), proxy.get("ProxyServer")),
                     ({"type": "dword", "value": 1}, {"type": "sz", "value": "127.0.0.1:20809"}))
        firewall = read_json(self.machine.firewall) or {}
        checks.expect(f"{name}: the kill switch is in force",
                      firewall.get("profiles") != WINDOWS_FIREWALL["profiles"]
                      and firewall.get("rules"), json.dumps(firewall))
        checks.expect(f"{name}: the DNS policy is in force", self.machine.dns_policy())
        checks.equal(f"{name}: one core runs", len(processes_of(self.machine.core)), 1)

    def page_state(self):
        try:
            return self.driver.execute("return document.querySelector('main').innerText + ' | ' + "
                                       "document.querySelector('section.connect').innerText")
        except WebDriverError as error:
            return str(error)

    def end(self):
        try:
            self.driver.delete_session()
        except (WebDriverError, OSError):
            pass


def expect_put_back(checks, machine, name):
    checks.equal(f"{name}: the user's proxy values are back", machine.proxy_values(), USER_PROXY)
    checks.equal(f"{name}: the network policy is removed", read_json(machine.firewall),
                 WINDOWS_FIREWALL)
    checks.equal(f"{name}: the DNS policy is removed", machine.dns_policy(), [])
    checks.expect(f"{name}: the core is gone",
                  wait_for(lambda: not processes_of(machine.core), 10), str(processes_of(machine.core)))


def main():
    args = driven_program_arguments()

    work = tempfile.mkdtemp(prefix="sorvanelle-e2e-")
    checks = Checks()
    xvfb, bus_pid, driver, vendor = None, None, None, None
    try:
        machine = Machine(args, work)
        vendor = VendorStandIn(args.vendor, os.path.join(work, "vendor"))
        vendor.serve([{
            "host": "sub1.sorvanelle.test", "path": "/s/e2e-3f9a", "method": "GET",
            "status": 200,
            "headers": ["Content-Type: text/plain; charset=utf-8",
                        "Profile-Title: Sorvanelle E2E",
                        "Subscription-Userinfo: upload=0; download=1073741824; "
                        "total=10737418240; expire=1893456000"],
            "body": SHARE_LINKS,
        }])
        env = machine.environment()
        xvfb, env["DISPLAY"] = start_xvfb()
        env["DBUS_SESSION_BUS_ADDRESS"], bus_pid = start_session_bus(env)

        port = WebDriver.free_port()
        driver_log = open(os.path.join(work, "driver.log"), "wb")
        # The program inherits the driver's environment and working folder.
        driver = subprocess.Popen([args.driver, f"--port={port}", "--host=127.0.0.1"], env=env,
                                  cwd=work, stdout=driver_log, stderr=subprocess.STDOUT)
        url = f"http://127.0.0.1:{port}"
        checks.expect("the driver answers", WebDriver(url).wait_ready(30))

        # 1: paste the link, load, connect, disconnect.
        run = Run(machine, url, vendor, os.path.join(work, "report-1.jsonl"))
        try:
            checks.equal("the page's origin", run.driver.execute("return location.origin"),
                         "app://localhost")
            field = run.driver.find(LINK_FIELD)
            run.driver.send_keys(field, LINK)
            run.click(LOAD_BUTTON)
            hosts = run.wait_for_hosts()
            checks.expect("the host list is shown", hosts, run.page_state())
            if hosts:
                checks.equal("the host is listed by its label",
                             run.shown_text(HOSTS + " .host-name"), "Netherlands Amsterdam")
                checks.expect("the account card shows the profile",
                              "Sorvanelle E2E" in run.page_state(), run.page_state())
                fetched = [r for r in vendor.requests() if r["path_and_query"] == "/s/e2e-3f9a"]
                checks.expect("the link went to the stand-in under its own host name",
                              fetched and fetched[0]["host"] == "sub1.sorvanelle.test", str(fetched))
                run.connect(checks, "run 1")
                run.click(POWER)
                disconnected = wait_for(lambda: run.text(POWER) == "Connect", 20)
                checks.expect("run 1: disconnected", disconnected, run.page_state())
                checks.equal("run 1: the disconnected state text", run.shown_text(STATUS),
                             "Disconnected")
                expect_put_back(checks, machine, "run 1")
        finally:
            run.end()
        checks.expect("run 1: the program ended with its session",
                      wait_for(lambda: not processes_of(args.app), 20))

        # 2: connect, then the page's close button.
        run = Run(machine, url, vendor, os.path.join(work, "report-2.jsonl"))
        try:
            checks.expect("run 2: the remembered link is loaded at start", run.wait_for_hosts(),
                          run.page_state())
            run.connect(checks, "run 2")
            try:
                run.click(CLOSE)
            except WebDriverError:
                pass  # the program may be gone before the click is answered
            checks.expect("run 2: the close ended the program",
                          wait_for(lambda: not processes_of(args.app), 20))
            expect_put_back(checks, machine, "run 2")
            events = report_events(os.path.join(work, "report-2.jsonl"))
            checks.expect("run 2: the window's clean-up ran", events[-1:] == ["window-destroyed"],
                          str(events[-3:]))
        finally:
            run.end()

        # 3: connect, then the tray's Exit (the test channel picks it).
        run = Run(machine, url, vendor, os.path.join(work, "report-3.jsonl"))
        try:
            checks.expect("run 3: the remembered link is loaded at start", run.wait_for_hosts(),
                          run.page_state())
            run.connect(checks, "run 3")
            try:
                run.driver.execute(
                    "window.webkit.messageHandlers.sorvanelle.postMessage("
                    "JSON.stringify({command: 'test:tray-item', args: {id: 'exit'}}));")
            except WebDriverError:
                pass  # the program may be gone before the script is answered
            checks.expect("run 3: Exit ended the program",
                          wait_for(lambda: not processes_of(args.app), 20))
            expect_put_back(checks, machine, "run 3")
            # Exit cleans up itself and ends the loop: the window is never destroyed.
            checks.expect("run 3: the program ended without closing its window",
                          "window-destroyed" not in report_events(
                              os.path.join(work, "report-3.jsonl")))
        finally:
            run.end()
    except (WebDriverError, OSError, RuntimeError) as error:
        checks.expect("the flow ran to its end", False, repr(error))
    finally:
        for pid in processes_of(args.app):
            os.kill(pid, signal.SIGKILL)
        if driver is not None:
            driver.terminate()
            driver.wait()
        for pid in processes_of(os.path.join(work, "src", "resources", "bin", "mihomo.exe")):
            os.kill(pid, signal.SIGKILL)
        if vendor is not None:
            vendor.stop()
        stop_session(xvfb, bus_pid)

    return checks.finish(work, ("driver.log", "report-1.jsonl", "report-2.jsonl", "report-3.jsonl"))


if __name__ == "__main__":
    sys.exit(main())
