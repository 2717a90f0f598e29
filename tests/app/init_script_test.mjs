// The init script the Windows shell hands the web view, run in fake
// documents: it takes the bound function away from every document, and only
// the top-level document that carries the run's token gets the channel, whose
// messages name the token. Usage: node init_script_test.mjs <write-init-script>
import { execFileSync } from 'node:child_process';
import vm from 'node:vm';

const TOKEN = 'a1b2c3';
const script = execFileSync(process.argv[2], [TOKEN], { encoding: 'utf8' });

function documentWith(marker) {
  return {
    querySelector(selector) {
      if (selector !== 'meta[name="sorvanelle-document"]' || marker === null) return null;
      return { getAttribute: (name) => (name === 'content' ? marker : null) };
    },
  };
}

// A fresh global the way the web view leaves it: its binding glue has put the
// bound function there, which records the arguments it is called with.
function load({ marker, framed = false }) {
  const calls = [];
  const window = {
    __sorvanelle_call: (...args) => {
      calls.push(args);
      return Promise.resolve('"answer"');
    },
    document: documentWith(marker),
    Promise,
    Error,
    Object,
    String,
  };
  window.window = window;
  window.top = framed ? {} : window;
  vm.runInNewContext(script, window);
  return { window, calls };
}

let failed = 0;
function check(name, condition) {
  if (!condition) {
    failed += 1;
    console.log(`FAIL ${name}`);
  } else {
    console.log(`ok   ${name}`);
  }
}

async function settle(promise) {
  try {
    return { ok: true, value: await promise };
  } catch (reason) {
    return { ok: false, reason };
  }
}

const cases = [
  { name: 'our document', marker: TOKEN, framed: false, served: true },
  { name: 'a document without the marker', marker: null, framed: false, served: false },
  { name: 'a document with another token', marker: 'x' + TOKEN, framed: false, served: false },
  { name: 'a frame inside our document', marker: TOKEN, framed: true, served: false },
];
for (const c of cases) {
  const { window, calls } = load(c);
  check(`${c.name}: the bound function is gone`, !('__sorvanelle_call' in window) ||
        window.__sorvanelle_call === undefined);
  const handler = window.webkit?.messageHandlers?.sorvanelle;
  check(`${c.name}: the channel is there`, typeof handler?.postMessage === 'function');
  const result = await settle(handler.postMessage('{"command":"is_autostart_launch"}'));
  if (c.served) {
    check(`${c.name}: the message goes out with the token`,
          calls.length === 1 && calls[0][0] === TOKEN &&
          calls[0][1] === '{"command":"is_autostart_launch"}');
    check(`${c.name}: the answer comes back`, result.ok && result.value === '"answer"');
  } else {
    check(`${c.name}: nothing goes out`, calls.length === 0);
    check(`${c.name}: the call is refused`, !result.ok && result.reason instanceof Error);
  }
  // The page cannot swap the channel for one of its own.
  try {
    window.webkit = {};
  } catch {}
  check(`${c.name}: the channel stays`, window.webkit?.messageHandlers?.sorvanelle === handler);
}

// Glue that defines the function only later (once the document has loaded)
// still loses it to the script, and our page still reaches it.
{
  const calls = [];
  const listeners = [];
  const document = documentWith(TOKEN);
  document.addEventListener = (type, listener) => listeners.push([type, listener]);
  const window = { document, Promise, Error, Object, String };
  window.window = window;
  window.top = window;
  vm.runInNewContext(script, window);
  window.__sorvanelle_call = (...args) => {
    calls.push(args);
    return Promise.resolve('"late"');
  };
  for (const [type, listener] of listeners) if (type === 'DOMContentLoaded') listener();
  check('late glue: the bound function is gone after load', window.__sorvanelle_call === undefined ||
        !('__sorvanelle_call' in window));
  const result = await settle(window.webkit.messageHandlers.sorvanelle.postMessage('{}'));
  check('late glue: our page still reaches it', result.ok && calls.length === 1 &&
        calls[0][0] === TOKEN);
}

// A rejection from the native side reaches the page as an Error with the text.
{
  const window = {
    __sorvanelle_call: () => Promise.reject('refused text'),
    document: documentWith(TOKEN),
    Promise,
    Error,
    Object,
    String,
  };
  window.window = window;
  window.top = window;
  vm.runInNewContext(script, window);
  const result = await settle(window.webkit.messageHandlers.sorvanelle.postMessage('{}'));
  check('a refusal arrives as an Error with its text',
        !result.ok && result.reason instanceof Error && result.reason.message === 'refused text');
}

if (failed > 0) {
  console.log(`${failed} failed`);
  process.exit(1);
}
console.log('all passed');
