import defaults from './default-settings.json';
import type { AppSettings, ConnectionMode, HostSnapshot } from './types';

// What the native side answers while settings.json does not exist; the page
// works with it when the settings cannot be read. The file is the native
// defaults written out, and a native test holds the two equal.
export const DEFAULT_SETTINGS: AppSettings = defaults as AppSettings;

// The native side's rule: "proxy" in any ASCII letter case, TUN otherwise.
export function modeOf(setting: string | null | undefined): ConnectionMode {
  return (setting ?? '').toLowerCase() === 'proxy' ? 'proxy' : 'tun';
}

export function isConnectable(host: HostSnapshot): boolean {
  return !host.disabled && host.online && !!host.rawConfig;
}

// The remembered host when it is still in the list and usable, else the one
// the host list marks as selected, else none.
export function pickHost(hosts: HostSnapshot[], rememberedId: string | null): string | null {
  const remembered = hosts.find((h) => h.id === rememberedId && isConnectable(h));
  if (remembered) return remembered.id;
  const marked = hosts.find((h) => h.selected && isConnectable(h));
  return marked ? marked.id : null;
}
