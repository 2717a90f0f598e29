import { AccountCard } from '../components/AccountCard';
import type { Language, Texts } from '../i18n';
import type { SignInState } from '../signin';
import type { SubscriptionSnapshot, TelegramProfile } from '../types';

interface Props {
  texts: Texts;
  language: Language;
  signIn: SignInState;
  profile: TelegramProfile | null;
  account: SubscriptionSnapshot | null;
  onSignIn: () => void;
  onCancel: () => void;
  onOpen: (url: string) => void;
}

function stateText(state: SignInState, texts: Texts): string | null {
  switch (state.kind) {
    case 'starting':
      return texts.signInStarting;
    case 'waiting':
      return texts.signInWaiting;
    case 'expired':
      return texts.signInExpired;
    case 'cancelled':
      return texts.signInCancelled;
    case 'done':
      return texts.signInDone;
    default:
      return null;
  }
}

export function AccountScreen({ texts, language, signIn, profile, account, onSignIn, onCancel, onOpen }: Props) {
  const running = signIn.kind === 'starting' || signIn.kind === 'waiting';
  const line = stateText(signIn, texts);
  const error = signIn.kind === 'failed' ? signIn.error : signIn.kind === 'done' ? signIn.error : null;
  return (
    <div class="screen account-screen" data-screen="account">
      {error && (
        <p class="error" role="alert">
          {error}
        </p>
      )}
      <section class="card" data-section="tg-sign-in">
        <h3 class="section-title">{texts.signInTitle}</h3>
        <p class="sub">{texts.signInHint}</p>
        {line && (
          <p class={signIn.kind === 'expired' ? 'bad' : ''} role="status" aria-live="polite">
            {running && <span class="spinner inline" aria-hidden="true" />}
            {line}
          </p>
        )}
        <div class="row-buttons">
          {!running && (
            <button type="button" class="small primary" data-action="tg-sign-in" onClick={onSignIn}>
              {texts.signIn}
            </button>
          )}
          {signIn.kind === 'waiting' && (
            <button type="button" class="small" data-action="tg-open-bot" onClick={() => onOpen(signIn.botLink)}>
              {texts.openBot}
            </button>
          )}
          {running && (
            <button type="button" class="small" data-action="tg-cancel" onClick={onCancel}>
              {texts.cancel}
            </button>
          )}
        </div>
      </section>

      <section class="card" data-section="tg-profile">
        <h3 class="section-title">{texts.profile}</h3>
        {!profile ? (
          <p class="empty">{texts.noProfile}</p>
        ) : (
          <dl class="kv">
            <dt>{texts.profile}</dt>
            <dd class="profile-name">{profile.displayName}</dd>
            {profile.username && (
              <>
                <dt>{texts.username}</dt>
                <dd>@{profile.username}</dd>
              </>
            )}
            {profile.telegramId !== null && (
              <>
                <dt>{texts.telegramId}</dt>
                <dd>{String(profile.telegramId)}</dd>
              </>
            )}
            {profile.planType && (
              <>
                <dt>{texts.plan}</dt>
                <dd>{profile.planType}</dd>
              </>
            )}
            {profile.isActive !== null && (
              <>
                <dt>{texts.active}</dt>
                <dd>{profile.isActive ? texts.yes : texts.no}</dd>
              </>
            )}
          </dl>
        )}
      </section>

      {account ? (
        <AccountCard account={account} language={language} texts={texts} onSupport={() => onOpen(account.supportUrl)} />
      ) : (
        <p class="empty pad">{texts.noSubscription}</p>
      )}
    </div>
  );
}
