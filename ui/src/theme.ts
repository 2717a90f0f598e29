// "system" follows the operating system's light or dark preference; anything
// unknown is the dark look the page was first made in.

export type Theme = 'light' | 'dark';

export function resolveTheme(setting: string | null | undefined, systemPrefersDark: boolean): Theme {
  if (setting === 'light') return 'light';
  if (setting === 'dark') return 'dark';
  if (setting === 'system' || setting == null) return systemPrefersDark ? 'dark' : 'light';
  return 'dark';
}
