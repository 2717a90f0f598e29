import { useState } from 'preact/hooks';

import type { Api } from '../api';
import { fill, type Texts } from '../i18n';
import { addApp, addDomain, baseName, normalizeDomain, without } from '../lists';
import { modeOf } from '../settings';
import type { AppSettings } from '../types';

interface Props {
  api: Api;
  texts: Texts;
  settings: AppSettings;
  error: string | null;
  readable: boolean;
  onChange: (change: Partial<AppSettings>) => void;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

function Toggle(props: {
  field: keyof AppSettings;
  label: string;
  hint?: string;
  checked: boolean;
  onChange: (value: boolean) => void;
}) {
  const id = `f-${props.field}`;
  return (
    <div class="row">
      <label class="row-main" for={id}>
        <span class="row-label">{props.label}</span>
        {props.hint && <span class="row-hint" id={`${id}-hint`}>{props.hint}</span>}
      </label>
      <input
        id={id}
        type="checkbox"
        class="switch"
        data-field={props.field}
        checked={props.checked}
        aria-describedby={props.hint ? `${id}-hint` : undefined}
        onChange={(event) => props.onChange((event.target as HTMLInputElement).checked)}
      />
    </div>
  );
}

function Choice(props: {
  field: keyof AppSettings;
  label: string;
  value: string;
  options: [string, string][];
  onChange: (value: string) => void;
}) {
  const id = `f-${props.field}`;
  const known = props.options.some(([v]) => v === props.value);
  return (
    <div class="row">
      <label class="row-main" for={id}>
        <span class="row-label">{props.label}</span>
      </label>
      <select
        id={id}
        data-field={props.field}
        value={props.value}
        onChange={(event) => props.onChange((event.target as HTMLSelectElement).value)}
      >
        {/* A value set outside the page is shown as it is rather than replaced. */}
        {!known && <option value={props.value}>{props.value}</option>}
        {props.options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
    </div>
  );
}

export function SettingsScreen({ api, texts, settings, error, readable, onChange }: Props) {
  const [domain, setDomain] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const [running, setRunning] = useState<string[] | null>(null);
  const [runningBusy, setRunningBusy] = useState(false);
  const [filter, setFilter] = useState('');
  const [picking, setPicking] = useState(false);
  const apps = settings.excludedApps ?? [];
  const domains = settings.customDirectDomains ?? [];
  const mode = modeOf(settings.mode);

  const pickFile = async () => {
    setPicking(true);
    setNote(null);
    try {
      const path = await api.pickExeFile();
      if (path) onChange({ excludedApps: addApp(apps, path) });
    } catch (err) {
      setNote(messageOf(err));
    } finally {
      setPicking(false);
    }
  };

  const showRunning = async () => {
    if (running) {
      setRunning(null);
      return;
    }
    setRunningBusy(true);
    setNote(null);
    try {
      const names = await api.getRunningProcesses();
      setRunning([...new Set(names)].sort((a, b) => a.localeCompare(b)));
    } catch (err) {
      setNote(messageOf(err));
    } finally {
      setRunningBusy(false);
    }
  };

  const addTypedDomain = () => {
    const clean = normalizeDomain(domain);
    if (!clean) {
      setNote(fill(texts.badDomain, { text: domain.trim() }));
      return;
    }
    setNote(null);
    setDomain('');
    onChange({ customDirectDomains: addDomain(domains, clean) });
  };

  const shownRunning = (running ?? []).filter((name) => name.toLowerCase().includes(filter.trim().toLowerCase()));
  const alert = error ?? note ?? (readable ? null : texts.settingsUnreadable);

  return (
    <div class="screen settings" data-screen="settings">
      {alert && (
        <p class="error" role="alert">
          {alert}
        </p>
      )}

      <section class="group" aria-labelledby="g-connection">
        <h3 class="group-head" id="g-connection">{texts.groupConnection}</h3>
        <div class="row">
          <span class="row-main">
            <span class="row-label" id="l-mode">{texts.defaultMode}</span>
          </span>
          <div class="segmented" role="radiogroup" aria-labelledby="l-mode" data-field="mode">
            {(['proxy', 'tun'] as const).map((value) => (
              <button
                key={value}
                type="button"
                role="radio"
                aria-checked={mode === value}
                data-value={value}
                class={mode === value ? 'seg chosen' : 'seg'}
                onClick={() => onChange({ mode: value })}
              >
                {value === 'proxy' ? texts.modeProxy : texts.modeTun}
              </button>
            ))}
          </div>
        </div>
        <Choice
          field="tunStack"
          label={texts.tunStack}
          value={settings.tunStack ?? 'system'}
          options={[
            ['system', texts.tunStackSystem],
            ['gvisor', texts.tunStackGvisor],
            ['mixed', texts.tunStackMixed],
          ]}
          onChange={(tunStack) => onChange({ tunStack })}
        />
      </section>

      <section class="group" aria-labelledby="g-protection">
        <h3 class="group-head" id="g-protection">{texts.groupProtection}</h3>
        <Toggle
          field="killSwitch"
          label={texts.killSwitch}
          hint={texts.killSwitchHint}
          checked={settings.killSwitch === true}
          onChange={(killSwitch) => onChange({ killSwitch })}
        />
        <Toggle
          field="dnsLeakProtection"
          label={texts.dnsLeak}
          hint={texts.dnsLeakHint}
          checked={settings.dnsLeakProtection === true}
          onChange={(dnsLeakProtection) => onChange({ dnsLeakProtection })}
        />
      </section>

      <section class="group" aria-labelledby="g-split">
        <h3 class="group-head" id="g-split">{texts.groupSplit}</h3>
        <Choice
          field="splitTunnelingMode"
          label={texts.splitMode}
          value={settings.splitTunnelingMode ?? 'blacklist'}
          options={[
            ['blacklist', texts.splitBlacklist],
            ['whitelist', texts.splitWhitelist],
          ]}
          onChange={(splitTunnelingMode) => onChange({ splitTunnelingMode })}
        />
        <div class="row column">
          <span class="row-label" id="l-apps">{texts.apps}</span>
          {apps.length === 0 ? (
            <p class="empty">{texts.noApps}</p>
          ) : (
            <ul class="items" data-list="excludedApps" aria-labelledby="l-apps">
              {apps.map((app, i) => (
                <li key={app}>
                  <span class="item-text" title={app}>
                    <span class="item-name">{baseName(app)}</span>
                    {baseName(app) !== app && <span class="item-sub">{app}</span>}
                  </span>
                  <button
                    type="button"
                    class="icon-button"
                    data-action="remove-app"
                    aria-label={fill(texts.removeItem, { name: app })}
                    onClick={() => onChange({ excludedApps: without(apps, i) })}
                  >
                    ×
                  </button>
                </li>
              ))}
            </ul>
          )}
          <div class="row-buttons">
            <button type="button" class="small" data-action="add-app-pick" disabled={picking} aria-busy={picking} onClick={() => void pickFile()}>
              {texts.addAppPick}
            </button>
            <button
              type="button"
              class="small"
              data-action="add-app-running"
              aria-expanded={running !== null}
              disabled={runningBusy}
              aria-busy={runningBusy}
              onClick={() => void showRunning()}
            >
              {runningBusy ? texts.loading : texts.addAppRunning}
            </button>
          </div>
          {running && (
            <div class="running" data-section="running-apps">
              <input
                class="text-input"
                type="search"
                aria-label={texts.filter}
                placeholder={texts.filter}
                value={filter}
                onInput={(event) => setFilter((event.target as HTMLInputElement).value)}
              />
              {shownRunning.length === 0 ? (
                <p class="empty">{texts.noRunning}</p>
              ) : (
                <ul class="items picker" aria-label={texts.runningApps}>
                  {shownRunning.map((name) => (
                    <li key={name}>
                      <button
                        type="button"
                        class="pick"
                        data-action="pick-running"
                        aria-label={fill(texts.addItem, { name })}
                        onClick={() => onChange({ excludedApps: addApp(apps, name) })}
                      >
                        {name}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}
        </div>
        <div class="row column">
          <span class="row-label" id="l-domains">{texts.domains}</span>
          {domains.length === 0 ? (
            <p class="empty">{texts.noDomains}</p>
          ) : (
            <ul class="items" data-list="customDirectDomains" aria-labelledby="l-domains">
              {domains.map((name, i) => (
                <li key={name}>
                  <span class="item-text">
                    <span class="item-name">{name}</span>
                  </span>
                  <button
                    type="button"
                    class="icon-button"
                    data-action="remove-domain"
                    aria-label={fill(texts.removeItem, { name })}
                    onClick={() => onChange({ customDirectDomains: without(domains, i) })}
                  >
                    ×
                  </button>
                </li>
              ))}
            </ul>
          )}
          <form
            class="add-row"
            onSubmit={(event) => {
              event.preventDefault();
              addTypedDomain();
            }}
          >
            <input
              class="text-input"
              data-field="newDomain"
              type="text"
              spellcheck={false}
              autocomplete="off"
              aria-label={texts.newDomain}
              placeholder={texts.domainPlaceholder}
              value={domain}
              onInput={(event) => setDomain((event.target as HTMLInputElement).value)}
            />
            <button type="submit" class="small" data-action="add-domain" disabled={!domain.trim()}>
              {texts.addDomain}
            </button>
          </form>
        </div>
        <Toggle
          field="bypassRu"
          label={texts.bypassRu}
          hint={texts.bypassRuHint}
          checked={settings.bypassRu === true}
          onChange={(bypassRu) => onChange({ bypassRu })}
        />
        <p class="row-hint pad">{texts.appliesNextConnect}</p>
      </section>

      <section class="group" aria-labelledby="g-app">
        <h3 class="group-head" id="g-app">{texts.groupApp}</h3>
        <Choice
          field="language"
          label={texts.language}
          value={settings.language === 'en' ? 'en' : 'ru'}
          options={[
            ['ru', 'Русский'],
            ['en', 'English'],
          ]}
          onChange={(language) => onChange({ language })}
        />
        <Choice
          field="theme"
          label={texts.theme}
          value={settings.theme ?? 'system'}
          options={[
            ['system', texts.themeSystem],
            ['light', texts.themeLight],
            ['dark', texts.themeDark],
          ]}
          onChange={(theme) => onChange({ theme })}
        />
        <Toggle
          field="autostart"
          label={texts.autostart}
          checked={settings.autostart === true}
          onChange={(autostart) => onChange({ autostart })}
        />
      </section>

      <section class="group" aria-labelledby="g-advanced">
        <h3 class="group-head" id="g-advanced">{texts.groupAdvanced}</h3>
        <Toggle
          field="developerMode"
          label={texts.developerMode}
          hint={texts.developerModeHint}
          checked={settings.developerMode === true}
          onChange={(developerMode) => onChange({ developerMode })}
        />
      </section>
    </div>
  );
}
