import { describe, expect, it } from 'vitest';

import { eachLimited, latencyOf, latencyTone, markMeasuring, mergeResults, settleFailed } from '../src/latency';

describe('latency badges', () => {
  it.each([
    [0, 'good'],
    [149, 'good'],
    [150, 'fair'],
    [399, 'fair'],
    [400, 'poor'],
    [2999, 'poor'],
  ])('%d ms is %s', (ms, tone) => {
    expect(latencyTone(latencyOf(ms))).toBe(tone);
  });

  it('shows no number for a missing, negative or non-finite result', () => {
    for (const ms of [null, undefined, -1, Number.NaN]) {
      expect(latencyTone(latencyOf(ms as number | null))).toBe('none');
    }
    expect(latencyTone(undefined)).toBe('none');
  });

  it('merges results host by host and settles only hosts still measuring', () => {
    let map = markMeasuring({ old: { kind: 'ms', ms: 80 } }, ['a', 'b', 'c']);
    expect(latencyTone(map.a)).toBe('measuring');
    map = mergeResults(map, [
      { hostId: 'a', bestLatencyMs: 120, checkedCount: 1, error: null },
      { hostId: 'b', bestLatencyMs: null, checkedCount: 1, error: 'connection timed out' },
    ]);
    map = settleFailed(map, ['a', 'b', 'c'], 'job failed');
    expect(map).toEqual({
      old: { kind: 'ms', ms: 80 },
      a: { kind: 'ms', ms: 120 },
      b: { kind: 'timeout', reason: 'connection timed out' },
      c: { kind: 'timeout', reason: 'job failed' },
    });
  });
});

describe('eachLimited', () => {
  it('keeps at most `limit` calls open, settles each as it ends, and reports failures per item', async () => {
    let open = 0;
    let most = 0;
    const releases: (() => void)[] = [];
    const settled: string[] = [];
    const run = eachLimited(
      ['a', 'b', 'c', 'd', 'e'],
      2,
      (item) => {
        open += 1;
        most = Math.max(most, open);
        return new Promise<string>((resolve, reject) => {
          releases.push(() => {
            open -= 1;
            if (item === 'c') reject(new Error('no server'));
            else resolve(item.toUpperCase());
          });
        });
      },
      (item, outcome) => settled.push(outcome.ok ? `${item}=${outcome.value}` : `${item}!${(outcome.error as Error).message}`),
    );
    // Release in the order the calls were opened until all are done.
    for (let i = 0; i < 5; i++) {
      while (releases.length <= i) await Promise.resolve();
      releases[i]();
      await Promise.resolve();
    }
    await run;
    expect(most).toBe(2);
    expect(settled.sort()).toEqual(['a=A', 'b=B', 'c!no server', 'd=D', 'e=E']);
  });

  it('finishes at once with nothing to do', async () => {
    const settled: unknown[] = [];
    await eachLimited([], 4, async () => 1, (i) => settled.push(i));
    expect(settled).toEqual([]);
  });
});
