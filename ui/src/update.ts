// The update offer: a check finds a newer release or none; installing it is
// the person's choice and restarts the program when it goes through.

import type { UpdateCheck } from './types';

export interface UpdateState {
  kind: 'idle' | 'checking' | 'none' | 'offered' | 'installing' | 'failed';
  offer: UpdateCheck | null;
  error: string | null;
}

export const UPDATE_IDLE: UpdateState = { kind: 'idle', offer: null, error: null };

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export async function checkForUpdate(
  state: UpdateState,
  check: () => Promise<UpdateCheck | null>,
  publish: (state: UpdateState) => void,
): Promise<UpdateState> {
  publish({ ...state, kind: 'checking', error: null });
  try {
    const offer = await check();
    const next: UpdateState = offer ? { kind: 'offered', offer, error: null } : { kind: 'none', offer: null, error: null };
    publish(next);
    return next;
  } catch (err) {
    // A failed check keeps an offer found earlier: it is still on the host.
    const next: UpdateState = { kind: 'failed', offer: state.offer, error: messageOf(err) };
    publish(next);
    return next;
  }
}

export async function installUpdate(
  state: UpdateState,
  install: () => Promise<unknown>,
  publish: (state: UpdateState) => void,
): Promise<UpdateState> {
  if (!state.offer) return state;
  publish({ ...state, kind: 'installing', error: null });
  try {
    await install();
    // The program restarts itself after answering; until then the offer
    // stays as it was being installed.
    const next: UpdateState = { ...state, kind: 'installing', error: null };
    publish(next);
    return next;
  } catch (err) {
    const next: UpdateState = { kind: 'failed', offer: state.offer, error: messageOf(err) };
    publish(next);
    return next;
  }
}
