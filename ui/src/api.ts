// The commands and shell operations this page uses, with their argument keys.
// Window operations are only those granted to the page: "hide",
// "start_dragging" and "set_focus" are refused by the shell, so the title bar
// minimizes instead of hiding. The updater is driven through its four granted
// operations only.

import { bridge, type Bridge } from './bridge';
import type {
  AppSettings,
  AppStatus,
  BatchHostLatencyResult,
  ConnectionMode,
  CoreConnections,
  CoreLaunchPlan,
  CoreRuntimeStatus,
  ExternalIpCheck,
  HostLatencyResult,
  HostSnapshot,
  OrphanCleanupResult,
  PlannedCoreConfig,
  PreparedCoreConfig,
  ProxyHealthStatus,
  RuntimeLogSnapshot,
  SecurityProbeResult,
  SessionCreateResponse,
  SessionStatusResponse,
  SubscriptionFetchResult,
  TelegramProfile,
  UpdateCheck,
} from './types';

const MAIN_WINDOW = { label: 'main' };

export function createApi(channel: Bridge) {
  const { invoke } = channel;
  return {
    getAppStatus: () => invoke<AppStatus>('get_app_status'),
    fetchSubscription: (url: string, mode: ConnectionMode) =>
      invoke<SubscriptionFetchResult>('fetch_subscription', { request: { url, mode } }),
    disconnect: () => invoke<AppStatus>('disconnect'),
    runSecurityProbe: () => invoke<SecurityProbeResult[]>('run_security_probe'),
    getPlannedCoreConfig: (mode: ConnectionMode) =>
      invoke<PlannedCoreConfig>('get_planned_core_config', { mode }),
    prepareCoreConfig: (mode: ConnectionMode, host: HostSnapshot) =>
      invoke<PreparedCoreConfig>('prepare_core_config', {
        request: { mode, hostId: host.id, hostName: host.name, rawConfig: host.rawConfig ?? '' },
      }),
    getCoreLaunchPlan: (mode: ConnectionMode) => invoke<CoreLaunchPlan>('get_core_launch_plan', { mode }),
    startCore: (mode: ConnectionMode, hostId: string) =>
      invoke<CoreRuntimeStatus>('start_core', { request: { mode, hostId } }),
    restartAsAdmin: () => invoke<null>('restart_as_admin'),
    restartApp: () => invoke<null>('restart_app'),
    stopCore: () => invoke<CoreRuntimeStatus>('stop_core'),
    getCoreRuntimeStatus: () => invoke<CoreRuntimeStatus>('get_core_runtime_status'),
    getProxyHealth: () => invoke<ProxyHealthStatus>('get_proxy_health'),
    repairStaleProxy: () => invoke<ProxyHealthStatus>('repair_stale_proxy'),
    getRuntimeLog: () => invoke<RuntimeLogSnapshot>('get_runtime_log'),
    checkExternalIpViaProxy: () => invoke<ExternalIpCheck>('check_external_ip_via_proxy'),
    checkExternalRoute: () => invoke<ExternalIpCheck>('check_external_route'),
    cleanupOrphanCore: () => invoke<OrphanCleanupResult>('cleanup_orphan_core'),
    checkPreparedHostLatency: (mode: ConnectionMode) =>
      invoke<HostLatencyResult>('check_prepared_host_latency', { request: { mode } }),
    checkHostsLatency: (mode: ConnectionMode, hosts: HostSnapshot[]) =>
      invoke<BatchHostLatencyResult[]>('check_hosts_latency', {
        request: { mode, hosts: hosts.map((h) => ({ hostId: h.id, rawConfig: h.rawConfig ?? '' })) },
      }),
    getSettings: () => invoke<AppSettings>('get_settings'),
    saveSettings: (settings: AppSettings) => invoke<AppSettings>('save_settings', { settings }),
    createTgAuthSession: () => invoke<SessionCreateResponse>('create_tg_auth_session'),
    pollTgAuthStatus: (token: string) => invoke<SessionStatusResponse>('poll_tg_auth_status', { token }),
    getTelegramProfile: (shortUuid: string) =>
      invoke<TelegramProfile>('get_telegram_profile', { shortUuid }),
    openUrl: (url: string) => invoke<null>('open_url', { url }),
    pickExeFile: () => invoke<string | null>('pick_exe_file'),
    getRunningProcesses: () => invoke<string[]>('get_running_processes'),
    isAutostartLaunch: () => invoke<boolean>('is_autostart_launch'),
    getNetworkConnections: () => invoke<CoreConnections>('get_network_connections'),
    exportDiagnostics: (now: string) => invoke<string | null>('export_diagnostics', { now }),

    checkForUpdate: () => invoke<UpdateCheck | null>('plugin:updater|check'),
    downloadAndInstallUpdate: () => invoke<null>('plugin:updater|download_and_install'),

    showWindow: () => invoke<null>('plugin:window|show', MAIN_WINDOW),
    minimizeWindow: () => invoke<null>('plugin:window|minimize', MAIN_WINDOW),
    closeWindow: () => invoke<null>('plugin:window|close', MAIN_WINDOW),
    listen: channel.listen,
  };
}

export type Api = ReturnType<typeof createApi>;

export const api: Api = createApi(bridge);
