// The one line under the connect button: what the person needs to know now.

import { fill, type Texts } from './i18n';
import type { ConnectionMode } from './types';

export type Busy = 'connect' | 'disconnect' | null;

export interface StatusFacts {
  busy: Busy;
  connected: boolean;
  hostName: string | null;
  mode: ConnectionMode;
  connectedSince: number | null; // ms since the epoch
  now: number;
  failed: boolean; // the last connect or disconnect failed
  coreMissing: boolean;
}

// "4:05" under an hour, "1:04:05" above; never negative.
export function formatElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  const two = (n: number) => String(n).padStart(2, '0');
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${minutes}:${two(seconds)}`;
}

export function statusLine(facts: StatusFacts, texts: Texts): string {
  if (facts.busy === 'connect') return texts.connecting;
  if (facts.busy === 'disconnect') return texts.disconnecting;
  if (facts.connected) {
    const mode = facts.mode === 'proxy' ? texts.modeProxy : texts.modeTun;
    const time = facts.connectedSince === null ? null : formatElapsed(facts.now - facts.connectedSince);
    if (facts.hostName && time) return fill(texts.connectedLine, { host: facts.hostName, mode, time });
    if (facts.hostName) return fill(texts.connectedLineNoTime, { host: facts.hostName, mode });
    return fill(texts.connectedLineNoHost, { mode });
  }
  if (facts.failed) return texts.connectFailed;
  if (facts.coreMissing) return texts.noCoreLine;
  return texts.disconnected;
}

// Errors whose cure is known get one line of what to do.
export function errorAdvice(error: string): 'admin' | null {
  return /administrator|elevat|admin rights|права администратора/i.test(error) ? 'admin' : null;
}
