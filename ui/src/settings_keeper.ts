// Settings changes from the form: shown at once, saved one at a time in the
// order made, and on a failed save the form goes back to the record as the
// file last took it.

import type { AppSettings } from './types';

export interface KeeperView {
  shown: AppSettings; // what the form shows
  error: string | null; // why the last save failed
}

export interface SettingsKeeper {
  change(update: Partial<AppSettings>): Promise<void>;
  // A record read afresh (start-up, after a fetch wrote the link back).
  reset(saved: AppSettings): void;
  saved(): AppSettings;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export function createSettingsKeeper(
  initial: AppSettings,
  save: (settings: AppSettings) => Promise<AppSettings>,
  publish: (view: KeeperView) => void,
): SettingsKeeper {
  let saved = initial;
  let shown = initial;
  let queue: Promise<void> = Promise.resolve();
  let pending = 0;

  const change = (update: Partial<AppSettings>) => {
    shown = { ...shown, ...update };
    publish({ shown, error: null });
    pending += 1;
    queue = queue.then(async () => {
      // Built on what was saved, so a failed earlier change does not ride along.
      const record = { ...saved, ...update };
      try {
        saved = await save(record);
        pending -= 1;
        // Later changes still queued stay shown until their own save answers.
        if (pending === 0) shown = saved;
        else shown = { ...saved, ...diff(shown, saved) };
        publish({ shown, error: null });
      } catch (err) {
        pending -= 1;
        shown = saved;
        publish({ shown, error: messageOf(err) });
      }
    });
    return queue;
  };

  return {
    change,
    reset(record) {
      saved = record;
      shown = record;
      publish({ shown, error: null });
    },
    saved: () => saved,
  };
}

function diff(shown: AppSettings, saved: AppSettings): Partial<AppSettings> {
  const out: Partial<AppSettings> = {};
  for (const key of Object.keys(shown) as (keyof AppSettings)[]) {
    if (shown[key] !== saved[key]) (out as Record<string, unknown>)[key] = shown[key];
  }
  return out;
}
