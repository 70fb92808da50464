/*
 * Stateless lookups turn SDL key presses and typed text into phone keys or window commands. The
 * same key can have an answer in two of them: Return is KEY_ENTER for the phone, yet with Alt held
 * it toggles fullscreen. A caller therefore has to ask for the window command first.
 */
#include "KeyMapping.h"

#include "osp/Controls.h"

namespace mimlow::desktop {

using namespace Osp::Ui;

std::optional<int> PhoneKeyFor(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_UP: return KEY_UP;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_ENTER;
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_ESCAPE: return KEY_CLEAR;
    case SDLK_c: return KEY_CAMERA;
    case SDLK_PAGEUP: return KEY_SIDE_UP;
    case SDLK_PAGEDOWN: return KEY_SIDE_DOWN;
    case SDLK_HOME: return KEY_OK;
    case SDLK_TAB: return KEY_SWITCH;
    case SDLK_END: return KEY_END;
    default: return std::nullopt;
  }
}

std::optional<int> PhoneKeyForText(std::string_view text) {
  // Empty text and characters of several UTF-8 bytes end here.
  if (text.size() != 1) return std::nullopt;
  const char c = text[0];
  // Counts on the digit codes being consecutive: '7' gives KEY_0 + 7.
  if (c >= '0' && c <= '9') return KEY_0 + (c - '0');
  if (c == '*') return KEY_ASTERISK;
  if (c == '#') return KEY_SHARP;
  return std::nullopt;
}

WindowCommand WindowCommandFor(SDL_Keycode key, Uint16 modifiers) {
  const bool ctrl = modifiers & KMOD_CTRL;
  const bool alt = modifiers & KMOD_ALT;
  // Chords come before the switch, which has no case for Return or Q, so without their modifier
  // both give None.
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) return WindowCommand::ToggleFullscreen;
  if (ctrl && key == SDLK_q) return WindowCommand::Quit;
  switch (key) {
    case SDLK_F11: return WindowCommand::ToggleFullscreen;
    case SDLK_F10: return WindowCommand::ToggleScreen;
    case SDLK_F12: return WindowCommand::Screenshot;
    case SDLK_F9: return WindowCommand::Record;
    // '+' is Shift+'=' on many layouts; both count.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return WindowCommand::ScaleUp;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return WindowCommand::ScaleDown;
    case SDLK_VOLUMEUP: return WindowCommand::VolumeUp;
    case SDLK_VOLUMEDOWN: return WindowCommand::VolumeDown;
    case SDLK_MUTE:
    case SDLK_AUDIOMUTE: return WindowCommand::Mute;
    // Only M looks at modifiers here; Ctrl+F11 still toggles fullscreen.
    case SDLK_m: return ctrl || alt ? WindowCommand::None : WindowCommand::Mute;
    default: return WindowCommand::None;
  }
}

}  // namespace mimlow::desktop
