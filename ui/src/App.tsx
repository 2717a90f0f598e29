// The page: a title bar, four screens and the bar that switches them.
//
// Selectors the end-to-end walk relies on (keep them stable):
//   title bar       header.titlebar button.tb-close
//   tabs            nav.tabbar button[data-tab="home|account|diagnostics|settings"]
//   screen roots    [data-screen="home|account|diagnostics|settings"]
//   Home            input.link-input, form.link-row button.load, ul.hosts button.host
//                   (.host-name inside), .modes button[role=radio] (PROXY first),
//                   section.connect button.power, section.connect p.status,
//                   latency badges [data-latency-for="<host id>"]
//   Settings        [data-field="<AppSettings field>"] on each checkbox, select and
//                   radio group; rows [data-list="excludedApps"] li and
//                   [data-list="customDirectDomains"] li; input[data-field="newDomain"]
//   buttons         [data-action=...]: test-latency, restart-admin, connect-anyway,
//                   add-app-pick, add-app-running, pick-running, remove-app, add-domain,
//                   remove-domain, repair-proxy, cleanup-orphans, check-ip, check-route,
//                   export-report, run-probe, tg-sign-in, tg-cancel, tg-open-bot,
//                   update-check, update-install
//   sections        [data-section="account-card|update|proxy-health|connections|log|
//                   tg-profile|planned-config|security-probe"]
//   messages        the error or notice line of a screen is its [role=alert]
// Only one screen is in the document at a time.

import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';

import type { Api } from './api';
import { TabBar, type Tab } from './components/TabBar';
import { TitleBar } from './components/TitleBar';
import { languageOf, textsFor } from './i18n';
import { eachLimited, markMeasuring, measurable, mergeResults, settleFailed, type LatencyMap } from './latency';
import { AccountScreen } from './screens/AccountScreen';
import { DiagnosticsScreen } from './screens/DiagnosticsScreen';
import { HomeScreen } from './screens/HomeScreen';
import { SettingsScreen } from './screens/SettingsScreen';
import { DEFAULT_SETTINGS, isConnectable, modeOf, pickHost } from './settings';
import { createSettingsKeeper, type KeeperView } from './settings_keeper';
import { abortableSleep, runSignIn, type SignInState } from './signin';
import { statusLine, type Busy } from './status_line';
import { resolveTheme } from './theme';
import type {
  AppSettings,
  AppStatus,
  ConnectionMode,
  CoreLaunchPlan,
  CoreRuntimeStatus,
  SubscriptionFetchResult,
  TelegramProfile,
} from './types';
import { checkForUpdate, installUpdate, UPDATE_IDLE, type UpdateState } from './update';

const POLL_MS = 2000;
// Each host is its own call, so badges fill in as answers come.
const LATENCY_LANES = 6;

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

