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
  response: SubscriptionResponseSummary;
}

export interface SubscriptionResponseSummary {
  status: number;
  contentType: string | null;
  bodyBytes: number;
  profileTitleHeader: string | null;
  userinfoHeader: string | null;
  hwidHeaders: unknown;
  maskedUrl: string;
  requestedFormat: string;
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

export interface CoreLaunchPlan {
  core: string;
  mode: string;
  binaryPath: string | null;
  configPath: string;
  args: string[];
  configExists: boolean;
  canStart: boolean;
  requiresElevation: boolean;
  elevationGranted: boolean;
  networkEffect: boolean;
  warnings: string[];
}

export interface PlannedInbound {
  tag: string;
  protocol: string;
  listen: string;
  portStrategy: string;
  requiresAuth: boolean;
  udpEnabled: boolean;
  allowLan: boolean;
}

export interface PlannedCoreConfig {
  mode: string;
  core: string;
  localInbounds: PlannedInbound[];
  controllerApiEnabled: boolean;
  controllerRequiresSecret: boolean;
  notes: string[];
}

export interface SecurityProbeResult {
  name: string;
  status: string; // "passed", "failed" or "warning"
  message: string;
}

export interface ProxyHealthStatus {
  state: string;
  runtimeRunning: boolean;
  systemProxyEnabled: boolean;
  systemProxyMatchesSorvanelle: boolean;
  proxyEndpoint: string | null;
  listenerReady: boolean;
  staleProxyDetected: boolean;
  managedBackupAvailable: boolean;
  orphanCorePids: number[];
  repaired: boolean;
  message: string;
}

export interface OrphanCleanupResult {
  killedPids: number[];
  failed: string[];
  health: ProxyHealthStatus;
}

export interface RuntimeLogSnapshot {
  path: string;
  exists: boolean;
  lines: string[];
}

export interface ExternalIpCheck {
  mode: string;
  route: string;
  endpoint: string;
  proxyEndpoint: string;
  success: boolean;
  ip: string | null;
  error: string | null;
}

export interface BatchHostLatencyResult {
  hostId: string;
  bestLatencyMs: number | null;
  checkedCount: number;
  error: string | null;
}

export interface PhysicalLatencyResult {
  tag: string;
  server: string;
  port: number;
  latencyMs: number | null;
  error: string | null;
}

export interface HostLatencyResult {
  routeFinal: string;
  bestLatencyMs: number | null;
  checkedCount: number;
  members: PhysicalLatencyResult[];
}

export interface SessionCreateResponse {
  token: string;
  bot_link: string;
}

export interface SessionStatusResponse {
  status: string;
  short_uuid: string | null;
  subscription_url: string | null;
  telegram_id: number | null;
  username: string | null;
}

export interface TelegramProfile {
  displayName: string;
  username: string | null;
  telegramId: number | null;
  avatarUrl: string | null;
  isActive: boolean | null;
  planType: string | null;
}

// What the shell's updater answers to a check that found a newer release;
// a check that found none answers null.
export interface UpdateCheck {
  version: string;
  currentVersion: string;
  notes: string | null;
  pubDate: string | null;
}

// The core controller's answer, passed on unchanged: read defensively.
export interface CoreConnections {
  downloadTotal?: number;
  uploadTotal?: number;
  connections?: CoreConnection[] | null;
}

export interface CoreConnection {
  id?: string;
  metadata?: Record<string, unknown>;
  upload?: number;
  download?: number;
  start?: string;
  chains?: unknown[];
  rule?: string;
  rulePayload?: string;
}
