import { describe, expect, it } from 'vitest';

import { countryBadge, countryName, languageOf, textsFor } from '../src/i18n';
import { modeOf, pickHost } from '../src/settings';
import type { HostSnapshot } from '../src/types';

describe('language', () => {
  it.each([
    ['en', 'en'],
    ['ru', 'ru'],
    [null, 'ru'],
    [undefined, 'ru'],
    ['EN', 'ru'],
    [' en', 'ru'],
    ['de', 'ru'],
  ])('the setting %j shows the page in %s', (setting, language) => {
    expect(languageOf(setting)).toBe(language);
  });

  it('switches every text, and both languages name the same texts', () => {
    const ru = textsFor('ru');
    const en = textsFor('en');
    expect(ru.connect).toBe('Подключить');
    expect(en.connect).toBe('Connect');
    expect(Object.keys(ru).sort()).toEqual(Object.keys(en).sort());
    for (const key of Object.keys(ru) as (keyof typeof ru)[]) {
      expect(ru[key], key).not.toBe('');
      expect(en[key], key).not.toBe('');
    }
  });

  it('names countries in the page language, with the fallbacks', () => {
    expect(countryName('DE', 'Germany', 'ru')).toBe('Германия');
    expect(countryName('DE', 'Germany', 'en')).toBe('Germany');
    expect(countryName('UN', 'Unknown', 'ru')).toBe('Неизвестно');
    expect(countryName('de', 'Germany', 'en')).toBe('Unknown');
    expect(countryBadge('NL')).toBe('NL');
    expect(countryBadge('UN')).toBe('—');
  });
});

describe('mode and host choice', () => {
  it('reads the mode as the native side does', () => {
    expect(modeOf('PROXY')).toBe('proxy');
    expect(modeOf('proxy')).toBe('proxy');
    expect(modeOf(' proxy')).toBe('tun');
    expect(modeOf(null)).toBe('tun');
  });

  const host = (id: string, extra: Partial<HostSnapshot> = {}): HostSnapshot => ({
    id, name: id, countryCode: 'NL', cityLabel: 'Netherlands', protocol: 'VLESS', kind: 'single',
    group: 'main', latencyMs: null, online: true, disabled: false, selected: false,
    description: null, rawConfig: `vless://${id}`, ...extra,
  });

  it('keeps the remembered host only while it is listed and usable', () => {
    const hosts = [host('a', { selected: true }), host('b'), host('c', { disabled: true, online: false, rawConfig: null })];
    expect(pickHost(hosts, 'b')).toBe('b');
    expect(pickHost(hosts, 'c')).toBe('a');
    expect(pickHost(hosts, 'gone')).toBe('a');
    expect(pickHost([host('x')], null)).toBeNull();
    expect(pickHost([], 'a')).toBeNull();
  });
});
