import { groupHosts, groupTitle, unavailableReason } from '../hosts';
import { countryBadge, countryName, fill, type Language, type Texts } from '../i18n';
import { latencyTone, type Latency, type LatencyMap } from '../latency';
import type { HostSnapshot } from '../types';

interface Props {
  hosts: HostSnapshot[];
  selectedId: string | null;
  locked: boolean;
  latency: LatencyMap;
  language: Language;
  texts: Texts;
  onPick: (id: string) => void;
}

function badgeText(latency: Latency | undefined, texts: Texts): string {
  if (!latency || latency.kind === 'measuring') return '';
  return latency.kind === 'ms' ? fill(texts.latencyMs, { ms: latency.ms }) : '—';
}

function badgeLabel(latency: Latency | undefined, texts: Texts): string {
  if (!latency) return '';
  if (latency.kind === 'measuring') return texts.latencyMeasuring;
  if (latency.kind === 'ms') return fill(texts.latencyMs, { ms: latency.ms });
  return latency.reason ? `${texts.latencyTimeout}: ${latency.reason}` : texts.latencyTimeout;
}

export function HostList({ hosts, selectedId, locked, latency, language, texts, onPick }: Props) {
  if (hosts.length === 0) return <p class="empty">{texts.noHosts}</p>;
  const groups = groupHosts(hosts);
  return (
    // Focusable itself: while connected every host is locked, and the list
    // must still scroll from the keyboard.
    <div class="host-groups" tabIndex={0} role="region" aria-label={texts.hosts}>
      {groups.map((group) => (
        <div class="host-group" key={group.group}>
          {groups.length > 1 && <h4 class="group-title">{groupTitle(group.group, texts)}</h4>}
          <ul class="hosts" aria-label={groups.length > 1 ? groupTitle(group.group, texts) : texts.hosts}>
            {group.hosts.map((host) => {
              const reason = unavailableReason(host, texts);
              const chosen = host.id === selectedId;
              const measured = latency[host.id];
              const tone = latencyTone(measured);
              return (
                <li key={host.id}>
                  <button
                    type="button"
                    class={`host${chosen ? ' chosen' : ''}${reason ? ' off' : ''}`}
                    aria-pressed={chosen}
                    disabled={reason !== null || locked}
                    onClick={() => onPick(host.id)}
                  >
                    <span class="host-code" aria-hidden="true">
                      {countryBadge(host.countryCode)}
                    </span>
                    <span class="host-text">
                      <span class="host-name">{host.name}</span>
                      <span class="host-meta">
                        {countryName(host.countryCode, host.cityLabel, language)}
                        {host.protocol ? ` · ${host.protocol}` : ''}
                        {reason ? ` · ${reason}` : ''}
                      </span>
                      {host.description && <span class="host-desc">{host.description}</span>}
                    </span>
                    {measured && (
                      <span
                        class={`badge ${tone}`}
                        data-latency-for={host.id}
                        role="img"
                        aria-label={badgeLabel(measured, texts)}
                        title={badgeLabel(measured, texts)}
                      >
                        {tone === 'measuring' ? <span class="spinner" /> : badgeText(measured, texts)}
                      </span>
                    )}
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      ))}
    </div>
  );
}
