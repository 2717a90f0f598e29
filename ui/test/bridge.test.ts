import { describe, expect, it } from 'vitest';

import { createBridge, EVENT_NAME, NO_SHELL, type BridgeHost } from '../src/bridge';

// A page global with a message handler that answers as the shell does.
function hostAnswering(answer: (message: string) => Promise<unknown>) {
  const sent: unknown[] = [];
  const target = new EventTarget();
  const host: BridgeHost = {
    webkit: {
      messageHandlers: {
        sorvanelle: {
          postMessage: (message: string) => {
            sent.push(JSON.parse(message));
            return answer(message);
          },
        },
      },
    },
    addEventListener: (type, listener) => target.addEventListener(type, listener),
    removeEventListener: (type, listener) => target.removeEventListener(type, listener),
  };
  return { host, sent, target };
}

describe('bridge calls', () => {
  it('posts {command, args} and parses the JSON text, keeping field order', async () => {
    const { host, sent } = hostAnswering(async () => '{"version":"1.1.9","mode":"proxy","selectedHostId":null}');
    const answer = await createBridge(host).invoke('start_core', { request: { mode: 'tun', hostId: 'h1' } });
    expect(sent).toEqual([{ command: 'start_core', args: { request: { mode: 'tun', hostId: 'h1' } } }]);
    expect(Object.keys(answer as object)).toEqual(['version', 'mode', 'selectedHostId']);
    expect(answer).toEqual({ version: '1.1.9', mode: 'proxy', selectedHostId: null });
  });

  it('sends an empty args object when a command takes none, and parses a null answer', async () => {
    const { host, sent } = hostAnswering(async () => 'null');
    expect(await createBridge(host).invoke('get_app_status')).toBeNull();
    expect(sent).toEqual([{ command: 'get_app_status', args: {} }]);
  });

  it.each([
    ['an Error', new Error('core process is already running')],
    ['a bare string', 'core process is already running'],
    ['an error-like object', { message: 'core process is already running' }],
  ])('rejects with the shell error text as an Error when the shell rejects with %s', async (_, reason) => {
    const { host } = hostAnswering(() => Promise.reject(reason));
    const call = createBridge(host).invoke('start_core');
    await expect(call).rejects.toBeInstanceOf(Error);
    await expect(call).rejects.toThrow(/^core process is already running$/);
  });

  it.each([
    ['text that is not JSON', '{"running":'],
    ['a value that is not text', { running: true }],
  ])('rejects an answer that is %s', async (_, answer) => {
    const { host } = hostAnswering(async () => answer);
    await expect(createBridge(host).invoke('get_core_runtime_status')).rejects.toThrow(/desktop shell answered/);
  });

  it.each([
    ['no global object', undefined],
    ['no webkit', { addEventListener() {}, removeEventListener() {} }],
    ['no sorvanelle handler', { webkit: { messageHandlers: {} }, addEventListener() {}, removeEventListener() {} }],
  ])('rejects every call with "no desktop shell" with %s', async (_, host) => {
    const bridge = createBridge(host as BridgeHost | undefined);
    await expect(bridge.invoke('get_settings')).rejects.toThrow(new RegExp(`^${NO_SHELL}$`));
    await expect(bridge.invoke('plugin:window|show', { label: 'main' })).rejects.toThrow(NO_SHELL);
  });
});

describe('bridge events', () => {
  it('delivers sorvanelle:event details until the listener stops, and skips malformed ones', () => {
    const { host, target } = hostAnswering(async () => 'null');
    const seen: unknown[] = [];
    const stop = createBridge(host).listen((event) => seen.push(event));
    target.dispatchEvent(new CustomEvent(EVENT_NAME, { detail: { event: 'tray-connect-toggle', payload: null } }));
    target.dispatchEvent(new CustomEvent(EVENT_NAME, { detail: null }));
    target.dispatchEvent(new CustomEvent(EVENT_NAME, { detail: { payload: 1 } }));
    target.dispatchEvent(new CustomEvent('other', { detail: { event: 'x', payload: null } }));
    stop();
    target.dispatchEvent(new CustomEvent(EVENT_NAME, { detail: { event: 'late', payload: null } }));
    expect(seen).toEqual([{ event: 'tray-connect-toggle', payload: null }]);
  });
});
