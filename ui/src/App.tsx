import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

import type { Api } from './api';
import { AccountCard } from './components/AccountCard';
import { ConnectPanel, type Busy } from './components/ConnectPanel';
import { HostList } from './components/HostList';
import { TitleBar } from './components/TitleBar';
import { languageOf, textsFor } from './i18n';
import { DEFAULT_SETTINGS, isConnectable, modeOf, pickHost } from './settings';
import type {
  AppSettings,
  AppStatus,
  ConnectionMode,
  CoreRuntimeStatus,
  SubscriptionFetchResult,
} from './types';

const POLL_MS = 2000;

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export function App({ api }: { api: Api }) {
  const [settings, setSettings] = useState<AppSettings>(DEFAULT_SETTINGS);
  // A record that could not be read is never written back over the file.
  const [settingsReadable, setSettingsReadable] = useState(false);
  const [link, setLink] = useState('');
  const [loading, setLoading] = useState(false);
  const [subscription, setSubscription] = useState<SubscriptionFetchResult | null>(null);
  const [hostId, setHostId] = useState<string | null>(null);
  const [status, setStatus] = useState<AppStatus | null>(null);
  const [runtime, setRuntime] = useState<CoreRuntimeStatus | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);

  const language = languageOf(settings.language);
  const texts = textsFor(language);
  const mode = modeOf(settings.mode);
  const connected = status?.connectionState === 'connected';
  const hosts = subscription?.hosts ?? [];
  const host = hosts.find((h) => h.id === hostId) ?? null;

  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  const refreshStatus = useCallback(async () => {
    try {
      const app = await api.getAppStatus();
      setStatus(app);
      setRuntime(app.connectionState === 'connected' ? await api.getCoreRuntimeStatus() : null);
    } catch (err) {
      setError(messageOf(err));
    }
  }, [api]);

  const save = useCallback(
    async (change: Partial<AppSettings>) => {
      const next = { ...settings, ...change };
      setSettings(next);
      if (!settingsReadable) return;
      try {
        setSettings(await api.saveSettings(next));
      } catch (err) {
        setError(messageOf(err));
      }
    },
    [api, settings, settingsReadable],
  );

  const loadSubscription = useCallback(
    async (url: string, wanted: ConnectionMode, rememberedHost: string | null) => {
      if (!url.trim()) return;
      setLoading(true);
      setError(null);
      try {
        const result = await api.fetchSubscription(url, wanted);
        setSubscription(result);
        setHostId(pickHost(result.hosts, rememberedHost));
        // The fetch stored the link and the mode; read them back rather than
        // overwrite them with an older copy on the next save.
        try {
          setSettings(await api.getSettings());
          setSettingsReadable(true);
        } catch {
          // Keep the copy in hand; the fetch itself succeeded.
        }
      } catch (err) {
        setError(messageOf(err));
      } finally {
        setLoading(false);
      }
    },
    [api],
  );

  // Start-up: show the window, read the settings, load the remembered link.
  useEffect(() => {
    api.showWindow().catch((err) => setError(messageOf(err)));
    (async () => {
      let loaded = DEFAULT_SETTINGS;
      try {
        loaded = await api.getSettings();
        setSettings(loaded);
        setSettingsReadable(true);
      } catch (err) {
        setError(messageOf(err));
      }
      const remembered = loaded.subscriptionUrl ?? '';
      setLink(remembered);
      await refreshStatus();
      if (remembered) {
        await loadSubscription(remembered, modeOf(loaded.mode), loaded.selectedHostId);
      }
    })();
  }, []);

  const connect = useCallback(async () => {
    if (!host || !isConnectable(host)) {
      setError(texts.chooseHost);
      return;
    }
    setBusy('connect');
    setError(null);
    try {
      await api.prepareCoreConfig(mode, host);
      setRuntime(await api.startCore(mode, host.id));
    } catch (err) {
      setError(messageOf(err));
    } finally {
      setBusy(null);
      await refreshStatus();
    }
  }, [api, host, mode, texts, refreshStatus]);

  const disconnect = useCallback(async () => {
    setBusy('disconnect');
    setError(null);
    try {
      setStatus(await api.disconnect());
      setRuntime(null);
    } catch (err) {
      setError(messageOf(err));
    } finally {
      setBusy(null);
    }
  }, [api]);

  // The tray's toggle asks the page; the newest handlers answer it.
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

  const shownHostId = connected && status?.selectedHostId ? status.selectedHostId : hostId;
  const coreMissing = status !== null && !status.core.proxy.available && !connected;
  const statusLine = connected
    ? runtime?.message || texts.connected
    : coreMissing
      ? `${texts.disconnected} · ${texts.noCore}`
      : texts.disconnected;

  return (
    <div class="app">
      <TitleBar
        texts={texts}
        languageLabel={language === 'ru' ? 'EN' : 'RU'}
        onLanguage={() => void save({ language: language === 'ru' ? 'en' : 'ru' })}
        onHide={() => api.minimizeWindow().catch((err) => setError(messageOf(err)))}
        onClose={() => api.closeWindow().catch((err) => setError(messageOf(err)))}
      />
      <main class="content">
        <form
          class="link-row"
          onSubmit={(event) => {
            event.preventDefault();
            void loadSubscription(link, mode, hostId ?? settings.selectedHostId);
          }}
        >
          <input
            class="link-input"
            type="url"
            inputMode="url"
            spellcheck={false}
            autocomplete="off"
            aria-label={texts.subscriptionLink}
            placeholder={texts.linkPlaceholder}
            value={link}
            onInput={(event) => setLink((event.target as HTMLInputElement).value)}
          />
          <button type="submit" class="load" disabled={loading || !link.trim()}>
            {loading ? texts.loading : texts.load}
          </button>
        </form>

        {error && (
          <p class="error" role="alert">
            {error}
          </p>
        )}

        {!subscription && !loading && <p class="hint">{texts.start}</p>}

        {subscription && (
          <AccountCard
            account={subscription.subscription}
            language={language}
            texts={texts}
            onSupport={() =>
              api.openUrl(subscription.subscription.supportUrl).catch((err) => setError(messageOf(err)))
            }
          />
        )}

        {subscription && (
          <section class="card host-card">
            <h3 class="section-title">{texts.hosts}</h3>
            <HostList
              hosts={hosts}
              selectedId={shownHostId}
              locked={connected || busy !== null}
              language={language}
              texts={texts}
              onPick={(id) => {
                setHostId(id);
                void save({ selectedHostId: id });
              }}
            />
          </section>
        )}
      </main>
      <ConnectPanel
        texts={texts}
        mode={connected && status ? modeOf(status.mode) : mode}
        connected={connected}
        busy={busy}
        canConnect={host !== null && isConnectable(host)}
        statusLine={statusLine}
        onMode={(next) => void save({ mode: next })}
        onConnect={() => void connect()}
        onDisconnect={() => void disconnect()}
      />
    </div>
  );
}
