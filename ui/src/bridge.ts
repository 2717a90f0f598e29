// The one place that knows how the page reaches the desktop shell.
//
// A call is posted as the JSON text {command, args} to the script message
// handler "sorvanelle". The shell answers with the compact JSON text of the
// result (parsed here, so the order of record fields survives), or rejects
// with the command's error text. Events from the native side arrive as the
// DOM event "sorvanelle:event" with {event, payload}.

export const NO_SHELL = 'no desktop shell';
export const EVENT_NAME = 'sorvanelle:event';

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

// What the bridge needs of the page's global object; tests hand in a fake.
export interface BridgeHost {
  webkit?: { messageHandlers?: { sorvanelle?: MessageHandler } };
  addEventListener(type: string, listener: (event: Event) => void): void;
  removeEventListener(type: string, listener: (event: Event) => void): void;
}

export interface ShellEvent {
  event: string;
  payload: unknown;
}

function handlerOf(host: BridgeHost | undefined): MessageHandler | undefined {
  const handler = host?.webkit?.messageHandlers?.sorvanelle;
  return handler && typeof handler.postMessage === 'function' ? handler : undefined;
}

// The shell rejects with an Error; anything else thrown on the way is turned
// into one whose message is the plain text, so the page shows one form.
function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') return new Error(reason);
  if (reason && typeof (reason as { message?: unknown }).message === 'string') {
    return new Error((reason as { message: string }).message);
  }
  return new Error(String(reason));
}

export function parseAnswer(answer: unknown): unknown {
  if (typeof answer !== 'string') {
    throw new Error('the desktop shell answered something that is not JSON text');
  }
  try {
    return JSON.parse(answer);
  } catch (err) {
    throw new Error(`the desktop shell answered invalid JSON: ${asError(err).message}`);
  }
}

export function createBridge(host: BridgeHost | undefined) {
  async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    const handler = handlerOf(host);
    if (!handler) throw new Error(NO_SHELL);
    let answer: unknown;
    try {
      answer = await handler.postMessage(JSON.stringify({ command, args }));
    } catch (reason) {
      throw asError(reason);
    }
    return parseAnswer(answer) as T;
  }

  // Returns the function that stops listening.
  function listen(listener: (event: ShellEvent) => void): () => void {
    if (!host) return () => {};
    const onEvent = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail as Partial<ShellEvent> | null;
      if (!detail || typeof detail.event !== 'string') return;
      listener({ event: detail.event, payload: detail.payload ?? null });
    };
    host.addEventListener(EVENT_NAME, onEvent);
    return () => host.removeEventListener(EVENT_NAME, onEvent);
  }

  return { invoke, listen };
}

export type Bridge = ReturnType<typeof createBridge>;

export const bridge: Bridge = createBridge(
  typeof window === 'undefined' ? undefined : (window as unknown as BridgeHost),
);
