// Which phone key a desktop key stands for.
#pragma once

#include <SDL_keycode.h>

#include <optional>

namespace mimlow::desktop {

// The Osp::Ui::KeyCode for an SDL key, or nullopt for keys the phone has no
// counterpart of.
std::optional<int> PhoneKeyFor(SDL_Keycode key);

// What the window itself does with a key press, before the application sees
// any key.
enum class WindowCommand { None, Quit, ToggleFullscreen, ToggleScreen, Screenshot, ScaleUp, ScaleDown };
WindowCommand WindowCommandFor(SDL_Keycode key, Uint16 modifiers);

}  // namespace mimlow::desktop
