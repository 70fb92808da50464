/*
 * Translates a browser key's text to a phone key code, first through a table of exact,
 * case-sensitive names and then by arithmetic for the digits.
 */
#include "WebKeys.h"

#include <utility>

#include "osp/Controls.h"

namespace mimlow::web {

using namespace Osp::Ui;

std::optional<int> PhoneKeyFor(std::string_view domKey) {
  static constexpr std::pair<std::string_view, int> kNamed[] = {
      {"ArrowLeft", KEY_LEFT},   {"ArrowRight", KEY_RIGHT},  {"ArrowUp", KEY_UP},     {"ArrowDown", KEY_DOWN},
      {"Enter", KEY_ENTER},      {" ", KEY_SPACE},           {"Backspace", KEY_BACKSPACE},
      {"Escape", KEY_CLEAR},     {"c", KEY_CAMERA},          {"C", KEY_CAMERA},      {"PageUp", KEY_SIDE_UP},
      {"PageDown", KEY_SIDE_DOWN}, {"Home", KEY_OK},         {"Tab", KEY_SWITCH},    {"End", KEY_END},
      {"*", KEY_ASTERISK},       {"#", KEY_SHARP},
  };
  for (const auto& [name, code] : kNamed) {
    if (domKey == name) return code;
  }
  // "7" gives KEY_0 + 7, which needs the codes of the ten digits to be consecutive. Longer texts
  // that begin with a digit are not accepted.
  if (domKey.size() == 1 && domKey[0] >= '0' && domKey[0] <= '9') return KEY_0 + (domKey[0] - '0');
  return std::nullopt;
}

}  // namespace mimlow::web
