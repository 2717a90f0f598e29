// Drives the window test from inside the page: every call goes through the
// real command channel, and the results go back through "test:report".
const channel = window.webkit.messageHandlers.sorvanelle;

async function call(command, args) {
  return JSON.parse(await channel.postMessage(JSON.stringify({ command, args })));
}

async function attempt(command, args) {
  try {
    return { ok: true, value: await call(command, args) };
  } catch (error) {
    return { ok: false, error: error && error.message !== undefined ? error.message : String(error) };
  }
}

async function raw(text) {
  try {
    return { ok: true, value: await channel.postMessage(text) };
  } catch (error) {
    return { ok: false, error: error && error.message !== undefined ? error.message : String(error) };
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

async function fetchStatus(url) {
  try {
    const response = await fetch(url);
    return { status: response.status, csp: response.headers.get("content-security-policy"),
             type: response.headers.get("content-type") };
  } catch (error) {
    return { blocked: true, error: String(error) };
  }
}

function nextEvent() {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), 3000);
    window.addEventListener("sorvanelle:event", (event) => {
      clearTimeout(timer);
      resolve(event.detail);
    }, { once: true });
  });
}

async function run() {
  const results = {};
  results.inlineScriptRan = window.inlineScriptRan === true;
  results.origin = window.location.origin;
  results.before = await call("test:window");
  results.setTitle = await attempt("plugin:window|set_title", { title: "changed" });
  results.hide = await attempt("plugin:window|hide");
  results.startDragging = await attempt("plugin:window|start_dragging");
  results.titleAfter = await call("plugin:window|title");
  results.unknown = await attempt("no_such_command", {});
  results.malformed = await raw("not json");
  results.appName = await attempt("plugin:app|name");
  results.appVersion = await attempt("plugin:app|version");
  results.isAutostartLaunch = await attempt("is_autostart_launch");
  results.settings = await attempt("get_settings");
  // A task command: its answer comes back from a worker thread. The link is
  // refused before any request (plain http, loopback).
  results.taskAnswer = await attempt("fetch_subscription", {
    request: { url: "http://127.0.0.1:9/sub", mode: "proxy" },
  });
  results.badArgs = await attempt("save_settings", {});
  results.indexFile = await fetchStatus("/index.html");
  results.missingFile = await fetchStatus("/no-such-file.js");
  // window_test.py puts the address of a loopback server that answers any
  // origin in place of the marker: only the policy stands in the way.
  results.otherOrigin = await fetchStatus("OTHER_ORIGIN_URL");
  const event = nextEvent();
  results.trayToggle = await attempt("test:tray-item", { id: "toggle" });
  results.event = await event;
  document.getElementById("state").textContent = "shown by the page";
  results.show = await attempt("plugin:window|show");
  await frame();
  await frame();
  await sleep(800);
  results.after = await call("test:window");
  results.innerSize = await attempt("plugin:window|inner_size");
  results.screenshot = await attempt("test:screenshot", { file: "window.png" });
  await call("test:report", { results });
  // The test looks at the window from outside meanwhile.
  await sleep(3000);
  await attempt("plugin:window|close");
}

run().catch((error) => call("test:report", { failed: String(error) }));
