/*
 * Translates between key names and key codes through one table, which serves both the lookup and
 * the printed list.
 */
#include "ui/KeyNames.h"

#include <cctype>

#include "osp/Controls.h"

namespace osp::ui {

namespace {

struct KeyName {
  const char* name;
  Osp::Ui::KeyCode code;
};

// Names must be upper case without the KEY_ prefix, since lookups compare them with upper-cased,
// stripped input. KeyNameList prints them in this order.
constexpr KeyName kKeys[] = {
    {"SIDE_UP", Osp::Ui::KEY_SIDE_UP}, {"SIDE_DOWN", Osp::Ui::KEY_SIDE_DOWN}, {"OK", Osp::Ui::KEY_OK},
    {"CLEAR", Osp::Ui::KEY_CLEAR},     {"CAMERA", Osp::Ui::KEY_CAMERA},       {"SWITCH", Osp::Ui::KEY_SWITCH},
    {"0", Osp::Ui::KEY_0},             {"1", Osp::Ui::KEY_1},                 {"2", Osp::Ui::KEY_2},
    {"3", Osp::Ui::KEY_3},             {"4", Osp::Ui::KEY_4},                 {"5", Osp::Ui::KEY_5},
    {"6", Osp::Ui::KEY_6},             {"7", Osp::Ui::KEY_7},                 {"8", Osp::Ui::KEY_8},
    {"9", Osp::Ui::KEY_9},             {"ASTERISK", Osp::Ui::KEY_ASTERISK},   {"SHARP", Osp::Ui::KEY_SHARP},
    {"LEFT", Osp::Ui::KEY_LEFT},       {"UP", Osp::Ui::KEY_UP},               {"DOWN", Osp::Ui::KEY_DOWN},
    {"RIGHT", Osp::Ui::KEY_RIGHT},     {"ENTER", Osp::Ui::KEY_ENTER},         {"BACKSPACE", Osp::Ui::KEY_BACKSPACE},
    {"SPACE", Osp::Ui::KEY_SPACE},     {"END", Osp::Ui::KEY_END},             {"POWER_HOLD", Osp::Ui::KEY_POWER_HOLD},
};

std::string Upper(std::string_view text) {
  std::string out;
  // The cast matters: toupper is undefined for negative values, which a plain char may hold.
  for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<int> KeyCodeFromName(std::string_view name) {
  std::string wanted = Upper(name);
  // The prefix is removed once, after upper-casing: "key_Up" becomes "KEY_UP", then "UP". A bare
  // "key_" becomes empty and matches nothing.
  if (wanted.starts_with("KEY_")) wanted.erase(0, 4);
  for (const KeyName& key : kKeys) {
    if (wanted == key.name) return key.code;
  }
  return std::nullopt;
}

// Gives "side_up, side_down, ok, ..."; the lower-case names are accepted back by KeyCodeFromName.
std::string KeyNameList() {
  std::string list;
  for (const KeyName& key : kKeys) {
    if (!list.empty()) list += ", ";
    for (const char* c = key.name; *c; ++c) list += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return list;
}

}  // namespace osp::ui
