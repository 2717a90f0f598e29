/// <reference types="vite/client" />
import { describe, expect, it } from 'vitest';

import { connectionRows, connectionTotals } from '../src/connections';
import { groupHosts, unavailableReason } from '../src/hosts';
import { fill, textsFor } from '../src/i18n';
import { addApp, baseName, normalizeDomain } from '../src/lists';
import { errorAdvice, formatElapsed, statusLine, type StatusFacts } from '../src/status_line';
import { resolveTheme } from '../src/theme';
import type { HostSnapshot } from '../src/types';
import { checkForUpdate, installUpdate, UPDATE_IDLE, type UpdateState } from '../src/update';

const host = (id: string, group: string, extra: Partial<HostSnapshot> = {}): HostSnapshot => ({
  id,
  name: id,
  countryCode: 'NL',
  cityLabel: 'Netherlands',
  protocol: 'vless',
  kind: 'single',
  group,
  latencyMs: null,
  online: true,
  disabled: false,
  selected: false,
  description: null,
  rawConfig: 'vless://x',
  ...extra,
});

describe('host list', () => {
  it('groups in first-seen order and keeps the subscription order within a group', () => {
    const groups = groupHosts([host('a', 'main'), host('b', 'bs'), host('c', 'main'), host('d', 'bs')]);
    expect(groups.map((g) => [g.group, g.hosts.map((h) => h.id)])).toEqual([
      ['main', ['a', 'c']],
      ['bs', ['b', 'd']],
    ]);
  });

  it('names why a host cannot be chosen', () => {
    const en = textsFor('en');
    expect(unavailableReason(host('a', 'main'), en)).toBeNull();
    expect(unavailableReason(host('a', 'main', { disabled: true, online: false }), en)).toBe(en.hostDisabled);
    expect(unavailableReason(host('a', 'main', { online: false }), en)).toBe(en.hostOffline);
    expect(unavailableReason(host('a', 'main', { rawConfig: null }), en)).toBe(en.hostNoConfig);
  });
});

describe('status line', () => {
  const base: StatusFacts = {
    busy: null,
    connected: false,
    hostName: null,
    mode: 'proxy',
    connectedSince: null,
    now: 0,
    failed: false,
    coreMissing: false,
  };
  it.each([
    [{}, 'Disconnected', 'Отключено'],
    [{ busy: 'connect' }, 'Connecting…', 'Подключение…'],
    [{ busy: 'disconnect', connected: true }, 'Disconnecting…', 'Отключение…'],
    [
      { connected: true, hostName: 'Netherlands Amsterdam', connectedSince: 1000, now: 725_000 },
      'Connected · Netherlands Amsterdam · Proxy · 12:04',
      'Подключено · Netherlands Amsterdam · Прокси · 12:04',
    ],
    [{ connected: true, mode: 'tun', hostName: 'X' }, 'Connected · X · TUN', 'Подключено · X · TUN'],
    [{ failed: true }, 'Could not connect', 'Не удалось подключиться'],
    [{ coreMissing: true }, 'Disconnected · Core not found', 'Отключено · Ядро не найдено'],
  ] as [Partial<StatusFacts>, string, string][])('%o reads %s', (facts, en, ru) => {
    expect(statusLine({ ...base, ...facts }, textsFor('en'))).toBe(en);
    expect(statusLine({ ...base, ...facts }, textsFor('ru'))).toBe(ru);
  });

  it.each([
    [0, '0:00'],
    [-5000, '0:00'],
    [59_999, '0:59'],
    [3_599_000, '59:59'],
    [3_600_000, '1:00:00'],
    [90_061_000, '25:01:01'],
  ])('%d ms connected reads %s', (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });

  it('offers the elevated restart only for errors about administrator rights', () => {
    expect(errorAdvice('TUN mode requires administrator privileges')).toBe('admin');
    expect(errorAdvice('core process is already running')).toBeNull();
  });

  it('fills a place by name and leaves an unknown one as written', () => {
    expect(fill('{a} · {b} · {c}', { a: 1, b: 'x' })).toBe('1 · x · {c}');
  });
});

