// Latency badges: what each host shows while and after it is measured.
// Results land one host at a time, so the list is never held for the slowest.

import type { BatchHostLatencyResult, HostSnapshot } from './types';

export type Latency =
  | { kind: 'measuring' }
  | { kind: 'ms'; ms: number }
  // No answer within the check's time, or no server to measure: shown grey.
  | { kind: 'timeout'; reason: string | null };

export type LatencyMap = Readonly<Record<string, Latency>>;

export type LatencyTone = 'good' | 'fair' | 'poor' | 'none' | 'measuring';

export function latencyTone(latency: Latency | undefined): LatencyTone {
  if (!latency) return 'none';
  if (latency.kind === 'measuring') return 'measuring';
  if (latency.kind === 'timeout') return 'none';
  if (latency.ms < 150) return 'good';
  if (latency.ms < 400) return 'fair';
  return 'poor';
}

export function latencyOf(ms: number | null | undefined, reason: string | null = null): Latency {
  return typeof ms === 'number' && Number.isFinite(ms) && ms >= 0
    ? { kind: 'ms', ms }
    : { kind: 'timeout', reason };
}

export function markMeasuring(map: LatencyMap, ids: string[]): LatencyMap {
  const next: Record<string, Latency> = { ...map };
  for (const id of ids) next[id] = { kind: 'measuring' };
  return next;
}

// Results replace whatever the host showed; a host without a number in its
// result shows grey with the check's reason.
export function mergeResults(map: LatencyMap, results: BatchHostLatencyResult[]): LatencyMap {
  const next: Record<string, Latency> = { ...map };
  for (const result of results) {
    next[result.hostId] = latencyOf(result.bestLatencyMs, result.error);
  }
  return next;
}

// A round that failed as a whole leaves its hosts without a number.
export function settleFailed(map: LatencyMap, ids: string[], reason: string): LatencyMap {
  const next: Record<string, Latency> = { ...map };
  for (const id of ids) {
    if (next[id]?.kind === 'measuring') next[id] = { kind: 'timeout', reason };
  }
  return next;
}

// The hosts worth measuring: those with a configuration to read a server from.
export function measurable(hosts: HostSnapshot[]): HostSnapshot[] {
  return hosts.filter((h) => !h.disabled && !!h.rawConfig);
}

// Runs `work` over the items with at most `limit` running at a time; each
// item's outcome is handed to `settle` as soon as it is known.
export async function eachLimited<T, R>(
  items: T[],
  limit: number,
  work: (item: T) => Promise<R>,
  settle: (item: T, outcome: { ok: true; value: R } | { ok: false; error: unknown }) => void,
): Promise<void> {
  let next = 0;
  const lane = async () => {
    while (next < items.length) {
      const item = items[next++];
      try {
        settle(item, { ok: true, value: await work(item) });
      } catch (error) {
        settle(item, { ok: false, error });
      }
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(limit, items.length)) }, lane));
}
