"""A small client of the W3C WebDriver HTTP protocol, for WebKitWebDriver.

Only what the end-to-end tests use: one session, elements by CSS selector,
clicks, typing, key presses, texts, attributes, synchronous and asynchronous
scripts.
"""

import json
import socket
import time
import urllib.error
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# The key code of Tab in the protocol's key actions.
TAB = "\ue004"


class WebDriverError(Exception):
    pass


class WebDriver:
    def __init__(self, url):
        self.url = url.rstrip("/")
        self.session = None

    @staticmethod
    def free_port():
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            return probe.getsockname()[1]

    def call(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        # The driver is on loopback; no proxy of the environment may sit between.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        try:
            with opener.open(request, timeout=timeout) as answer:
                return json.loads(answer.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            try:
                value = json.loads(error.read()).get("value", {})
            except ValueError:
                value = {}
            raise WebDriverError(f"{method} {path}: {error.code} {value.get('error')}: "
                                 f"{value.get('message')}") from None

    def wait_ready(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                if (self.call("GET", "/status", timeout=2) or {}).get("ready"):
                    return True
            except (OSError, WebDriverError):
                pass
            time.sleep(0.1)
        return False

    def new_session(self, binary, args):
        value = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": args},
        }}})
        self.session = value["sessionId"]
        return value

    def delete_session(self):
        if self.session is not None:
            session, self.session = self.session, None
            self.call("DELETE", f"/session/{session}", timeout=20)

    def _in_session(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def find(self, selector):
        value = self._in_session("POST", "/element", {"using": "css selector", "value": selector})
        return value[ELEMENT]

    def find_all(self, selector):
        value = self._in_session("POST", "/elements", {"using": "css selector", "value": selector})
        return [item[ELEMENT] for item in value]

    def click(self, element):
        self._in_session("POST", f"/element/{element}/click", {})

    def send_keys(self, element, text):
        self._in_session("POST", f"/element/{element}/value", {"text": text})

    def text(self, element):
        return self._in_session("GET", f"/element/{element}/text")

    def displayed(self, element):
        return self._in_session("GET", f"/element/{element}/displayed")

    def attribute(self, element, name):
        return self._in_session("GET", f"/element/{element}/attribute/{name}")

    def execute(self, script, args=()):
        return self._in_session("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, args=()):
        """Runs `script` with a callback as its last argument; answers what it
        was called with."""
        return self._in_session("POST", "/execute/async", {"script": script, "args": list(args)})

    def set_script_timeout(self, milliseconds):
        self._in_session("POST", "/timeouts", {"script": milliseconds})

    def press(self, *keys):
        """Presses and releases `keys` in turn, holding none of them, as the
        keyboard would send them to the focused element."""
        actions = []
        for key in keys:
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self._in_session("POST", "/actions",
                         {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