describe('lists', () => {
  it.each([
    ['Example.COM', 'example.com'],
    ['  https://sub.example.com:8443/path?q#f ', 'sub.example.com'],
    ['*.example.org.', 'example.org'],
    ['xn--80ak6aa92e.com', 'xn--80ak6aa92e.com'],
    ['localhost', null],
    ['exa mple.com', null],
    ['-bad.com', null],
    ['', null],
    ['<img src=x onerror=alert(1)>.com', null],
  ])('domain %j is %j', (typed, clean) => {
    expect(normalizeDomain(typed)).toBe(clean);
  });

  it('adds a program once, whatever its letter case', () => {
    const list = addApp(['C:\\Apps\\Game.exe'], 'c:\\apps\\game.EXE');
    expect(list).toEqual(['C:\\Apps\\Game.exe']);
    expect(addApp(list, ' steam.exe ')).toEqual(['C:\\Apps\\Game.exe', 'steam.exe']);
    expect(addApp(list, '   ')).toBe(list);
    expect(baseName('C:\\Apps\\Game.exe')).toBe('Game.exe');
  });
});

describe('connections', () => {
  it('reads the controller answer defensively', () => {
    const answer = {
      downloadTotal: 2048,
      uploadTotal: 'x',
      connections: [
        {
          id: 'c1',
          metadata: { network: 'tcp', host: 'example.com', destinationPort: '443', process: 'curl.exe' },
          chains: ['selected', 5],
          rule: 'MATCH',
          upload: 10,
          download: 20,
        },
        { metadata: null, chains: 'nope' },
      ],
    };
    expect(connectionRows(answer as never)).toEqual([
      { id: 'c1', target: 'example.com:443', network: 'tcp', process: 'curl.exe', chain: 'selected → 5', rule: 'MATCH', upload: 10, download: 20 },
      { id: '1', target: '', network: '', process: '', chain: '', rule: '', upload: 0, download: 0 },
    ]);
    expect(connectionTotals(answer as never)).toEqual({ upload: 0, download: 2048 });
    expect(connectionRows({ connections: null })).toEqual([]);
    expect(connectionRows(null)).toEqual([]);
  });
});

describe('theme', () => {
  it.each([
    ['system', true, 'dark'],
    ['system', false, 'light'],
    [null, false, 'light'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
    ['sepia', false, 'dark'],
  ])('%s with a dark system %s is %s', (setting, dark, theme) => {
    expect(resolveTheme(setting, dark)).toBe(theme);
  });
});

describe('updates', () => {
  const offer = { version: '1.2.0', currentVersion: '1.1.9', notes: 'Fixes', pubDate: null };

  it('offers what a check finds, says when there is nothing, and keeps an offer through a failed check', async () => {
    const seen: UpdateState['kind'][] = [];
    const found = await checkForUpdate(UPDATE_IDLE, async () => offer, (s) => seen.push(s.kind));
    expect(found).toEqual({ kind: 'offered', offer, error: null });
    expect(seen).toEqual(['checking', 'offered']);
    expect(await checkForUpdate(found, async () => null, () => {})).toEqual({ kind: 'none', offer: null, error: null });
    expect(
      await checkForUpdate(found, () => Promise.reject(new Error('update host answered 503')), () => {}),
    ).toEqual({ kind: 'failed', offer, error: 'update host answered 503' });
  });

  it('installs only an offer, and shows a refused install with its text', async () => {
    let calls = 0;
    const install = () => {
      calls += 1;
      return Promise.reject(new Error('signature does not match'));
    };
    expect(await installUpdate(UPDATE_IDLE, install, () => {})).toBe(UPDATE_IDLE);
    expect(calls).toBe(0);
    const offered: UpdateState = { kind: 'offered', offer, error: null };
    expect(await installUpdate(offered, install, () => {})).toEqual({ kind: 'failed', offer, error: 'signature does not match' });
  });
});

// Outside texts (host names, announcements, log lines) must reach the page as
// text: nothing in the page may hand a string to the HTML parser.
describe('page sources', () => {
  const sources = import.meta.glob('../src/**/*.{ts,tsx}', { query: '?raw', import: 'default', eager: true }) as Record<string, string>;
  it('never parse text as HTML', () => {
    expect(Object.keys(sources).length).toBeGreaterThan(10);
    const offenders = Object.entries(sources)
      .filter(([, text]) => /dangerouslySetInnerHTML|innerHTML|outerHTML|insertAdjacentHTML|document\.write/.test(text))
      .map(([path]) => path);
    expect(offenders).toEqual([]);
  });
});
