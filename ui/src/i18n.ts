// The page's own texts in Russian and English. Texts from outside (titles,
// announcements, host names) and the native side's status and error texts are
// shown as they come.

export type Language = 'ru' | 'en';

// The same rule as the tray's: English only for exactly "en", Russian for
// anything else, an unset setting included.
export function languageOf(setting: string | null | undefined): Language {
  return setting === 'en' ? 'en' : 'ru';
}

export interface Texts {
  hide: string;
  close: string;
  switchLanguage: string;
  subscriptionLink: string;
  linkPlaceholder: string;
  load: string;
  start: string;
  loading: string;
  traffic: string;
  whitelistTraffic: string;
  expires: string;
  noExpiry: string;
  devices: string;
  support: string;
  hosts: string;
  noHosts: string;
  unavailable: string;
  mode: string;
  modeProxy: string;
  modeTun: string;
  connect: string;
  connecting: string;
  disconnect: string;
  disconnecting: string;
  connected: string;
  disconnected: string;
  chooseHost: string;
  noCore: string;
  unknownCountry: string;
}

const RU: Texts = {
  hide: 'Свернуть',
  close: 'Закрыть',
  switchLanguage: 'Switch to English',
  subscriptionLink: 'Ссылка подписки',
  linkPlaceholder: 'Вставьте ссылку https://…',
  load: 'Загрузить',
  start: 'Вставьте ссылку подписки и нажмите «Загрузить», чтобы увидеть аккаунт и серверы.',
  loading: 'Загрузка…',
  traffic: 'Трафик',
  whitelistTraffic: 'Трафик белого списка',
  expires: 'Действует до',
  noExpiry: 'бессрочно',
  devices: 'Устройства',
  support: 'Поддержка',
  hosts: 'Серверы',
  noHosts: 'В подписке нет серверов',
  unavailable: 'недоступен',
  mode: 'Режим',
  modeProxy: 'Прокси',
  modeTun: 'TUN',
  connect: 'Подключить',
  connecting: 'Подключение…',
  disconnect: 'Отключить',
  disconnecting: 'Отключение…',
  connected: 'Подключено',
  disconnected: 'Отключено',
  chooseHost: 'Выберите сервер',
  noCore: 'Ядро не найдено',
  unknownCountry: 'Неизвестно',
};

const EN: Texts = {
  hide: 'Minimize',
  close: 'Close',
  switchLanguage: 'Переключить на русский',
  subscriptionLink: 'Subscription link',
  linkPlaceholder: 'Paste an https://… link',
  load: 'Load',
  start: 'Paste your subscription link and press Load to see the account and the servers.',
  loading: 'Loading…',
  traffic: 'Traffic',
  whitelistTraffic: 'Whitelist traffic',
  expires: 'Valid until',
  noExpiry: 'no expiry',
  devices: 'Devices',
  support: 'Support',
  hosts: 'Servers',
  noHosts: 'The subscription has no servers',
  unavailable: 'unavailable',
  mode: 'Mode',
  modeProxy: 'Proxy',
  modeTun: 'TUN',
  connect: 'Connect',
  connecting: 'Connecting…',
  disconnect: 'Disconnect',
  disconnecting: 'Disconnecting…',
  connected: 'Connected',
  disconnected: 'Disconnected',
  chooseHost: 'Choose a server',
  noCore: 'Core not found',
  unknownCountry: 'Unknown',
};

export function textsFor(language: Language): Texts {
  return language === 'en' ? EN : RU;
}

// The country's name in the page's language; the host list's English name
// when the runtime has no name for the code, and "Unknown" for "UN".
export function countryName(code: string, englishName: string, language: Language): string {
  if (!/^[A-Z]{2}$/.test(code) || code === 'UN') return textsFor(language).unknownCountry;
  try {
    const names = new Intl.DisplayNames([language], { type: 'region', fallback: 'none' });
    const name = names.of(code);
    if (name) return name;
  } catch {
    // An engine without region names keeps the English name.
  }
  return englishName;
}

// The two letters of a country code in a badge: Windows has no flag glyphs,
// so regional-indicator flags would show as letters or empty boxes there.
export function countryBadge(code: string): string {
  return /^[A-Z]{2}$/.test(code) && code !== 'UN' ? code : '—';
}
