#include "KeyMapping.h"

#include "osp/Controls.h"

namespace mimlow::desktop {

using namespace Osp::Ui;

std::optional<int> PhoneKeyFor(SDL_Keycode key) {
  if (key >= SDLK_0 && key <= SDLK_9) return KEY_0 + (key - SDLK_0);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return KEY_1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_KP_0: return KEY_0;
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
    case SDLK_ASTERISK:
    case SDLK_KP_MULTIPLY: return KEY_ASTERISK;
    case SDLK_HASH: return KEY_SHARP;
    default: return std::nullopt;
  }
}

WindowCommand WindowCommandFor(SDL_Keycode key, Uint16 modifiers) {
  const bool ctrl = modifiers & KMOD_CTRL;
  const bool alt = modifiers & KMOD_ALT;
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) return WindowCommand::ToggleFullscreen;
  if (ctrl && key == SDLK_q) return WindowCommand::Quit;
  switch (key) {
    case SDLK_F10: return WindowCommand::ToggleScreen;
    case SDLK_F12: return WindowCommand::Screenshot;
    // '+' is Shift+'=' on many layouts; both count.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return WindowCommand::ScaleUp;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return WindowCommand::ScaleDown;
    default: return WindowCommand::None;
  }
}

}  // namespace mimlow::desktop
