import { useEffect, useRef, useState } from 'preact/hooks';

import type { Api } from '../api';
import { usePoll } from '../components/usePoll';
import { connectionRows, connectionTotals } from '../connections';
import { formatBytes } from '../format';
import { fill, type Language, type Texts } from '../i18n';
import type {
  AppStatus,
  ConnectionMode,
  CoreConnections,
  CoreRuntimeStatus,
  ExternalIpCheck,
  PlannedCoreConfig,
  ProxyHealthStatus,
  RuntimeLogSnapshot,
  SecurityProbeResult,
} from '../types';
import { UpdateSection, type UpdateProps } from './UpdateSection';

const REFRESH_MS = 2000;

interface Props {
  api: Api;
  texts: Texts;
  language: Language;
  status: AppStatus | null;
  runtime: CoreRuntimeStatus | null;
  mode: ConnectionMode;
  developerMode: boolean;
  update: UpdateProps;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

type Outcome<T> = { value: T } | { error: string };

function IpLine({ check }: { check: Outcome<ExternalIpCheck> | null }) {
  if (!check) return null;
  if ('error' in check) return <p class="bad">{check.error}</p>;
  const c = check.value;
  return (
    <p class={c.success ? 'good' : 'bad'}>
      {c.success ? c.ip : c.error}
      <span class="sub"> · {c.route} · {c.proxyEndpoint}</span>
    </p>
  );
}

export function DiagnosticsScreen({ api, texts, language, status, runtime, mode, developerMode, update }: Props) {
  const [note, setNote] = useState<string | null>(null);
  const [health, setHealth] = useState<ProxyHealthStatus | null>(null);
  const [healthBusy, setHealthBusy] = useState<'repair' | 'cleanup' | null>(null);
  const [healthOutcome, setHealthOutcome] = useState<string | null>(null);
  const [ip, setIp] = useState<Outcome<ExternalIpCheck> | null>(null);
  const [route, setRoute] = useState<Outcome<ExternalIpCheck> | null>(null);
  const [ipBusy, setIpBusy] = useState(false);
  const [routeBusy, setRouteBusy] = useState(false);
  const [connections, setConnections] = useState<Outcome<CoreConnections> | null>(null);
  const [log, setLog] = useState<RuntimeLogSnapshot | null>(null);
  const [exporting, setExporting] = useState(false);
  const [planned, setPlanned] = useState<PlannedCoreConfig | null>(null);
  const [probe, setProbe] = useState<SecurityProbeResult[] | null>(null);
  const connected = status?.connectionState === 'connected';
  const logBox = useRef<HTMLPreElement>(null);

  useEffect(() => {
    api.getProxyHealth().then(setHealth, (err) => setNote(messageOf(err)));
  }, [api]);

  useEffect(() => {
    if (!developerMode) return;
    api.getPlannedCoreConfig(mode).then(setPlanned, (err) => setNote(messageOf(err)));
  }, [api, developerMode, mode]);

  usePoll(
    async () => {
      try {
        setConnections({ value: await api.getNetworkConnections() });
      } catch (err) {
        setConnections({ error: messageOf(err) });
      }
    },
    REFRESH_MS,
    connected,
  );

  usePoll(async () => {
    try {
      setLog(await api.getRuntimeLog());
    } catch (err) {
      setNote(messageOf(err));
    }
  }, REFRESH_MS);

  // Follow the newest lines unless the person scrolled up to read.
  useEffect(() => {
    const box = logBox.current;
    if (box && box.scrollHeight - box.scrollTop - box.clientHeight < 40) box.scrollTop = box.scrollHeight;
  }, [log]);

  const repair = async () => {
    setHealthBusy('repair');
    setHealthOutcome(null);
    try {
      const answer = await api.repairStaleProxy();
      setHealth(answer);
      setHealthOutcome(answer.repaired ? texts.repaired : texts.notRepaired);
    } catch (err) {
      setHealthOutcome(messageOf(err));
    } finally {
      setHealthBusy(null);
    }
  };

  const cleanup = async () => {
    setHealthBusy('cleanup');
    setHealthOutcome(null);
    try {
      const answer = await api.cleanupOrphanCore();
      setHealth(answer.health);
      const lines = [answer.killedPids.length > 0 ? fill(texts.orphansKilled, { count: answer.killedPids.length }) : texts.orphansNone, ...answer.failed];
      setHealthOutcome(lines.join('\n'));
    } catch (err) {
      setHealthOutcome(messageOf(err));
    } finally {
      setHealthBusy(null);
    }
  };

  const checkIp = async () => {
    setIpBusy(true);
    try {
      setIp({ value: await api.checkExternalIpViaProxy() });
    } catch (err) {
      setIp({ error: messageOf(err) });
    } finally {
      setIpBusy(false);
    }
  };

  const checkRoute = async () => {
    setRouteBusy(true);
    try {
      setRoute({ value: await api.checkExternalRoute() });
    } catch (err) {
      setRoute({ error: messageOf(err) });
    } finally {
      setRouteBusy(false);
    }
  };

  const exportReport = async () => {
    setExporting(true);
    setNote(null);
    try {
      const path = await api.exportDiagnostics(new Date().toISOString());
      setNote(path ? fill(texts.exported, { path }) : texts.exportCancelled);
    } catch (err) {
      setNote(messageOf(err));
    } finally {
      setExporting(false);
    }
  };

  const runProbe = async () => {
    try {
      setProbe(await api.runSecurityProbe());
    } catch (err) {
      setNote(messageOf(err));
    }
  };

  const rows = connections && 'value' in connections ? connectionRows(connections.value) : [];
  const totals = connections && 'value' in connections ? connectionTotals(connections.value) : null;
  const core = status ? (modeOfStatus(status) === 'proxy' ? status.core.proxy : status.core.tun) : null;

  return (
    <div class="screen diagnostics" data-screen="diagnostics">
      {note && (
        <p class="error notice-line" role="alert">
          {note}
        </p>
      )}

      <section class="card" data-section="app-status">
        <h3 class="section-title">{texts.appStatus}</h3>
        {!status ? (
          <p class="empty">{texts.loading}</p>
        ) : (
          <dl class="kv">
            <dt>{texts.version}</dt>
            <dd>{status.version}</dd>
            <dt>{texts.state}</dt>
            <dd>{connected ? texts.connected : texts.disconnected}</dd>
            <dt>{texts.mode}</dt>
            <dd>{status.mode === 'proxy' ? texts.modeProxy : texts.modeTun}</dd>
            {core && (
              <>
                <dt>{texts.coreProgram}</dt>
                <dd>
                  {core.name} · {core.available ? texts.coreAvailable : texts.coreMissing}
                  {core.version ? ` · ${core.version}` : ''}
                </dd>
              </>
            )}
            {runtime?.message && (
              <>
                <dt>{texts.runtimeMessage}</dt>
                <dd class="runtime-message">{runtime.message}</dd>
              </>
            )}
          </dl>
        )}
      </section>

      <UpdateSection {...update} />

      <section class="card" data-section="proxy-health">
        <h3 class="section-title">{texts.proxyHealth}</h3>
        {!health ? (
          <p class="empty">{texts.loading}</p>
        ) : (
          <p class={health.staleProxyDetected || health.orphanCorePids.length > 0 ? 'bad' : 'good'}>
            <span class="mono">{health.state}</span>
            {health.message ? ` · ${health.message}` : ''}
          </p>
        )}
        <div class="row-buttons">
          <button type="button" class="small" data-action="repair-proxy" disabled={healthBusy !== null} aria-busy={healthBusy === 'repair'} onClick={() => void repair()}>
            {healthBusy === 'repair' ? texts.checking : texts.repairProxy}
          </button>
          <button type="button" class="small" data-action="cleanup-orphans" disabled={healthBusy !== null} aria-busy={healthBusy === 'cleanup'} onClick={() => void cleanup()}>
            {healthBusy === 'cleanup' ? texts.checking : texts.cleanupOrphans}
          </button>
        </div>
        {healthOutcome && <p class="outcome" data-outcome="proxy-health">{healthOutcome}</p>}
      </section>

      <section class="card" data-section="external-ip">
        <h3 class="section-title">{texts.externalIp}</h3>
        <div class="row-buttons">
          <button type="button" class="small" data-action="check-ip" disabled={ipBusy} aria-busy={ipBusy} onClick={() => void checkIp()}>
            {ipBusy ? texts.checking : texts.checkIp}
          </button>
          <button type="button" class="small" data-action="check-route" disabled={routeBusy} aria-busy={routeBusy} onClick={() => void checkRoute()}>
            {routeBusy ? texts.checking : texts.checkRoute}
          </button>
        </div>
        <div data-outcome="check-ip">
          <IpLine check={ip} />
        </div>
        <div data-outcome="check-route">
          <IpLine check={route} />
        </div>
      </section>

      <section class="card" data-section="connections">
        <h3 class="section-title">{texts.connections}</h3>
        {!connected ? (
          <p class="empty">{texts.connectionsOffline}</p>
        ) : !connections ? (
          <p class="empty">{texts.loading}</p>
        ) : 'error' in connections ? (
          <p class="bad">{connections.error}</p>
        ) : (
          <>
            {totals && (
              <p class="sub">
                {fill(texts.totals, { down: formatBytes(totals.download, language), up: formatBytes(totals.upload, language) })}
              </p>
            )}
            {rows.length === 0 ? (
              <p class="empty">{texts.noConnections}</p>
            ) : (
              <ul class="conn-list">
                {rows.map((row) => (
                  <li key={row.id}>
                    <span class="conn-target">{row.target}</span>
                    <span class="sub">
                      {[row.network, row.process, row.chain, row.rule].filter(Boolean).join(' · ')}
                      {` · ↓${formatBytes(row.download, language)} ↑${formatBytes(row.upload, language)}`}
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </>
        )}
      </section>

      <section class="card" data-section="log">
        <h3 class="section-title">{texts.log}</h3>
        {!log ? (
          <p class="empty">{texts.loading}</p>
        ) : !log.exists ? (
          <p class="empty">{texts.logMissing}</p>
        ) : log.lines.length === 0 ? (
          <p class="empty">{texts.logEmpty}</p>
        ) : (
          <pre class="log" ref={logBox} tabIndex={0} aria-label={texts.log}>
            {log.lines.join('\n')}
          </pre>
        )}
        <div class="row-buttons">
          <button type="button" class="small" data-action="export-report" disabled={exporting} aria-busy={exporting} onClick={() => void exportReport()}>
            {exporting ? texts.exporting : texts.exportReport}
          </button>
        </div>
      </section>

      {developerMode && (
        <section class="card" data-section="planned-config">
          <h3 class="section-title">{texts.plannedConfig}</h3>
          {!planned ? (
            <p class="empty">{texts.loading}</p>
          ) : (
            <>
              <ul class="plain">
                {planned.localInbounds.map((inbound, i) => (
                  <li key={i} class="mono">
                    {inbound.tag} · {inbound.protocol} · {inbound.listen} · {inbound.portStrategy}
                  </li>
                ))}
              </ul>
              <ul class="plain sub">
                {planned.notes.map((line, i) => (
                  <li key={i}>{line}</li>
                ))}
              </ul>
            </>
          )}
        </section>
      )}

      {developerMode && (
        <section class="card" data-section="security-probe">
          <h3 class="section-title">{texts.securityProbe}</h3>
          <div class="row-buttons">
            <button type="button" class="small" data-action="run-probe" onClick={() => void runProbe()}>
              {texts.runProbe}
            </button>
          </div>
          {probe && (
            <ul class="plain">
              {probe.map((result, i) => (
                <li key={i} class={result.status === 'passed' ? 'good' : result.status === 'failed' ? 'bad' : 'warn'}>
                  <span class="mono">{result.status}</span> · {result.name} · {result.message}
                </li>
              ))}
            </ul>
          )}
        </section>
      )}
    </div>
  );
}

function modeOfStatus(status: AppStatus): ConnectionMode {
  return status.mode.toLowerCase() === 'proxy' ? 'proxy' : 'tun';
}
