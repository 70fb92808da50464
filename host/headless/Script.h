// The headless script: one event a line, "<seconds> <command> [args]",
// '#' starts a comment, times never decrease.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Clock.h"

namespace mimlow::headless {

enum class Command { Touch, Key, Background, Foreground, ScreenOff, ScreenOn, LowMemory, Say, Snapshot, Quit };

struct ScriptEvent {
  osp::runtime::Time at{};
  Command command = Command::Quit;
  int x = 0;
  int y = 0;
  int key = 0;
  std::filesystem::path file;  // say: the audio file; snapshot: the PNG
  int line = 0;
};

struct Script {
  std::vector<ScriptEvent> events;
};

// `name` is how errors name the text ("demo.script:3: ..."). Relative "say"
// files are taken from `inputDir`; relative snapshot files are kept as given.
std::optional<Script> ParseScript(std::string_view text, const std::string& name,
                                  const std::filesystem::path& inputDir, std::string& error);
std::optional<Script> LoadScript(const std::filesystem::path& path, std::string& error);

}  // namespace mimlow::headless
