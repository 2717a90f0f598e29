import { useState } from 'preact/hooks';

import { AccountCard } from '../components/AccountCard';
import { ConnectPanel, type ConnectPanelProps } from '../components/ConnectPanel';
import { HostList } from '../components/HostList';
import { fill, type Language, type Texts } from '../i18n';
import type { LatencyMap } from '../latency';
import { errorAdvice } from '../status_line';
import type { CoreLaunchPlan, SubscriptionFetchResult, UpdateCheck } from '../types';

// The connect panel's props pass through unchanged.
export interface HomeProps extends Omit<ConnectPanelProps, 'texts'> {
  texts: Texts;
  language: Language;
  link: string;
  onLink: (value: string) => void;
  loadedUrl: string | null;
  loading: boolean;
  onLoad: () => void;
  subscription: SubscriptionFetchResult | null;
  error: string | null;
  plan: CoreLaunchPlan | null;
  onConnectAnyway: () => void;
  onRestartAdmin: () => void;
  onDismissPlan: () => void;
  shownHostId: string | null;
  onPick: (id: string) => void;
  latency: LatencyMap;
  measuring: boolean;
  onTestLatency: () => void;
  onSupport: () => void;
  update: UpdateCheck | null;
  updateBusy: boolean;
  onInstallUpdate: () => void;
}

export function HomeScreen(p: HomeProps) {
  const { texts } = p;
  const [editing, setEditing] = useState(false);
  const masked = p.subscription?.response?.maskedUrl;
  // The token in the link must not show in a shared screen: the loaded link
  // reads masked until the field is being edited.
  const showMasked = !editing && !!masked && p.loadedUrl !== null && p.link === p.loadedUrl;
  const needsAdmin = p.plan !== null && p.plan.requiresElevation && !p.plan.elevationGranted;
  const adminAdvice = needsAdmin || (p.error !== null && errorAdvice(p.error) === 'admin');

  return (
    <div class="screen home" data-screen="home">
      <form
        class="link-row"
        onSubmit={(event) => {
          event.preventDefault();
          p.onLoad();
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
          value={showMasked ? masked : p.link}
          readOnly={showMasked}
          onFocus={() => setEditing(true)}
          onBlur={() => setEditing(false)}
          onInput={(event) => p.onLink((event.target as HTMLInputElement).value)}
        />
        <button type="submit" class="load" disabled={p.loading || !p.link.trim()} aria-busy={p.loading}>
          {p.loading ? texts.loading : texts.load}
        </button>
      </form>

      {p.update && (
        <div class="banner" data-section="update">
          <span>{fill(texts.updateOffer, { version: p.update.version })}</span>
          <button type="button" class="small" data-action="update-install" disabled={p.updateBusy} aria-busy={p.updateBusy} onClick={p.onInstallUpdate}>
            {p.updateBusy ? texts.updateInstalling : texts.updateInstall}
          </button>
        </div>
      )}

      {p.error && (
        <div class="error" role="alert">
          <p>{p.error}</p>
          {adminAdvice && <p class="advice">{texts.adminAdvice}</p>}
          {adminAdvice && !needsAdmin && (
            <button type="button" class="small" data-action="restart-admin" onClick={p.onRestartAdmin}>
              {texts.restartAdmin}
            </button>
          )}
        </div>
      )}

      {p.plan && (
        <div class="notice" role={p.error ? undefined : 'alert'}>
          <p class="notice-title">{texts.planWarnings}</p>
          <ul class="warnings">
            {p.plan.warnings.map((warning, i) => (
              <li key={i}>{warning}</li>
            ))}
          </ul>
          {needsAdmin && (
            <>
              <p class="advice">{texts.adminAdvice}</p>
              <div class="row-buttons">
                <button type="button" class="small primary" data-action="restart-admin" onClick={p.onRestartAdmin}>
                  {texts.restartAdmin}
                </button>
                <button type="button" class="small" data-action="connect-anyway" onClick={p.onConnectAnyway}>
                  {texts.connectAnyway}
                </button>
              </div>
            </>
          )}
          {!needsAdmin && (
            <button type="button" class="small" data-action="dismiss-plan" onClick={p.onDismissPlan}>
              {texts.dismiss}
            </button>
          )}
        </div>
      )}

      {!p.subscription && !p.loading && <p class="hint">{texts.start}</p>}
      {!p.subscription && p.loading && <p class="hint" aria-busy="true">{texts.loading}</p>}

      {p.subscription && (
        <AccountCard account={p.subscription.subscription} language={p.language} texts={texts} onSupport={p.onSupport} compact />
      )}

      {p.subscription && (
        <section class="card host-card">
          <div class="section-head">
            <h3 class="section-title">{texts.hosts}</h3>
            <button
              type="button"
              class="link-button"
              data-action="test-latency"
              disabled={p.measuring || p.subscription.hosts.length === 0}
              aria-busy={p.measuring}
              onClick={p.onTestLatency}
            >
              {p.measuring ? texts.testingLatency : texts.testLatency}
            </button>
          </div>
          <HostList
            hosts={p.subscription.hosts}
            selectedId={p.shownHostId}
            locked={p.connected || p.busy !== null}
            latency={p.latency}
            language={p.language}
            texts={texts}
            onPick={p.onPick}
          />
        </section>
      )}

      <ConnectPanel
        texts={texts}
        mode={p.mode}
        connected={p.connected}
        busy={p.busy}
        canConnect={p.canConnect}
        statusLine={p.statusLine}
        onMode={p.onMode}
        onConnect={p.onConnect}
        onDisconnect={p.onDisconnect}
      />
    </div>
  );
}
