"""Everything outside the program that the screens walk and the screenshots
see, set up on loopback for one run:

- the vendor stand-in serving the subscription (hosts of every kind, some on
  loopback listeners so that their latency is a number), the account
  service's Telegram sign-in, the update host's manifest with a package
  signed by minisign at test time, and a plain HTTP echo of an address for
  the external IP checks;
- the stand-in core's control file: connections for its controller and
  lines for its log;
- a process list for the fake `tasklist`, one name holding markup;
- the fake Windows tools, the registry stand-in and fresh user folders (the
  end-to-end test's Machine).

Outside texts hold markup; each carries the INJECTED_ATTRIBUTE so that an
element made from it can be found.
"""

import base64
import json
import os
import signal
import socket
import subprocess

from e2e_test import (LINK, Machine, Run, VendorStandIn, processes_of, read_json, wait_for,
                      write_json)
from e2e_webdriver import WebDriver
from page_checks import INJECTED_ATTRIBUTE
from window_test import start_session_bus, start_xvfb, stop_session

VENDOR_NAMES = ("sub1.sorvanelle.test", "account.sorvanelle.test", "updates.sorvanelle.test",
                "localhost")
SUBSCRIPTION_PATH = "/s/e2e-3f9a"
MINISIGN = "/usr/bin/minisign"


def hostile(label, source):
    """A text of outside markup: shown as it is, it reads `label <img ...>`."""
    return (f'{label} <img src=x {INJECTED_ATTRIBUTE}="{source}" '
            f'onerror="window.__sorvanelleInjected=true">')


HOSTILE = {
    "host-name": hostile("Host", "host-name"),
    "host-description": hostile("Route", "host-description"),
    "profile-title": hostile("Plan", "profile-title"),
    "announcement": hostile("News", "announcement"),
    "connection-host": hostile("site", "connection-host"),
    "connection-process": hostile("app", "connection-process"),
    "log-line": hostile("level=warning msg=", "log-line"),
    "tg-name": hostile("Ann", "tg-name"),
    "update-notes": hostile("Fixes", "update-notes"),
    # No double quote: the process list is CSV, and no file name holds one.
    "process": "tool <img src=x data-injected=process onerror=window.__sorvanelleInjected=true>",
}
UUID = "6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"
TG_TOKEN = "tg-e2e-token"
TG_SHORT_UUID = "e2e-short"
BOT_LINK = f"https://t.me/sorvanelle_test_bot?start={TG_TOKEN}"
UPDATE_VERSION = "1.2.0"
EXTERNAL_IP = "203.0.113.7"
CONNECTIONS = {
    "downloadTotal": 7340032,
    "uploadTotal": 524288,
    "connections": [
        {"id": "c1", "upload": 1024, "download": 65536, "start": "2026-12-31T18:00:00.000Z",
         "chains": ["selected"], "rule": "MATCH", "rulePayload": "",
         "metadata": {"network": "tcp", "type": "HTTP", "sourceIP": "127.0.0.1",
                      "sourcePort": "50312", "destinationIP": "198.51.100.20",
                      "destinationPort": "443", "host": "docs.example.test",
                      "process": "firefox.exe", "processPath": "C:\\Apps\\firefox.exe"}},
        {"id": "c2", "upload": 2048, "download": 4096, "start": "2026-12-31T18:01:00.000Z",
         "chains": ["DIRECT"], "rule": "PROCESS-NAME", "rulePayload": "telegram.exe",
         "metadata": {"network": "udp", "type": "Socks5", "sourceIP": "127.0.0.1",
                      "sourcePort": "50313", "destinationIP": "198.51.100.21",
                      "destinationPort": "3478", "host": HOSTILE["connection-host"],
                      "process": HOSTILE["connection-process"], "processPath": ""}},
    ],
}
LOG_LINES = [
    'time="2026-12-31T18:00:01Z" level=info msg="[TCP] 127.0.0.1:50312 --> '
    'docs.example.test:443 match Match using selected"',
    HOSTILE["log-line"],
]


