import { describe, expect, it } from 'vitest';

import { formatBytes, formatDate, formatDaysLeft, formatDevices, formatTraffic, hasExpiry } from '../src/format';

const KiB = 1024;
const GiB = 1024 ** 3;
const TiB = 1024 ** 4;

describe('formatBytes', () => {
  it.each([
    [0, '0 B', '0 Б'],
    [-5, '0 B', '0 Б'],
    [Number.NaN, '0 B', '0 Б'],
    [1023, '1023 B', '1023 Б'],
    [KiB, '1 KB', '1 КБ'],
    [1536, '1.5 KB', '1,5 КБ'],
    [1.25 * GiB, '1.3 GB', '1,3 ГБ'],
    [150 * GiB, '150 GB', '150 ГБ'],
    [1023.96 * 1024 ** 2, '1 GB', '1 ГБ'],
    [1023.4 * KiB, '1023 KB', '1023 КБ'],
    [3 * TiB, '3 TB', '3 ТБ'],
    // Terabytes are the largest unit.
    [2048 * TiB, '2048 TB', '2048 ТБ'],
  ])('%d bytes read %s / %s', (bytes, en, ru) => {
    expect(formatBytes(bytes, 'en')).toBe(en);
    expect(formatBytes(bytes, 'ru')).toBe(ru);
  });

  it('shows an unset traffic limit as unlimited', () => {
    expect(formatTraffic(1536, 0, 'en')).toBe('1.5 KB / ∞');
    expect(formatTraffic(GiB, 50 * GiB, 'ru')).toBe('1 ГБ / 50 ГБ');
  });
});

describe('dates and counts', () => {
  it('treats the epoch and unreadable times as no expiry', () => {
    expect(hasExpiry('1970-01-01T00:00:00Z')).toBe(false);
    expect(hasExpiry('not a date')).toBe(false);
    expect(formatDate('1970-01-01T00:00:00Z', 'ru', 'UTC')).toBe('');
    expect(hasExpiry('2026-03-05T23:30:00Z')).toBe(true);
  });

  it('formats the expiry date in the language and the given time zone', () => {
    expect(formatDate('2026-03-05T23:30:00Z', 'ru', 'UTC')).toBe('05.03.2026');
    expect(formatDate('2026-03-05T23:30:00Z', 'en', 'UTC')).toBe('Mar 05, 2026');
    // Past midnight in Moscow the calendar date is the next day.
    expect(formatDate('2026-03-05T23:30:00Z', 'ru', 'Europe/Moscow')).toBe('06.03.2026');
  });

  it.each([
    [0, 'осталось 0 дней', '0 days left'],
    [1, 'остался 1 день', '1 day left'],
    [2, 'осталось 2 дня', '2 days left'],
    [4, 'осталось 4 дня', '4 days left'],
    [5, 'осталось 5 дней', '5 days left'],
    [11, 'осталось 11 дней', '11 days left'],
    [12, 'осталось 12 дней', '12 days left'],
    [21, 'остался 21 день', '21 days left'],
    [22, 'осталось 22 дня', '22 days left'],
    [111, 'осталось 111 дней', '111 days left'],
    [65535, 'осталось 65535 дней', '65535 days left'],
  ])('%d days left', (days, ru, en) => {
    expect(formatDaysLeft(days, 'ru')).toBe(ru);
    expect(formatDaysLeft(days, 'en')).toBe(en);
  });

  it('shows devices against the limit, or alone when there is none', () => {
    expect(formatDevices(2, 5)).toBe('2 / 5');
    expect(formatDevices(2, 0)).toBe('2');
  });
});
