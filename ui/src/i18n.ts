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
  hostDisabled: string;
  hostOffline: string;
  hostNoConfig: string;
  groupMain: string;
  groupWhitelist: string;
  testLatency: string;
  testingLatency: string;
  latencyMs: string;
  latencyTimeout: string;
  latencyMeasuring: string;
  mode: string;
  modeProxy: string;
  modeTun: string;
  connect: string;
  connecting: string;
  disconnect: string;
  disconnecting: string;
  connected: string;
  connectedLine: string;
  connectedLineNoTime: string;
  connectedLineNoHost: string;
  disconnected: string;
  connectFailed: string;
  noCoreLine: string;
  chooseHost: string;
  noCore: string;
  unknownCountry: string;
  restartAdmin: string;
  adminAdvice: string;
  connectAnyway: string;
  planWarnings: string;
  dismiss: string;
  updateOffer: string;
  updateInstall: string;
  updateInstalling: string;
  updateCheck: string;
  updateChecking: string;
  updateNone: string;
  updateTitle: string;
  updateCurrent: string;
  tabHome: string;
  tabAccount: string;
  tabDiagnostics: string;
  tabSettings: string;
  tabs: string;
  groupConnection: string;
  groupProtection: string;
  groupSplit: string;
  groupApp: string;
  groupAdvanced: string;
  defaultMode: string;
  tunStack: string;
  tunStackSystem: string;
  tunStackGvisor: string;
  tunStackMixed: string;
  killSwitch: string;
  killSwitchHint: string;
  dnsLeak: string;
  dnsLeakHint: string;
  splitMode: string;
  splitBlacklist: string;
  splitWhitelist: string;
  apps: string;
  noApps: string;
  addAppPick: string;
  addAppRunning: string;
  runningApps: string;
  noRunning: string;
  filter: string;
  remove: string;
  removeItem: string;
  addItem: string;
  domains: string;
  noDomains: string;
  newDomain: string;
  domainPlaceholder: string;
  addDomain: string;
  badDomain: string;
  bypassRu: string;
  bypassRuHint: string;
  language: string;
  theme: string;
  themeSystem: string;
  themeLight: string;
  themeDark: string;
  autostart: string;
  developerMode: string;
  developerModeHint: string;
  settingsUnreadable: string;
  appliesNextConnect: string;
  appStatus: string;
  version: string;
  state: string;
  coreProgram: string;
  coreAvailable: string;
  coreMissing: string;
  runtimeMessage: string;
  proxyHealth: string;
  repairProxy: string;
  cleanupOrphans: string;
  orphansKilled: string;
  orphansNone: string;
  repaired: string;
  notRepaired: string;
  externalIp: string;
  checkIp: string;
  checkRoute: string;
  checking: string;
  connections: string;
  noConnections: string;
  connectionsOffline: string;
  log: string;
  logEmpty: string;
  logMissing: string;
  exportReport: string;
  exporting: string;
  exported: string;
  exportCancelled: string;
  plannedConfig: string;
  securityProbe: string;
  runProbe: string;
  refresh: string;
  totals: string;
  signInTitle: string;
  signInHint: string;
  signIn: string;
  signInStarting: string;
  signInWaiting: string;
  openBot: string;
  cancel: string;
  signInExpired: string;
  signInCancelled: string;
  signInDone: string;
  profile: string;
  username: string;
  telegramId: string;
  plan: string;
  active: string;
  yes: string;
  no: string;
  noProfile: string;
  accountSummary: string;
  noSubscription: string;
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
  hostDisabled: 'отключён сервисом',
  hostOffline: 'не в сети',
  hostNoConfig: 'нет настроек подключения',
  groupMain: 'Основные',
  groupWhitelist: 'Белый список',
  testLatency: 'Проверить задержку',
  testingLatency: 'Проверка…',
  latencyMs: '{ms} мс',
  latencyTimeout: 'нет ответа',
  latencyMeasuring: 'измеряется',
  mode: 'Режим',
  modeProxy: 'Прокси',
  modeTun: 'TUN',
  connect: 'Подключить',
  connecting: 'Подключение…',
  disconnect: 'Отключить',
  disconnecting: 'Отключение…',
  connected: 'Подключено',
  connectedLine: 'Подключено · {host} · {mode} · {time}',
  connectedLineNoTime: 'Подключено · {host} · {mode}',
  connectedLineNoHost: 'Подключено · {mode}',
  disconnected: 'Отключено',
  connectFailed: 'Не удалось подключиться',
  noCoreLine: 'Отключено · Ядро не найдено',
  chooseHost: 'Выберите сервер',
  noCore: 'Ядро не найдено',
  unknownCountry: 'Неизвестно',
  restartAdmin: 'Перезапустить от имени администратора',
  adminAdvice: 'Для режима TUN нужны права администратора.',
  connectAnyway: 'Всё равно подключить',
  planWarnings: 'Перед подключением',
  dismiss: 'Скрыть',
  updateOffer: 'Доступна версия {version}',
  updateInstall: 'Скачать и установить',
  updateInstalling: 'Установка…',
  updateCheck: 'Проверить обновления',
  updateChecking: 'Проверка…',
  updateNone: 'Установлена последняя версия',
  updateTitle: 'Обновления',
  updateCurrent: 'Текущая версия',
  tabHome: 'Главная',
  tabAccount: 'Аккаунт',
  tabDiagnostics: 'Диагностика',
  tabSettings: 'Настройки',
  tabs: 'Разделы',
  groupConnection: 'Подключение',
  groupProtection: 'Защита',
  groupSplit: 'Раздельное туннелирование',
  groupApp: 'Приложение',
  groupAdvanced: 'Дополнительно',
  defaultMode: 'Режим по умолчанию',
  tunStack: 'Сетевой стек TUN',
  tunStackSystem: 'Системный',
  tunStackGvisor: 'gVisor',
  tunStackMixed: 'Смешанный',
  killSwitch: 'Kill switch',
  killSwitchHint: 'Пока VPN подключён, в сеть выходят только ядро и это приложение; после сбоя блокировка остаётся до следующего запуска приложения.',
  dnsLeak: 'Защита от утечки DNS',
  dnsLeakHint: 'Пока VPN подключён, Windows не рассылает DNS-запросы в обход выбранного DNS-сервера.',
  splitMode: 'Режим',
  splitBlacklist: 'Указанные программы идут напрямую',
  splitWhitelist: 'Через VPN идут только указанные программы',
  apps: 'Программы',
  noApps: 'Список программ пуст',
  addAppPick: 'Выбрать файл…',
  addAppRunning: 'Из запущенных…',
  runningApps: 'Запущенные программы',
  noRunning: 'Запущенные программы не найдены',
  filter: 'Фильтр',
  remove: 'Удалить',
  removeItem: 'Удалить {name}',
  addItem: 'Добавить {name}',
  domains: 'Домены напрямую',
  noDomains: 'Список доменов пуст',
  newDomain: 'Новый домен',
  domainPlaceholder: 'example.com',
  addDomain: 'Добавить',
  badDomain: 'Это не имя домена: {text}',
  bypassRu: 'Российские сайты напрямую',
  bypassRuHint: 'Домены .ru и российские сервисы открываются без VPN.',
  language: 'Язык',
  theme: 'Тема',
  themeSystem: 'Как в системе',
  themeLight: 'Светлая',
  themeDark: 'Тёмная',
  autostart: 'Запускать при входе в систему',
  developerMode: 'Режим разработчика',
  developerModeHint: 'Показывает план конфигурации и проверку безопасности в диагностике.',
  settingsUnreadable: 'Настройки не прочитаны, изменения не сохраняются.',
  appliesNextConnect: 'Изменения подключения вступят в силу при следующем подключении.',
  appStatus: 'Состояние приложения',
  version: 'Версия',
  state: 'Состояние',
  coreProgram: 'Ядро',
  coreAvailable: 'найдено',
  coreMissing: 'не найдено',
  runtimeMessage: 'Сообщение ядра',
  proxyHealth: 'Системный прокси',
  repairProxy: 'Восстановить прокси',
  cleanupOrphans: 'Завершить лишние ядра',
  orphansKilled: 'Завершено процессов: {count}',
  orphansNone: 'Лишних ядер нет',
  repaired: 'Настройки прокси восстановлены',
  notRepaired: 'Восстанавливать нечего',
  externalIp: 'Внешний IP',
  checkIp: 'Через прокси',
  checkRoute: 'Проверить маршрут',
  checking: 'Проверка…',
  connections: 'Соединения',
  noConnections: 'Открытых соединений нет',
  connectionsOffline: 'Соединения видны, пока VPN подключён',
  log: 'Журнал ядра',
  logEmpty: 'Журнал пуст',
  logMissing: 'Журнала ещё нет',
  exportReport: 'Сохранить отчёт',
  exporting: 'Сохранение…',
  exported: 'Отчёт сохранён: {path}',
  exportCancelled: 'Сохранение отменено',
  plannedConfig: 'План конфигурации',
  securityProbe: 'Проверка безопасности',
  runProbe: 'Запустить',
  refresh: 'Обновить',
  totals: 'Принято {down} · Отправлено {up}',
  signInTitle: 'Вход через Telegram',
  signInHint: 'Откроется бот, подтвердите вход там; подписка загрузится сама.',
  signIn: 'Войти через Telegram',
  signInStarting: 'Создание сессии…',
  signInWaiting: 'Ждём подтверждения в Telegram…',
  openBot: 'Открыть бота',
  cancel: 'Отмена',
  signInExpired: 'Время входа истекло. Попробуйте ещё раз.',
  signInCancelled: 'Вход отменён',
  signInDone: 'Вход выполнен',
  profile: 'Профиль',
  username: 'Имя пользователя',
  telegramId: 'Telegram ID',
  plan: 'Тариф',
  active: 'Активен',
  yes: 'да',
  no: 'нет',
  noProfile: 'Вы ещё не вошли',
  accountSummary: 'Подписка',
  noSubscription: 'Подписка не загружена',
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
  hostDisabled: 'turned off by the service',
  hostOffline: 'offline',
  hostNoConfig: 'no connection settings',
  groupMain: 'Main',
  groupWhitelist: 'Whitelist',
  testLatency: 'Test latency',
  testingLatency: 'Testing…',
  latencyMs: '{ms} ms',
  latencyTimeout: 'timeout',
  latencyMeasuring: 'measuring',
  mode: 'Mode',
  modeProxy: 'Proxy',
  modeTun: 'TUN',
  connect: 'Connect',
  connecting: 'Connecting…',
  disconnect: 'Disconnect',
  disconnecting: 'Disconnecting…',
  connected: 'Connected',
  connectedLine: 'Connected · {host} · {mode} · {time}',
  connectedLineNoTime: 'Connected · {host} · {mode}',
  connectedLineNoHost: 'Connected · {mode}',
  disconnected: 'Disconnected',
  connectFailed: 'Could not connect',
  noCoreLine: 'Disconnected · Core not found',
  chooseHost: 'Choose a server',
  noCore: 'Core not found',
  unknownCountry: 'Unknown',
  restartAdmin: 'Restart as administrator',
  adminAdvice: 'TUN mode needs administrator rights.',
  connectAnyway: 'Connect anyway',
  planWarnings: 'Before connecting',
  dismiss: 'Dismiss',
  updateOffer: 'Version {version} is available',
  updateInstall: 'Download and install',
  updateInstalling: 'Installing…',
  updateCheck: 'Check for updates',
  updateChecking: 'Checking…',
  updateNone: 'You have the latest version',
  updateTitle: 'Updates',
  updateCurrent: 'Current version',
  tabHome: 'Home',
  tabAccount: 'Account',
  tabDiagnostics: 'Diagnostics',
  tabSettings: 'Settings',
  tabs: 'Sections',
  groupConnection: 'Connection',
  groupProtection: 'Protection',
  groupSplit: 'Split tunnelling',
  groupApp: 'App',
  groupAdvanced: 'Advanced',
  defaultMode: 'Default mode',
  tunStack: 'TUN stack',
  tunStackSystem: 'System',
  tunStackGvisor: 'gVisor',
  tunStackMixed: 'Mixed',
  killSwitch: 'Kill switch',
  killSwitchHint: 'While connected, only the VPN core and this app may reach the network; after a crash the block stays until the app starts again.',
  dnsLeak: 'DNS-leak protection',
  dnsLeakHint: 'While connected, Windows stops sending DNS queries around the chosen DNS server.',
  splitMode: 'Mode',
  splitBlacklist: 'Listed apps go direct',
  splitWhitelist: 'Only listed apps use the VPN',
  apps: 'Apps',
  noApps: 'No apps listed',
  addAppPick: 'Choose a file…',
  addAppRunning: 'From running apps…',
  runningApps: 'Running apps',
  noRunning: 'No running apps found',
  filter: 'Filter',
  remove: 'Remove',
  removeItem: 'Remove {name}',
  addItem: 'Add {name}',
  domains: 'Direct domains',
  noDomains: 'No domains listed',
  newDomain: 'New domain',
  domainPlaceholder: 'example.com',
  addDomain: 'Add',
  badDomain: 'This is not a domain name: {text}',
  bypassRu: 'Russian sites go direct',
  bypassRuHint: '.ru domains and Russian services open without the VPN.',
  language: 'Language',
  theme: 'Theme',
  themeSystem: 'System',
  themeLight: 'Light',
  themeDark: 'Dark',
  autostart: 'Start at sign-in',
  developerMode: 'Developer mode',
  developerModeHint: 'Shows the planned configuration and the security probe in Diagnostics.',
  settingsUnreadable: 'The settings could not be read; changes are not saved.',
  appliesNextConnect: 'Connection changes take effect on the next connect.',
  appStatus: 'App status',
  version: 'Version',
  state: 'State',
  coreProgram: 'Core',
  coreAvailable: 'found',
  coreMissing: 'missing',
  runtimeMessage: 'Core message',
  proxyHealth: 'System proxy',
  repairProxy: 'Repair proxy',
  cleanupOrphans: 'End stray cores',
  orphansKilled: 'Processes ended: {count}',
  orphansNone: 'No stray cores',
  repaired: 'Proxy settings put back',
  notRepaired: 'Nothing to repair',
  externalIp: 'External IP',
  checkIp: 'Via proxy',
  checkRoute: 'Check route',
  checking: 'Checking…',
  connections: 'Connections',
  noConnections: 'No open connections',
  connectionsOffline: 'Connections show while connected',
  log: 'Core log',
  logEmpty: 'The log is empty',
  logMissing: 'No log yet',
  exportReport: 'Save report',
  exporting: 'Saving…',
  exported: 'Report saved: {path}',
  exportCancelled: 'Saving cancelled',
  plannedConfig: 'Planned configuration',
  securityProbe: 'Security probe',
  runProbe: 'Run',
  refresh: 'Refresh',
  totals: 'Down {down} · Up {up}',
  signInTitle: 'Sign in with Telegram',
  signInHint: 'The bot opens; confirm the sign-in there and the subscription loads by itself.',
  signIn: 'Sign in with Telegram',
  signInStarting: 'Creating a session…',
  signInWaiting: 'Waiting for confirmation in Telegram…',
  openBot: 'Open the bot',
  cancel: 'Cancel',
  signInExpired: 'The sign-in expired. Try again.',
  signInCancelled: 'Sign-in cancelled',
  signInDone: 'Signed in',
  profile: 'Profile',
  username: 'Username',
  telegramId: 'Telegram ID',
  plan: 'Plan',
  active: 'Active',
  yes: 'yes',
  no: 'no',
  noProfile: 'Not signed in yet',
  accountSummary: 'Subscription',
  noSubscription: 'No subscription loaded',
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

// A text with named places, "{host}", filled; a place without a value stays
// as written so a missing one shows rather than vanishing.
export function fill(text: string, values: Record<string, string | number>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    name in values ? String(values[name]) : whole,
  );
}