# What the fake tasklist answers (/FO CSV /NH): the programs running now.
RUNNING_PROGRAMS = ["telegram.exe", "firefox.exe", HOSTILE["process"] + ".exe"]


def tasklist_csv(names):
    def field(text):
        return '"' + text.replace('"', '""') + '"'
    return "".join(f"{field(name)},{field(str(4000 + i))},\"Console\",\"1\",\"12,345 K\"\r\n"
                   for i, name in enumerate(names))


def share_link(port, name):
    return (f"vless://{UUID}@127.0.0.1:{port}?type=tcp&security=tls&sni=nl.sorvanelle.test"
            f"#{name}")


class LatencyTargets:
    """Listening loopback sockets: a TCP connect to them succeeds at once. The
    kernel completes the handshake, so nothing needs to accept."""

    def __init__(self, count):
        self.sockets = []
        for _ in range(count):
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(64)
            self.sockets.append(listener)
        self.ports = [s.getsockname()[1] for s in self.sockets]

    def close(self):
        for listener in self.sockets:
            listener.close()


def hosts_document(ports):
    """The subscription's host list: three servers on listeners, one whose
    port nothing listens on, one the configuration builder cannot use."""
    nl, de, hostile_port = ports
    return {"hosts": [
        {"id": "nl-ams", "name": "Netherlands Amsterdam", "countryCode": "NL",
         "serverDescription": "Fast route", "uri": share_link(nl, "NL")},
        {"id": "de-fra", "name": "Germany Frankfurt", "countryCode": "DE",
         "uri": share_link(de, "DE")},
        {"id": "odd-one", "name": HOSTILE["host-name"], "countryCode": "FI",
         "serverDescription": HOSTILE["host-description"], "uri": share_link(hostile_port, "FI")},
        # The discard port: nothing listens there.
        {"id": "se-sto", "name": "Sweden Stockholm", "countryCode": "SE",
         "uri": share_link(9, "SE")},
        {"id": "pl-waw", "name": "Poland Warsaw", "countryCode": "PL",
         "uri": "socks://unsupported.sorvanelle.test:1080"},
    ]}


