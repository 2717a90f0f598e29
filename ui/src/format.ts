// Numbers and dates as a person reads them, in the page's language.

import type { Language } from './i18n';

const UNITS: Record<Language, string[]> = {
  en: ['B', 'KB', 'MB', 'GB', 'TB'],
  ru: ['Б', 'КБ', 'МБ', 'ГБ', 'ТБ'],
};

const LOCALES: Record<Language, string> = { en: 'en-US', ru: 'ru-RU' };

// Binary units, as the subscription service counts them. One decimal below
// 100 of a unit, none above; a value that rounds up to 1024 of a unit is shown
// in the next one; terabytes are the largest unit.
export function formatBytes(bytes: number, language: Language): string {
  const units = UNITS[language];
  let value = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  let unit = 0;
  const last = units.length - 1;
  const digitsFor = (v: number, u: number) => (u === 0 || v >= 100 ? 0 : 1);
  const rounded = (v: number, u: number) => {
    const scale = 10 ** digitsFor(v, u);
    return Math.round(v * scale) / scale;
  };
  while (unit < last && rounded(value, unit) >= 1024) {
    value /= 1024;
    unit += 1;
  }
  const number = new Intl.NumberFormat(LOCALES[language], {
    maximumFractionDigits: digitsFor(value, unit),
    useGrouping: false,
  }).format(value);
  return `${number} ${units[unit]}`;
}

// "1.5 GB / 50 GB"; a limit of 0 means the subscription sets none.
export function formatTraffic(used: number, limit: number, language: Language): string {
  const right = limit > 0 ? formatBytes(limit, language) : '∞';
  return `${formatBytes(used, language)} / ${right}`;
}

// The subscription answers the epoch when it names no expiry.
export function hasExpiry(expireAt: string): boolean {
  const time = Date.parse(expireAt);
  return Number.isFinite(time) && time > 0;
}

// The calendar date of an ISO time; empty when there is none. The time zone
// is the person's own unless a test fixes it.
export function formatDate(iso: string, language: Language, timeZone?: string): string {
  if (!hasExpiry(iso)) return '';
  return new Intl.DateTimeFormat(LOCALES[language], {
    year: 'numeric',
    month: language === 'en' ? 'short' : '2-digit',
    day: '2-digit',
    timeZone,
  }).format(new Date(iso));
}

// Russian counts take one of three word forms: 1 день, 2 дня, 5 дней, 11 дней,
// 21 день.
export function russianPlural(n: number, one: string, few: string, many: string): string {
  const tens = n % 100;
  const ones = n % 10;
  if (tens >= 11 && tens <= 14) return many;
  if (ones === 1) return one;
  if (ones >= 2 && ones <= 4) return few;
  return many;
}

export function formatDaysLeft(days: number, language: Language): string {
  if (language === 'en') return days === 1 ? '1 day left' : `${days} days left`;
  const word = russianPlural(days, 'день', 'дня', 'дней');
  const verb = russianPlural(days, 'остался', 'осталось', 'осталось');
  return `${verb} ${days} ${word}`;
}

// Devices used of the limit; a limit of 0 means none is set.
export function formatDevices(used: number, limit: number): string {
  return limit > 0 ? `${used} / ${limit}` : `${used}`;
}
