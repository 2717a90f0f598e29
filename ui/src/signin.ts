// Telegram sign-in: open a session, hand the bot link to the browser, then
// ask for the session's state at a steady pace until it succeeds, expires,
// fails or the person cancels. The account service names the states; the
// native side passes them through unread.

import type { SessionStatusResponse, TelegramProfile } from './types';

export const POLL_INTERVAL_MS = 2000;
// A session nobody confirms is given up after this long even when the
// service keeps answering "pending".
export const SIGN_IN_LIMIT_MS = 5 * 60 * 1000;

export type SignInState =
  | { kind: 'idle' }
  | { kind: 'starting' }
  | { kind: 'waiting'; botLink: string }
  | { kind: 'done'; profile: TelegramProfile | null; subscriptionUrl: string | null; error: string | null }
  | { kind: 'expired' }
  | { kind: 'failed'; error: string }
  | { kind: 'cancelled' };

export type Verdict = 'pending' | 'success' | 'expired' | 'failed';

const SUCCESS = new Set(['success', 'succeeded', 'completed', 'complete', 'confirmed', 'authorized', 'authenticated', 'approved', 'done', 'ok']);
const EXPIRED = new Set(['expired', 'timeout', 'timed_out']);
const FAILED = new Set(['error', 'failed', 'failure', 'cancelled', 'canceled', 'rejected', 'denied']);

export function verdictOf(status: SessionStatusResponse): Verdict {
  const word = status.status.trim().toLowerCase();
  if (SUCCESS.has(word)) return 'success';
  if (EXPIRED.has(word)) return 'expired';
  if (FAILED.has(word)) return 'failed';
  // A session that already carries the account's ids is done, whatever word
  // the service uses for it.
  if (status.short_uuid || status.subscription_url) return 'success';
  return 'pending';
}

export interface SignInDeps {
  create: () => Promise<{ token: string; bot_link: string }>;
  poll: (token: string) => Promise<SessionStatusResponse>;
  profile: (shortUuid: string) => Promise<TelegramProfile>;
  openUrl: (url: string) => Promise<unknown>;
  // Resolves after `ms`, or at once when the signal is aborted.
  sleep: (ms: number, signal: AbortSignal) => Promise<void>;
  now: () => number;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export function abortableSleep(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal.removeEventListener('abort', done);
      resolve();
    }
    signal.addEventListener('abort', done);
  });
}

// Reports every state to `report`; the last one reported is the outcome.
export async function runSignIn(
  deps: SignInDeps,
  signal: AbortSignal,
  report: (state: SignInState) => void,
): Promise<SignInState> {
  const finish = (state: SignInState) => {
    report(state);
    return state;
  };
  report({ kind: 'starting' });
  let session: { token: string; bot_link: string };
  try {
    session = await deps.create();
  } catch (err) {
    return finish(signal.aborted ? { kind: 'cancelled' } : { kind: 'failed', error: messageOf(err) });
  }
  if (signal.aborted) return finish({ kind: 'cancelled' });
  report({ kind: 'waiting', botLink: session.bot_link });
  try {
    await deps.openUrl(session.bot_link);
  } catch {
    // The link stays on screen to be opened by hand; the poll goes on.
  }
  const started = deps.now();
  for (;;) {
    await deps.sleep(POLL_INTERVAL_MS, signal);
    if (signal.aborted) return finish({ kind: 'cancelled' });
    if (deps.now() - started > SIGN_IN_LIMIT_MS) return finish({ kind: 'expired' });
    let status: SessionStatusResponse;
    try {
      status = await deps.poll(session.token);
    } catch (err) {
      if (signal.aborted) return finish({ kind: 'cancelled' });
      return finish({ kind: 'failed', error: messageOf(err) });
    }
    if (signal.aborted) return finish({ kind: 'cancelled' });
    const verdict = verdictOf(status);
    if (verdict === 'pending') continue;
    if (verdict === 'expired') return finish({ kind: 'expired' });
    if (verdict === 'failed') return finish({ kind: 'failed', error: status.status });
    let profile: TelegramProfile | null = null;
    let error: string | null = null;
    if (status.short_uuid) {
      try {
        profile = await deps.profile(status.short_uuid);
      } catch (err) {
        error = messageOf(err);
      }
    }
    return finish({ kind: 'done', profile, subscriptionUrl: status.subscription_url, error });
  }
}
