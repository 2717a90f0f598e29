import type { Texts } from '../i18n';
import { AccountIcon, GearIcon, HomeIcon, PulseIcon } from './Icons';

export type Tab = 'home' | 'account' | 'diagnostics' | 'settings';

interface Props {
  tab: Tab;
  texts: Texts;
  onTab: (tab: Tab) => void;
}

export function TabBar({ tab, texts, onTab }: Props) {
  const tabs: [Tab, string, () => preact.JSX.Element][] = [
    ['home', texts.tabHome, HomeIcon],
    ['account', texts.tabAccount, AccountIcon],
    ['diagnostics', texts.tabDiagnostics, PulseIcon],
    ['settings', texts.tabSettings, GearIcon],
  ];
  return (
    <nav class="tabbar" aria-label={texts.tabs}>
      {tabs.map(([name, label, Icon]) => (
        <button
          key={name}
          type="button"
          data-tab={name}
          class={name === tab ? 'tab chosen' : 'tab'}
          aria-current={name === tab ? 'page' : undefined}
          onClick={() => onTab(name)}
        >
          <Icon />
          <span>{label}</span>
        </button>
      ))}
    </nav>
  );
}
