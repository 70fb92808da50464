// Which phone key a browser key stands for: the same keys as on the desktop.
#pragma once

#include <optional>
#include <string_view>

namespace mimlow::web {

// The Osp::Ui::KeyCode for a KeyboardEvent's `key` value, or nullopt for keys
// the phone has no counterpart of. Digits, '*' and '#' are read from the key's
// text, so every keyboard layout reaches them.
std::optional<int> PhoneKeyFor(std::string_view domKey);

}  // namespace mimlow::web