class SigningKey:
    """A fresh minisign key pair, as a release is signed, and packages signed
    with it. The program checks the signature's form when it offers the
    package; only the release key verifies a download."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)
        subprocess.run([MINISIGN, "-G", "-W", "-p", os.path.join(folder, "key.pub"),
                        "-s", os.path.join(folder, "key.sec")],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True)

    def sign_base64(self, data):
        package = os.path.join(self.folder, "package")
        with open(package, "wb") as out:
            out.write(data)
        signature = package + ".minisig"
        subprocess.run([MINISIGN, "-S", "-s", os.path.join(self.folder, "key.sec"), "-m",
                        package, "-x", signature, "-t", "SorvanelleVPN test package"],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True)
        with open(signature, "rb") as source:
            return base64.b64encode(source.read()).decode("ascii")


class World:
    def __init__(self, args, work, settings):
        self.work = work
        self.machine = Machine(args, work)
        self.write_settings(settings)
        self.export_path = os.path.join(work, "exports", "sorvanelle-report.txt")
        os.makedirs(os.path.dirname(self.export_path))
        # A test build notes the links it would open here.
        self.opened_links = os.path.join(work, "opened-links.txt")
        write_json(os.path.join(self.machine.folders["tools"], "tools-script.json"),
                   {"tasklist": {"args": ["/FO", "CSV", "/NH"],
                                 "stdout": tasklist_csv(RUNNING_PROGRAMS)}})
        write_json(os.path.join(os.path.dirname(self.machine.core), "stand-in-core.json"),
                   {"controller": {"body": CONNECTIONS}, "run": {"logLines": LOG_LINES}})

        self.latency = LatencyTargets(3)
        self.signing = SigningKey(os.path.join(work, "signing"))
        self.vendor = VendorStandIn(args.vendor, os.path.join(work, "vendor"),
                                    names=",".join(VENDOR_NAMES))
        self.tg_status = {"status": "pending"}
        self.package = b"SorvanelleVPN " + UPDATE_VERSION.encode() + b" test package\n"
        self.package_signature = self.signing.sign_base64(self.package)
        self.serve()

    def settings_path(self):
        return os.path.join(self.machine.folders["config"], "com.sorvanelle.vpn", "settings.json")

    def settings(self):
        return read_json(self.settings_path())

    def write_settings(self, settings):
        write_json(self.settings_path(), settings)

    def core_config(self, mode):
        path = os.path.join(self.machine.folders["config"], "com.sorvanelle.vpn", "core",
                            f"mihomo-{mode}.yaml")
        try:
            with open(path, encoding="utf-8") as text:
                return text.read()
        except FileNotFoundError:
            return None

    def tool_calls(self, tool):
        path = os.path.join(self.machine.folders["tools"], "tools-log.jsonl")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as log:
            calls = [json.loads(line) for line in log if line.strip()]
        return [call["args"] for call in calls if call["tool"] == tool]

    def links_opened(self):
        if not os.path.exists(self.opened_links):
            return []
        with open(self.opened_links, encoding="utf-8") as links:
            return [line.rstrip("\n") for line in links if line.strip()]

    def sign_in_succeeds(self):
        """The account service answers the next poll as a finished sign-in."""
        self.tg_status = {"status": "success", "short_uuid": TG_SHORT_UUID,
                          "subscription_url": LINK, "telegram_id": 4242,
                          "username": "e2e_user"}
        self.serve()

    def requests_for(self, host, path_prefix):
        return [r for r in self.vendor.requests()
                if r["host"] == host and r["path_and_query"].startswith(path_prefix)]

    def serve(self):
        json_type = "Content-Type: application/json"
        manifest = {
            "version": UPDATE_VERSION,
            "notes": HOSTILE["update-notes"],
            "pub_date": "2026-12-30T12:00:00Z",
            "platforms": {platform: {
                "url": f"https://updates.sorvanelle.test/pkg/{UPDATE_VERSION}",
                "signature": self.package_signature,
            } for platform in ("linux-x86_64", "windows-x86_64")},
        }
        self.vendor.serve([
            {"host": "sub1.sorvanelle.test", "path": SUBSCRIPTION_PATH, "method": "GET",
             "status": 200,
             "headers": [json_type,
                         "Profile-Title: " + HOSTILE["profile-title"],
                         "Announce: " + HOSTILE["announcement"],
                         "Support-Url: https://sorvanelle.test/support",
                         "Subscription-Userinfo: upload=0; download=1073741824; "
                         "total=10737418240; expire=1893456000"],
             "body": json.dumps(hosts_document(self.latency.ports))},
            {"host": "account.sorvanelle.test", "path": "/api/auth/session/create",
             "method": "POST", "status": 200, "headers": [json_type],
             "body": json.dumps({"token": TG_TOKEN, "bot_link": BOT_LINK})},
            {"host": "account.sorvanelle.test", "path": f"/api/auth/session/status/{TG_TOKEN}",
             "method": "GET", "status": 200, "headers": [json_type],
             "body": json.dumps(self.tg_status)},
            {"host": "account.sorvanelle.test",
             "path": f"/api/public/subscription/{TG_SHORT_UUID}/profile", "method": "GET",
             "status": 200, "headers": [json_type],
             "body": json.dumps({"displayName": HOSTILE["tg-name"], "username": "e2e_user",
                                 "telegramId": 4242, "avatarUrl": None, "isActive": True,
                                 "planType": "premium"})},
            {"host": "updates.sorvanelle.test", "path": "/updater/latest.json", "method": "GET",
             "status": 200, "headers": [json_type], "body": json.dumps(manifest)},
            {"host": "updates.sorvanelle.test", "path": f"/pkg/{UPDATE_VERSION}",
             "method": "GET", "status": 200, "headers": ["Content-Type: application/octet-stream"],
             "body_base64": base64.b64encode(self.package).decode("ascii")},
            # The external IP checks ask http://127.0.0.1:<port>/, through the
            # core's proxy or directly.
            {"host": "127.0.0.1", "path": "/", "method": "GET", "status": 200,
             "headers": ["Content-Type: text/plain"], "body": EXTERNAL_IP + "\n"},
        ])

    def program_flags(self, report):
        port = self.vendor.port
        return [
            "--automation",
            "--test-report", report,
            "--test-vendor-connect", f"127.0.0.1:{port}",
            "--test-vendor-trust", self.vendor.ca,
            "--test-update-connect", f"127.0.0.1:{port}",
            "--test-update-trust", self.vendor.ca,
            "--test-ip-service", f"127.0.0.1:{port}",
        ]

    def environment(self):
        env = self.machine.environment()
        env["SORVANELLE_OPENED_LINKS_FILE"] = self.opened_links
        env["SORVANELLE_FILE_DIALOG_ANSWER"] = self.export_path
        return env

    def stop(self):
        self.vendor.stop()
        self.latency.close()


def ports_free(ports):
    """Whether nothing listens on these loopback ports (another test's core
    may still hold the fixed ones)."""
    for port in ports:
        probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
        finally:
            probe.close()
    return True


CORE_PORTS = (9090, 20809, 20810, 20811, 20853)


class ScreensRun(Run):
    """One program run under the driver with every stand-in of the world."""

    def __init__(self, world, driver_url, report):
        self.machine = world.machine
        self.world = world
        self.driver = WebDriver(driver_url)
        self.driver.new_session(world.machine.args.app, world.program_flags(report))

    def tab(self, name):
        self.click(f'nav.tabbar button[data-tab="{name}"]')
        return wait_for(lambda: self.driver.find_all(f'[data-screen="{name}"]'), 10)

    def exists(self, selector):
        return bool(self.driver.find_all(selector))

    def texts(self, selector):
        return self.driver.execute(
            "return [...document.querySelectorAll(arguments[0])].map(e => e.textContent);",
            [selector])

    def screen_text(self, name):
        return self.driver.execute(
            "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
            [f'[data-screen="{name}"]'])


class Desk:
    """Xvfb, a private session bus and WebKitWebDriver for one world; runs
    the program under it and leaves nothing of it behind."""

    def __init__(self, world):
        self.world = world
        self.xvfb, self.bus_pid, self.driver = None, None, None
        env = world.environment()
        self.xvfb, env["DISPLAY"] = start_xvfb()
        env["DBUS_SESSION_BUS_ADDRESS"], self.bus_pid = start_session_bus(env)
        port = WebDriver.free_port()
        self.driver_log = open(os.path.join(world.work, "driver.log"), "wb")
        # The program inherits the driver's environment and working folder.
        self.driver = subprocess.Popen(
            [world.machine.args.driver, f"--port={port}", "--host=127.0.0.1"], env=env,
            cwd=world.work, stdout=self.driver_log, stderr=subprocess.STDOUT)
        self.url = f"http://127.0.0.1:{port}"
        if not WebDriver(self.url).wait_ready(30):
            raise RuntimeError("WebKitWebDriver did not answer")

    def run(self, report_name):
        return ScreensRun(self.world, self.url, os.path.join(self.world.work, report_name))

    def close(self):
        app = self.world.machine.args.app
        for pid in processes_of(app):
            os.kill(pid, signal.SIGKILL)
        if self.driver is not None:
            self.driver.terminate()
            self.driver.wait()
            self.driver_log.close()
        for pid in processes_of(self.world.machine.core):
            os.kill(pid, signal.SIGKILL)
        stop_session(self.xvfb, self.bus_pid)
