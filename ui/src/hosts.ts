// The host list as shown: grouped by the subscription's `group`, each group
// in the order the subscription gave, groups in the order they first appear.

import type { Texts } from './i18n';
import { isConnectable } from './settings';
import type { HostSnapshot } from './types';

export interface HostGroup {
  group: string;
  hosts: HostSnapshot[];
}

export function groupHosts(hosts: HostSnapshot[]): HostGroup[] {
  const groups: HostGroup[] = [];
  const byName = new Map<string, HostGroup>();
  for (const host of hosts) {
    let group = byName.get(host.group);
    if (!group) {
      group = { group: host.group, hosts: [] };
      byName.set(host.group, group);
      groups.push(group);
    }
    group.hosts.push(host);
  }
  return groups;
}

// Why a host cannot be chosen, or null when it can.
export function unavailableReason(host: HostSnapshot, texts: Texts): string | null {
  if (isConnectable(host)) return null;
  if (host.disabled) return texts.hostDisabled;
  if (!host.online) return texts.hostOffline;
  return texts.hostNoConfig;
}

export function groupTitle(group: string, texts: Texts): string {
  if (group === 'main') return texts.groupMain;
  if (group === 'bs') return texts.groupWhitelist;
  return group || texts.groupMain;
}
