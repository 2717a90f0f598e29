// The records the page receives from the native commands, as they are
// answered (lowerCamelCase keys, optional values as null).

export interface AppSettings {
  subscriptionUrl: string | null;
  mode: string | null;
  selectedHostId: string | null;
  language: string | null;
  theme: string | null;
  bypassRu: boolean | null;
  customDirectDomains: string[] | null;
  excludedApps: string[] | null;
  developerMode: boolean | null;
  autostart: boolean | null;
  killSwitch: boolean | null;
  dnsLeakProtection: boolean | null;
  splitTunnelingMode: string | null;
  tunStack: string | null;
}

export interface HwidSnapshot {
  active: boolean;
  deviceLimit: number;
  devicesUsed: number;
  lastError: string | null;
}

export interface BsTrafficSnapshot {
  usedBytes: number;
  remainingBytes: number;
  limitBytes: number;
}

export interface SubscriptionSnapshot {
  profileTitle: string;
  userStatus: string;
  username: string;
  userDescription: string;
  usedTrafficBytes: number;
  trafficLimitBytes: number;
  bsTraffic: BsTrafficSnapshot | null;
  lifetimeTrafficBytes: number;
  expireAt: string;
  daysLeft: number;
  updateIntervalHours: number;
  supportUrl: string;
  hwid: HwidSnapshot;
  lastUpdatedAt: string;
  announce: string | null;
}

export interface HostSnapshot {
  id: string;
  name: string;
  countryCode: string;
  cityLabel: string;
  protocol: string;
  kind: string;
  group: string;
  latencyMs: number | null;
  online: boolean;
  disabled: boolean;
  selected: boolean;
  description: string | null;
  rawConfig: string | null;
}

export interface SubscriptionFetchResult {
  subscription: SubscriptionSnapshot;
  hosts: HostSnapshot[];
  response: unknown;
}

export interface PreparedCoreConfig {
  core: string;
  mode: string;
  hostId: string;
  hostName: string;
  configPath: string;
}

export interface CoreRuntimeStatus {
  core: string;
  mode: string;
  hostId: string | null;
  running: boolean;
  pid: number | null;
  message: string;
  logPath: string | null;
  systemProxyEnabled: boolean;
  proxyEndpoint: string | null;
}

export interface CoreStatus {
  name: string;
  available: boolean;
  running: boolean;
  version: string | null;
}

export interface AppStatus {
  version: string;
  mode: string;
  connectionState: string;
  selectedHostId: string | null;
  core: { tun: CoreStatus; proxy: CoreStatus };
}

export type ConnectionMode = 'proxy' | 'tun';
