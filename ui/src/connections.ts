// The core controller's connection list, read defensively: it is passed on
// unchanged from the core, so any field may be missing or of another type.

import type { CoreConnection, CoreConnections } from './types';

export interface ConnectionRow {
  id: string;
  target: string;
  network: string;
  process: string;
  chain: string;
  rule: string;
  upload: number;
  download: number;
}

const text = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function connectionRows(answer: CoreConnections | null | undefined): ConnectionRow[] {
  const list = answer && Array.isArray(answer.connections) ? answer.connections : [];
  return list.map((c: CoreConnection, i) => {
    const meta = (c && typeof c.metadata === 'object' && c.metadata) || {};
    const host = text(meta.host) || text(meta.destinationIP);
    const port = text(meta.destinationPort);
    const chains = Array.isArray(c?.chains) ? c.chains.map(text).filter(Boolean) : [];
    const rule = [text(c?.rule), text(c?.rulePayload)].filter(Boolean).join(' ');
    return {
      id: text(c?.id) || String(i),
      target: port ? `${host}:${port}` : host,
      network: text(meta.network),
      process: text(meta.process),
      chain: chains.join(' → '),
      rule,
      upload: count(c?.upload),
      download: count(c?.download),
    };
  });
}

export function connectionTotals(answer: CoreConnections | null | undefined) {
  return { upload: count(answer?.uploadTotal), download: count(answer?.downloadTotal) };
}
