// Which phone key a desktop key stands for.
#pragma once

#include <SDL_keycode.h>

#include <optional>
#include <string_view>

namespace mimlow::desktop {

// The Osp::Ui::KeyCode for an SDL key, or nullopt for keys the phone has no
// counterpart of. The digits, '*' and '#' are not among them: they are read
// from the text a key types, so that every keyboard layout reaches them.
std::optional<int> PhoneKeyFor(SDL_Keycode key);

// The Osp::Ui::KeyCode for the text one key press typed ("0".."9", "*", "#").
std::optional<int> PhoneKeyForText(std::string_view text);

// What the window itself does with a key press, before the application sees
// any key.
// The volume keys are the platform's: the application never sees them.
enum class WindowCommand {
  None,
  Quit,
  ToggleFullscreen,
  ToggleScreen,
  Screenshot,
  Record,
  ScaleUp,
  ScaleDown,
  VolumeUp,
  VolumeDown,
  Mute
};
WindowCommand WindowCommandFor(SDL_Keycode key, Uint16 modifiers);

}  // namespace mimlow::desktop