function useSystemDark(): boolean {
  // One query for the page's life: the status line re-renders every second.
  const query = useMemo(
    () => (typeof matchMedia === 'function' ? matchMedia('(prefers-color-scheme: dark)') : null),
    [],
  );
  const [dark, setDark] = useState(query?.matches ?? true);
  useEffect(() => {
    if (!query) return;
    const follow = () => setDark(query.matches);
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, [query]);
  return dark;
}

export function App({ api }: { api: Api }) {
  const [tab, setTab] = useState<Tab>('home');
  const [view, setView] = useState<KeeperView>({ shown: DEFAULT_SETTINGS, error: null });
  // A record that could not be read is never written back over the file.
  const [settingsReadable, setSettingsReadable] = useState(false);
  const readableRef = useRef(false);
  const keeper = useMemo(
    () =>
      createSettingsKeeper(
        DEFAULT_SETTINGS,
        (record) => (readableRef.current ? api.saveSettings(record) : Promise.resolve(record)),
        setView,
      ),
    [api],
  );
  const settings = view.shown;

  const [link, setLink] = useState('');
  const [loadedUrl, setLoadedUrl] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [subscription, setSubscription] = useState<SubscriptionFetchResult | null>(null);
  const [hostId, setHostId] = useState<string | null>(null);
  const [status, setStatus] = useState<AppStatus | null>(null);
  const [runtime, setRuntime] = useState<CoreRuntimeStatus | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const [plan, setPlan] = useState<CoreLaunchPlan | null>(null);
  const [connectedSince, setConnectedSince] = useState<number | null>(null);
  const [now, setNow] = useState(Date.now());
  const [latency, setLatency] = useState<LatencyMap>({});
  const [measuring, setMeasuring] = useState(false);
  const [update, setUpdate] = useState<UpdateState>(UPDATE_IDLE);
  const [signIn, setSignIn] = useState<SignInState>({ kind: 'idle' });
  const [profile, setProfile] = useState<TelegramProfile | null>(null);
  const signInAbort = useRef<AbortController | null>(null);

  const language = languageOf(settings.language);
  const texts = textsFor(language);
  const mode = modeOf(settings.mode);
  const connected = status?.connectionState === 'connected';
  const hosts = subscription?.hosts ?? [];
  const host = hosts.find((h) => h.id === hostId) ?? null;
  const systemDark = useSystemDark();
  const theme = resolveTheme(settings.theme, systemDark);

  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  useEffect(() => {
    document.documentElement.dataset.theme = theme;
    document.documentElement.style.colorScheme = theme;
  }, [theme]);

  const refreshStatus = useCallback(async () => {
    try {
      const app = await api.getAppStatus();
      setStatus(app);
      const isOn = app.connectionState === 'connected';
      setConnectedSince((since) => (isOn ? (since ?? Date.now()) : null));
      setRuntime(isOn ? await api.getCoreRuntimeStatus() : null);
    } catch (err) {
      setError(messageOf(err));
    }
  }, [api]);

  const change = useCallback((update: Partial<AppSettings>) => void keeper.change(update), [keeper]);

  const readSettings = useCallback(async () => {
    const record = await api.getSettings();
    readableRef.current = true;
    setSettingsReadable(true);
    keeper.reset(record);
    return record;
  }, [api, keeper]);

  const loadSubscription = useCallback(
    async (url: string, wanted: ConnectionMode, rememberedHost: string | null) => {
      if (!url.trim()) return;
      setLoading(true);
      setError(null);
      try {
        const result = await api.fetchSubscription(url, wanted);
        setSubscription(result);
        setLoadedUrl(url);
        setLink(url);
        setLatency({});
        setHostId(pickHost(result.hosts, rememberedHost));
        // The fetch stored the link and the mode; read them back rather than
        // overwrite them with an older copy on the next save.
        try {
          await readSettings();
        } catch {
          // Keep the copy in hand; the fetch itself succeeded.
        }
      } catch (err) {
        setError(messageOf(err));
      } finally {
        setLoading(false);
      }
    },
    [api, readSettings],
  );

  const runUpdateCheck = useCallback(
    (from: UpdateState) => void checkForUpdate(from, api.checkForUpdate, setUpdate),
    [api],
  );

  // Start-up: show the window, read the settings, load the remembered link,
  // and look for an update once.
  useEffect(() => {
    api.showWindow().catch((err) => setError(messageOf(err)));
    (async () => {
      let loaded = DEFAULT_SETTINGS;
      try {
        loaded = await readSettings();
      } catch (err) {
        setError(messageOf(err));
      }
      const remembered = loaded.subscriptionUrl ?? '';
      setLink(remembered);
      await refreshStatus();
      if (remembered) await loadSubscription(remembered, modeOf(loaded.mode), loaded.selectedHostId);
    })();
    runUpdateCheck(UPDATE_IDLE);
    return () => signInAbort.current?.abort();
  }, []);

  const connect = useCallback(
    async (checkPlan = true) => {
      if (!host || !isConnectable(host)) {
        setError(texts.chooseHost);
        return;
      }
      setBusy('connect');
      setError(null);
      setFailed(false);
      setPlan(null);
      try {
        await api.prepareCoreConfig(mode, host);
        if (mode === 'tun' && checkPlan) {
          const launch = await api.getCoreLaunchPlan(mode);
          if (launch.requiresElevation && !launch.elevationGranted) {
            // Not started: the person chooses to restart elevated or to try anyway.
            setPlan(launch);
            return;
          }
          if (launch.warnings.length > 0) setPlan(launch);
        }
        setRuntime(await api.startCore(mode, host.id));
        setConnectedSince(Date.now());
      } catch (err) {
        setError(messageOf(err));
        setFailed(true);
      } finally {
        setBusy(null);
        await refreshStatus();
      }
    },
    [api, host, mode, texts, refreshStatus],
  );

  const disconnect = useCallback(async () => {
    setBusy('disconnect');
    setError(null);
    setFailed(false);
    setPlan(null);
    try {
      setStatus(await api.disconnect());
      setRuntime(null);
      setConnectedSince(null);
    } catch (err) {
      setError(messageOf(err));
      setFailed(true);
    } finally {
      setBusy(null);
    }
  }, [api]);

  const restartAdmin = useCallback(async () => {
    try {
      await api.restartAsAdmin();
    } catch (err) {
      setError(messageOf(err));
    }
  }, [api]);

  // The tray's toggle asks the page; the newest handlers answer it, exactly
  // as the power button would.
  const toggle = useRef<() => void>(() => {});
  toggle.current = () => {
    if (busy) return;
    if (connected) void disconnect();
    else void connect();
  };

  useEffect(
    () =>
      api.listen((event) => {
        if (event.event === 'tray-connect-toggle') toggle.current();
        else void refreshStatus();
      }),
    [api, refreshStatus],
  );

  // Status every 2 s while the window is visible, and at once when it shows.
  useEffect(() => {
    let timer: ReturnType<typeof setInterval> | undefined;
    let inFlight = false;
    const tick = async () => {
      if (inFlight) return;
      inFlight = true;
      await refreshStatus();
      inFlight = false;
    };
    const follow = () => {
      if (timer !== undefined) clearInterval(timer);
      timer = undefined;
      if (document.visibilityState === 'visible') {
        void tick();
        timer = setInterval(tick, POLL_MS);
      }
    };
    follow();
    document.addEventListener('visibilitychange', follow);
    return () => {
      document.removeEventListener('visibilitychange', follow);
      if (timer !== undefined) clearInterval(timer);
    };
  }, [refreshStatus]);

  // The connected time in the status line ticks while connected.
  useEffect(() => {
    if (!connected) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [connected]);

  const testLatency = useCallback(async () => {
    const targets = measurable(hosts);
    const connectedId = connected ? (status?.selectedHostId ?? null) : null;
    const ids = targets.map((h) => h.id);
    if (connectedId && !ids.includes(connectedId)) ids.push(connectedId);
    setMeasuring(true);
    setLatency((map) => markMeasuring(map, ids));
    const batch = eachLimited(
      targets.filter((h) => h.id !== connectedId),
      LATENCY_LANES,
      (h) => api.checkHostsLatency(mode, [h]),
      (h, outcome) =>
        setLatency((map) =>
          outcome.ok ? mergeResults(map, outcome.value) : settleFailed(map, [h.id], messageOf(outcome.error)),
        ),
    );
    // The host in use is measured from the configuration the core runs.
    const prepared = connectedId
      ? api.checkPreparedHostLatency(modeOf(status?.mode)).then(
          (result) =>
            setLatency((map) =>
              mergeResults(map, [{ hostId: connectedId, bestLatencyMs: result.bestLatencyMs, checkedCount: result.checkedCount, error: result.members.find((m) => m.error)?.error ?? null }]),
            ),
          (err) => setLatency((map) => settleFailed(map, [connectedId], messageOf(err))),
        )
      : Promise.resolve();
    await Promise.all([batch, prepared]);
    setLatency((map) => settleFailed(map, ids, texts.latencyTimeout));
    setMeasuring(false);
  }, [api, hosts, connected, status, mode, texts]);

  const startSignIn = useCallback(async () => {
    signInAbort.current?.abort();
    const controller = new AbortController();
    signInAbort.current = controller;
    const outcome = await runSignIn(
      {
        create: api.createTgAuthSession,
        poll: api.pollTgAuthStatus,
        profile: api.getTelegramProfile,
        openUrl: api.openUrl,
        sleep: abortableSleep,
        now: Date.now,
      },
      controller.signal,
      setSignIn,
    );
    if (outcome.kind === 'done') {
      if (outcome.profile) setProfile(outcome.profile);
      if (outcome.subscriptionUrl) {
        setLink(outcome.subscriptionUrl);
        await loadSubscription(outcome.subscriptionUrl, mode, hostId ?? settings.selectedHostId);
      }
    }
  }, [api, loadSubscription, mode, hostId, settings.selectedHostId]);

  const shownHostId = connected && status?.selectedHostId ? status.selectedHostId : hostId;
  const shownHost = hosts.find((h) => h.id === shownHostId) ?? null;
  const coreMissing = status !== null && !status.core.proxy.available && !connected;
  const line = statusLine(
    {
      busy,
      connected,
      hostName: shownHost?.name ?? null,
      mode: connected && status ? modeOf(status.mode) : mode,
      connectedSince,
      now,
      failed,
      coreMissing,
    },
    texts,
  );
  const openUrl = (url: string) => {
    if (url) api.openUrl(url).catch((err) => setError(messageOf(err)));
  };
  const install = () => void installUpdate(update, api.downloadAndInstallUpdate, setUpdate);

  let screen;
  if (tab === 'home') {
    screen = (
      <HomeScreen
        texts={texts}
        language={language}
        link={link}
        onLink={setLink}
        loadedUrl={loadedUrl}
        loading={loading}
        onLoad={() => void loadSubscription(link, mode, hostId ?? settings.selectedHostId)}
        subscription={subscription}
        error={error}
        plan={plan}
        onConnectAnyway={() => void connect(false)}
        onRestartAdmin={() => void restartAdmin()}
        onDismissPlan={() => setPlan(null)}
        shownHostId={shownHostId}
        onPick={(id) => {
          setHostId(id);
          change({ selectedHostId: id });
        }}
        latency={latency}
        measuring={measuring}
        onTestLatency={() => void testLatency()}
        mode={connected && status ? modeOf(status.mode) : mode}
        connected={connected}
        busy={busy}
        canConnect={host !== null && isConnectable(host)}
        statusLine={line}
        onMode={(next) => change({ mode: next })}
        onConnect={() => void connect()}
        onDisconnect={() => void disconnect()}
        onSupport={() => openUrl(subscription?.subscription.supportUrl ?? '')}
        update={update.offer}
        updateBusy={update.kind === 'installing'}
        onInstallUpdate={install}
      />
    );
  } else if (tab === 'settings') {
    screen = (
      <SettingsScreen
        api={api}
        texts={texts}
        settings={settings}
        error={view.error}
        readable={settingsReadable}
        onChange={change}
      />
    );
  } else if (tab === 'diagnostics') {
    screen = (
      <DiagnosticsScreen
        api={api}
        texts={texts}
        language={language}
        status={status}
        runtime={runtime}
        mode={mode}
        developerMode={settings.developerMode === true}
        update={{
          texts,
          state: update,
          currentVersion: status?.version ?? null,
          onCheck: () => runUpdateCheck(update),
          onInstall: install,
        }}
      />
    );
  } else {
    screen = (
      <AccountScreen
        texts={texts}
        language={language}
        signIn={signIn}
        profile={profile}
        account={subscription?.subscription ?? null}
        onSignIn={() => void startSignIn()}
        onCancel={() => signInAbort.current?.abort()}
        onOpen={openUrl}
      />
    );
  }

  return (
    <div class="app">
      <TitleBar
        texts={texts}
        languageLabel={language === 'ru' ? 'EN' : 'RU'}
        onLanguage={() => change({ language: language === 'ru' ? 'en' : 'ru' })}
        onHide={() => api.minimizeWindow().catch((err) => setError(messageOf(err)))}
        onClose={() => api.closeWindow().catch((err) => setError(messageOf(err)))}
      />
      <main class="content">{screen}</main>
      <TabBar tab={tab} texts={texts} onTab={setTab} />
    </div>
  );
}
