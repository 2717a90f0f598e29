import { fill, type Texts } from '../i18n';
import type { UpdateState } from '../update';

export interface UpdateProps {
  texts: Texts;
  state: UpdateState;
  currentVersion: string | null;
  onCheck: () => void;
  onInstall: () => void;
}

export function UpdateSection({ texts, state, currentVersion, onCheck, onInstall }: UpdateProps) {
  const busy = state.kind === 'checking' || state.kind === 'installing';
  return (
    <section class="card" data-section="update">
      <h3 class="section-title">{texts.updateTitle}</h3>
      {currentVersion && (
        <p class="sub">
          {texts.updateCurrent}: {currentVersion}
        </p>
      )}
      {state.kind === 'none' && <p>{texts.updateNone}</p>}
      {state.offer && (
        <>
          <p>{fill(texts.updateOffer, { version: state.offer.version })}</p>
          {state.offer.notes && <p class="notes">{state.offer.notes}</p>}
        </>
      )}
      {state.error && <p class="bad">{state.error}</p>}
      <div class="row-buttons">
        <button type="button" class="small" data-action="update-check" disabled={busy} aria-busy={state.kind === 'checking'} onClick={onCheck}>
          {state.kind === 'checking' ? texts.updateChecking : texts.updateCheck}
        </button>
        {state.offer && (
          <button type="button" class="small primary" data-action="update-install" disabled={busy} aria-busy={state.kind === 'installing'} onClick={onInstall}>
            {state.kind === 'installing' ? texts.updateInstalling : texts.updateInstall}
          </button>
        )}
      </div>
    </section>
  );
}
