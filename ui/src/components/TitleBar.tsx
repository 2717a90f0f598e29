import type { Texts } from '../i18n';

interface Props {
  texts: Texts;
  languageLabel: string;
  onLanguage: () => void;
  onHide: () => void;
  onClose: () => void;
}

// The window has no system frame. The band is marked as the drag area; moving
// the window is the shell's job, since the page is not granted start_dragging.
export function TitleBar({ texts, languageLabel, onLanguage, onHide, onClose }: Props) {
  return (
    <header class="titlebar" data-drag-region>
      <span class="titlebar-name">SorvanelleVPN</span>
      <div class="titlebar-buttons">
        <button type="button" class="tb-button tb-lang" title={texts.switchLanguage} onClick={onLanguage}>
          {languageLabel}
        </button>
        <button type="button" class="tb-button" title={texts.hide} aria-label={texts.hide} onClick={onHide}>
          <span class="icon-hide" />
        </button>
        <button
          type="button"
          class="tb-button tb-close"
          title={texts.close}
          aria-label={texts.close}
          onClick={onClose}
        >
          <span class="icon-close" />
        </button>
      </div>
    </header>
  );
}
