import type { Texts } from '../i18n';
import type { Busy } from '../status_line';
import type { ConnectionMode } from '../types';

export interface ConnectPanelProps {
  texts: Texts;
  mode: ConnectionMode;
  connected: boolean;
  busy: Busy;
  canConnect: boolean;
  statusLine: string;
  onMode: (mode: ConnectionMode) => void;
  onConnect: () => void;
  onDisconnect: () => void;
}

export function ConnectPanel(props: ConnectPanelProps) {
  const { texts, mode, connected, busy, canConnect, statusLine } = props;
  const modes: [ConnectionMode, string][] = [
    ['proxy', texts.modeProxy],
    ['tun', texts.modeTun],
  ];
  const label =
    busy === 'connect'
      ? texts.connecting
      : busy === 'disconnect'
        ? texts.disconnecting
        : connected
          ? texts.disconnect
          : texts.connect;
  return (
    <section class="connect">
      <div class="modes" role="radiogroup" aria-label={texts.mode}>
        {modes.map(([value, text]) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={mode === value}
            class={mode === value ? 'mode chosen' : 'mode'}
            disabled={connected || busy !== null}
            onClick={() => props.onMode(value)}
          >
            {text}
          </button>
        ))}
      </div>
      <button
        type="button"
        class={`power${connected ? ' on' : ''}${busy ? ' busy' : ''}`}
        aria-busy={busy !== null}
        disabled={busy !== null || (!connected && !canConnect)}
        onClick={connected ? props.onDisconnect : props.onConnect}
      >
        {busy && <span class="spinner" aria-hidden="true" />}
        {label}
      </button>
      <p class={connected ? 'status on' : 'status'} role="status">
        {statusLine}
      </p>
    </section>
  );
}
