import { countryBadge, countryName, type Language, type Texts } from '../i18n';
import { isConnectable } from '../settings';
import type { HostSnapshot } from '../types';

interface Props {
  hosts: HostSnapshot[];
  selectedId: string | null;
  locked: boolean;
  language: Language;
  texts: Texts;
  onPick: (id: string) => void;
}

export function HostList({ hosts, selectedId, locked, language, texts, onPick }: Props) {
  if (hosts.length === 0) return <p class="empty">{texts.noHosts}</p>;
  return (
    <ul class="hosts" role="listbox" aria-label={texts.hosts}>
      {hosts.map((host) => {
        const usable = isConnectable(host);
        const chosen = host.id === selectedId;
        return (
          <li key={host.id} role="option" aria-selected={chosen}>
            <button
              type="button"
              class={chosen ? 'host chosen' : 'host'}
              disabled={!usable || locked}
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
                  {usable ? '' : ` · ${texts.unavailable}`}
                </span>
              </span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}
