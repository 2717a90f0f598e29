// The commands and shell operations this page uses, with their argument keys.
// Window operations are only those granted to the page: "hide",
// "start_dragging" and "set_focus" are refused by the shell, so the title bar
// minimizes instead of hiding.

import { bridge, type Bridge } from './bridge';
import type {
  AppSettings,
  AppStatus,
  ConnectionMode,
  CoreRuntimeStatus,
  HostSnapshot,
  PreparedCoreConfig,
  SubscriptionFetchResult,
} from './types';

const MAIN_WINDOW = { label: 'main' };

export function createApi(channel: Bridge) {
  const { invoke } = channel;
  return {
    getSettings: () => invoke<AppSettings>('get_settings'),
    saveSettings: (settings: AppSettings) => invoke<AppSettings>('save_settings', { settings }),
    fetchSubscription: (url: string, mode: ConnectionMode) =>
      invoke<SubscriptionFetchResult>('fetch_subscription', { request: { url, mode } }),
    prepareCoreConfig: (mode: ConnectionMode, host: HostSnapshot) =>
      invoke<PreparedCoreConfig>('prepare_core_config', {
        request: { mode, hostId: host.id, hostName: host.name, rawConfig: host.rawConfig ?? '' },
      }),
    startCore: (mode: ConnectionMode, hostId: string) =>
      invoke<CoreRuntimeStatus>('start_core', { request: { mode, hostId } }),
    getCoreRuntimeStatus: () => invoke<CoreRuntimeStatus>('get_core_runtime_status'),
    getAppStatus: () => invoke<AppStatus>('get_app_status'),
    disconnect: () => invoke<AppStatus>('disconnect'),
    openUrl: (url: string) => invoke<null>('open_url', { url }),
    showWindow: () => invoke<null>('plugin:window|show', MAIN_WINDOW),
    minimizeWindow: () => invoke<null>('plugin:window|minimize', MAIN_WINDOW),
    closeWindow: () => invoke<null>('plugin:window|close', MAIN_WINDOW),
    listen: channel.listen,
  };
}

export type Api = ReturnType<typeof createApi>;

export const api: Api = createApi(bridge);
