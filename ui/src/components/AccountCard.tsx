import { formatDate, formatDaysLeft, formatDevices, formatTraffic, hasExpiry } from '../format';
import type { Language, Texts } from '../i18n';
import type { SubscriptionSnapshot } from '../types';

interface Props {
  account: SubscriptionSnapshot;
  language: Language;
  texts: Texts;
  onSupport: () => void;
  // Home shows the card in two lines so the server list keeps its room.
  compact?: boolean;
}

export function AccountCard({ account, language, texts, onSupport, compact = false }: Props) {
  const limit = account.trafficLimitBytes;
  const expires = hasExpiry(account.expireAt);
  const devicesLimit = account.hwid.deviceLimit;
  const traffic = formatTraffic(account.usedTrafficBytes, limit, language);
  const validity = expires
    ? `${formatDate(account.expireAt, language)} · ${formatDaysLeft(account.daysLeft, language)}`
    : texts.noExpiry;
  const bar = limit > 0 && (
    <progress max={limit} value={Math.min(account.usedTrafficBytes, limit)} aria-label={texts.traffic} />
  );
  return (
    <section class={compact ? 'card account compact' : 'card account'} data-section="account-card">
      <div class="account-head">
        <h2 class="account-title">{account.profileTitle}</h2>
        <button type="button" class="link-button" onClick={onSupport} disabled={!account.supportUrl}>
          {texts.support}
        </button>
      </div>
      {compact ? (
        <>
          <p class="account-line">
            <span title={texts.traffic}>{traffic}</span>
            <span aria-hidden="true"> · </span>
            <span title={texts.expires}>{expires ? formatDaysLeft(account.daysLeft, language) : texts.noExpiry}</span>
            <span aria-hidden="true"> · </span>
            <span title={texts.devices}>
              {texts.devices} {formatDevices(account.hwid.devicesUsed, devicesLimit)}
            </span>
          </p>
          {bar}
          {account.bsTraffic && (
            <p class="account-line sub">
              {texts.whitelistTraffic}:{' '}
              {formatTraffic(account.bsTraffic.usedBytes, account.bsTraffic.limitBytes, language)}
            </p>
          )}
        </>
      ) : (
        <dl class="facts">
          <div class="fact">
            <dt>{texts.traffic}</dt>
            {/* Inside the dd: a definition list holds only its terms and definitions. */}
            <dd>
              {traffic}
              {bar}
            </dd>
          </div>
          {account.bsTraffic && (
            <div class="fact">
              <dt>{texts.whitelistTraffic}</dt>
              <dd>{formatTraffic(account.bsTraffic.usedBytes, account.bsTraffic.limitBytes, language)}</dd>
            </div>
          )}
          <div class="fact">
            <dt>{texts.expires}</dt>
            <dd>{validity}</dd>
          </div>
          <div class="fact">
            <dt>{texts.devices}</dt>
            <dd>{formatDevices(account.hwid.devicesUsed, devicesLimit)}</dd>
          </div>
        </dl>
      )}
      {account.announce && <p class="announce">{account.announce}</p>}
    </section>
  );
}
