// The two lists the settings keep: programs by path or name, and domains
// that always go direct.

// A domain as typed, cleaned: no scheme, path or port, lower case, no
// trailing dot; null when what is left is not a host name.
export function normalizeDomain(text: string): string | null {
  let value = text.trim().toLowerCase();
  value = value.replace(/^[a-z][a-z0-9+.-]*:\/\//, '');
  value = value.replace(/[/?#].*$/, '').replace(/:\d+$/, '').replace(/\.$/, '');
  if (value.startsWith('*.')) value = value.slice(2);
  if (value.length === 0 || value.length > 253) return null;
  const labels = value.split('.');
  const label = /^(?!-)[a-z0-9-]{1,63}(?<!-)$/;
  if (labels.length < 2 || !labels.every((l) => label.test(l) || /^xn--[a-z0-9-]+$/.test(l))) return null;
  return value;
}

// Windows compares program paths without regard to letter case.
export function addApp(list: string[], app: string): string[] {
  const value = app.trim();
  if (!value) return list;
  const key = value.toLowerCase();
  return list.some((item) => item.toLowerCase() === key) ? list : [...list, value];
}

export function addDomain(list: string[], domain: string): string[] {
  return list.includes(domain) ? list : [...list, domain];
}

export function without(list: string[], index: number): string[] {
  return list.filter((_, i) => i !== index);
}

// The last part of a path, for the row's main text.
export function baseName(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] || path;
}
