// The launcher's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mimlow {

struct Options {
  bool headless = false;
  std::optional<std::filesystem::path> res;
  std::optional<std::filesystem::path> log;
  std::optional<std::filesystem::path> trace;
  bool verbose = false;
  // desktop
  std::optional<int> scale;
  bool fullscreen = false;
  bool windowed = false;
  std::optional<std::string> micDevice;
  std::optional<std::string> speakerDevice;
  bool listAudioDevices = false;
  // headless
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> mic;
  std::optional<std::filesystem::path> speaker;
  std::optional<std::filesystem::path> screen;
  double durationSeconds = 30;
  long long tickOrigin = 0;
  std::optional<std::string> echo;  // GAIN:DELAY_MS
  // Hidden, for tests of missing and vanishing devices.
  bool noMicrophone = false;
  bool noSpeaker = false;
  std::optional<double> loseMicrophoneAt;
  std::optional<double> loseSpeakerAt;
  std::optional<double> restoreMicrophoneAt;
  std::optional<double> restoreSpeakerAt;

  // The options given that only a window uses, as they were written.
  std::vector<std::string> windowOptions;

  std::vector<std::string> appArguments;
  bool none = false;  // nothing at all was given on the command line
};

// Parses argv. When the launcher should stop at once (help, version, or a bad
// option, whose message has been printed) `exitCode` is set.
std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode);

}  // namespace mimlow
