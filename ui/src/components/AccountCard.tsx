import { formatDate, formatDaysLeft, formatDevices, formatTraffic, hasExpiry } from '../format';
import type { Language, Texts } from '../i18n';
import type { SubscriptionSnapshot } from '../types';

interface Props {
  account: SubscriptionSnapshot;
  language: Language;
  texts: Texts;
  onSupport: () => void;
}

export function AccountCard({ account, language, texts, onSupport }: Props) {
  const limit = account.trafficLimitBytes;
  const expires = hasExpiry(account.expireAt);
  const devicesLimit = account.hwid.deviceLimit;
  return (
    <section class="card account" data-section="account-card">
      <div class="account-head">
        <h2 class="account-title">{account.profileTitle}</h2>
        <button type="button" class="link-button" onClick={onSupport} disabled={!account.supportUrl}>
          {texts.support}
        </button>
      </div>
      <dl class="facts">
        <div class="fact">
          <dt>{texts.traffic}</dt>
          <dd>
            {formatTraffic(account.usedTrafficBytes, limit, language)}
            {limit > 0 && <progress max={limit} value={Math.min(account.usedTrafficBytes, limit)} />}
          </dd>
        </div>
        {account.bsTraffic && (
          <div class="fact">
            <dt>{texts.whitelistTraffic}</dt>
            <dd>
              {formatTraffic(account.bsTraffic.usedBytes, account.bsTraffic.limitBytes, language)}
            </dd>
          </div>
        )}
        <div class="fact">
          <dt>{texts.expires}</dt>
          <dd>
            {expires
              ? `${formatDate(account.expireAt, language)} · ${formatDaysLeft(account.daysLeft, language)}`
              : texts.noExpiry}
          </dd>
        </div>
        <div class="fact">
          <dt>{texts.devices}</dt>
          <dd>{formatDevices(account.hwid.devicesUsed, devicesLimit)}</dd>
        </div>
      </dl>
      {account.announce && <p class="announce">{account.announce}</p>}
    </section>
  );
}
