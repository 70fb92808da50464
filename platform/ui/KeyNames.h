// Names of the platform's key codes, as scripts and logs write them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace osp::ui {

// "KEY_UP", "up" and "Up" all name KEY_UP.
std::optional<int> KeyCodeFromName(std::string_view name);
std::string KeyNameList();

}  // namespace osp::ui
