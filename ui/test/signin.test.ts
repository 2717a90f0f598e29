import { describe, expect, it } from 'vitest';

import { POLL_INTERVAL_MS, runSignIn, SIGN_IN_LIMIT_MS, verdictOf, type SignInDeps, type SignInState } from '../src/signin';
import type { SessionStatusResponse } from '../src/types';

const status = (word: string, extra: Partial<SessionStatusResponse> = {}): SessionStatusResponse => ({
  status: word,
  short_uuid: null,
  subscription_url: null,
  telegram_id: null,
  username: null,
  ...extra,
});

// A clock that moves only when the sign-in sleeps, and a script of answers.
function fakeDeps(answers: (SessionStatusResponse | Error)[], overrides: Partial<SignInDeps> = {}) {
  let clock = 0;
  const calls: string[] = [];
  const sleeps: number[] = [];
  const deps: SignInDeps = {
    create: async () => {
      calls.push('create');
      return { token: 't/1', bot_link: 'https://t.me/bot?start=t1' };
    },
    poll: async (token) => {
      calls.push(`poll ${token}`);
      const next = answers.shift() ?? status('pending');
      if (next instanceof Error) throw next;
      return next;
    },
    profile: async (id) => {
      calls.push(`profile ${id}`);
      return { displayName: 'Ann', username: 'ann', telegramId: 7, avatarUrl: null, isActive: true, planType: null };
    },
    openUrl: async (url) => {
      calls.push(`open ${url}`);
      return null;
    },
    sleep: async (ms) => {
      sleeps.push(ms);
      clock += ms;
    },
    now: () => clock,
    ...overrides,
  };
  return { deps, calls, sleeps };
}

describe('sign-in poll', () => {
  it('opens the bot, polls at a steady pace until success, then fetches the profile', async () => {
    const { deps, calls, sleeps } = fakeDeps([
      status('pending'),
      status('pending'),
      status('success', { short_uuid: 'abc', subscription_url: 'https://sub1.sorvanelle.test/s/x' }),
    ]);
    const seen: SignInState['kind'][] = [];
    const outcome = await runSignIn(deps, new AbortController().signal, (s) => seen.push(s.kind));
    expect(calls).toEqual(['create', 'open https://t.me/bot?start=t1', 'poll t/1', 'poll t/1', 'poll t/1', 'profile abc']);
    expect(sleeps).toEqual([POLL_INTERVAL_MS, POLL_INTERVAL_MS, POLL_INTERVAL_MS]);
    expect(seen).toEqual(['starting', 'waiting', 'done']);
    expect(outcome).toMatchObject({
      kind: 'done',
      profile: { displayName: 'Ann' },
      subscriptionUrl: 'https://sub1.sorvanelle.test/s/x',
      error: null,
    });
  });

  it.each([
    ['the service says expired', [status('expired')], { kind: 'expired' }],
    ['the service says the session failed', [status('rejected')], { kind: 'failed', error: 'rejected' }],
    ['a poll fails', [new Error('Failed to send request: timed out')], { kind: 'failed', error: 'Failed to send request: timed out' }],
  ])('stops when %s', async (_, answers, expected) => {
    const { deps } = fakeDeps(answers);
    expect(await runSignIn(deps, new AbortController().signal, () => {})).toEqual(expected);
  });

  it('gives up on its own after the limit while the service keeps answering pending', async () => {
    const { deps, calls } = fakeDeps([]);
    expect(await runSignIn(deps, new AbortController().signal, () => {})).toEqual({ kind: 'expired' });
    expect(calls.filter((c) => c.startsWith('poll')).length).toBe(SIGN_IN_LIMIT_MS / POLL_INTERVAL_MS);
  });

  it('stops polling when cancelled while waiting', async () => {
    const controller = new AbortController();
    let polls = 0;
    const { deps } = fakeDeps([], {
      poll: async () => {
        polls += 1;
        if (polls === 2) controller.abort();
        return status('pending');
      },
    });
    expect(await runSignIn(deps, controller.signal, () => {})).toEqual({ kind: 'cancelled' });
    expect(polls).toBe(2);
  });

  it('fails with the service text when the session cannot be created', async () => {
    const { deps, calls } = fakeDeps([], {
      create: () => Promise.reject(new Error('Server returned error status: 503 Service Unavailable')),
    });
    expect(await runSignIn(deps, new AbortController().signal, () => {})).toEqual({
      kind: 'failed',
      error: 'Server returned error status: 503 Service Unavailable',
    });
    expect(calls).toEqual([]);
  });

  it('keeps the sign-in when the profile cannot be fetched, with the reason', async () => {
    const { deps } = fakeDeps([status('success', { short_uuid: 'abc' })], {
      profile: () => Promise.reject(new Error('Failed to parse response: missing field `displayName`')),
    });
    expect(await runSignIn(deps, new AbortController().signal, () => {})).toEqual({
      kind: 'done',
      profile: null,
      subscriptionUrl: null,
      error: 'Failed to parse response: missing field `displayName`',
    });
  });

  it.each([
    [status('PENDING'), 'pending'],
    [status('waiting'), 'pending'],
    [status('Completed'), 'success'],
    [status('whatever', { short_uuid: 'abc' }), 'success'],
    [status(' expired '), 'expired'],
    [status('cancelled'), 'failed'],
  ])('reads %o as %s', (answer, verdict) => {
    expect(verdictOf(answer)).toBe(verdict);
  });
});
