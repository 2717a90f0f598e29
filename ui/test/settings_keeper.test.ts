import { describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS } from '../src/settings';
import { createSettingsKeeper, type KeeperView } from '../src/settings_keeper';
import type { AppSettings } from '../src/types';

// A save that answers when told, so the order of answers is the test's.
function controlledSave() {
  const calls: { record: AppSettings; answer: (ok: boolean, text?: string) => void }[] = [];
  const save = (record: AppSettings) =>
    new Promise<AppSettings>((resolve, reject) => {
      calls.push({ record, answer: (ok, text) => (ok ? resolve(record) : reject(new Error(text))) });
    });
  return { save, calls };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('settings keeper', () => {
  it('shows a change at once and keeps the record as saved', async () => {
    const { save, calls } = controlledSave();
    const views: KeeperView[] = [];
    const keeper = createSettingsKeeper(DEFAULT_SETTINGS, save, (v) => views.push(v));
    const done = keeper.change({ killSwitch: true });
    expect(views.at(-1)).toEqual({ shown: { ...DEFAULT_SETTINGS, killSwitch: true }, error: null });
    await tick();
    calls[0].answer(true);
    await done;
    expect(keeper.saved().killSwitch).toBe(true);
    expect(views.at(-1)?.error).toBeNull();
  });

  it('puts the form back to the saved record with the reason when a save fails', async () => {
    const { save, calls } = controlledSave();
    const views: KeeperView[] = [];
    const keeper = createSettingsKeeper(DEFAULT_SETTINGS, save, (v) => views.push(v));
    const done = keeper.change({ customDirectDomains: ['example.com'] });
    await tick();
    calls[0].answer(false, 'failed to write settings: Access is denied.');
    await done;
    expect(views.at(-1)).toEqual({ shown: DEFAULT_SETTINGS, error: 'failed to write settings: Access is denied.' });
    expect(keeper.saved()).toEqual(DEFAULT_SETTINGS);
  });

  it('saves changes one at a time in order, a failed one not riding along with the next', async () => {
    const { save, calls } = controlledSave();
    const views: KeeperView[] = [];
    const keeper = createSettingsKeeper(DEFAULT_SETTINGS, save, (v) => views.push(v));
    keeper.change({ killSwitch: true });
    const second = keeper.change({ bypassRu: false });
    // Both are shown while the first save is still open; the second waits.
    expect(views.at(-1)?.shown).toMatchObject({ killSwitch: true, bypassRu: false });
    await tick();
    expect(calls.length).toBe(1);
    calls[0].answer(false, 'failed to write settings: disk full');
    await tick();
    expect(calls.length).toBe(2);
    expect(calls[1].record).toMatchObject({ killSwitch: false, bypassRu: false });
    calls[1].answer(true);
    await second;
    expect(views.at(-1)).toEqual({ shown: { ...DEFAULT_SETTINGS, bypassRu: false }, error: null });
  });

  it('keeps a later change shown while an earlier save answers', async () => {
    const { save, calls } = controlledSave();
    let view: KeeperView | null = null;
    const keeper = createSettingsKeeper(DEFAULT_SETTINGS, save, (v) => (view = v));
    keeper.change({ theme: 'light' });
    keeper.change({ language: 'en' });
    await tick();
    calls[0].answer(true);
    await tick();
    expect(view!.shown).toMatchObject({ theme: 'light', language: 'en' });
  });
});
