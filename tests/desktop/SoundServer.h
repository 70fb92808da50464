// The private sound server that scripts/with-pulse.sh starts around a test:
// whether the test runs on one, a recording of its speaker, sound played into
// its microphone, and its modules unloaded and loaded again like a device
// unplugged and plugged in.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace mimlow::test {

// True when the environment names the server and its devices.
bool OnSoundServer();
std::string ServerSpeaker();   // the speaker sink
std::string ServerMicFeed();   // the sink the microphone hears
std::string ServerMic();       // the microphone source

// Everything the speaker plays from now on, 48000 Hz signed 16-bit mono:
// the recording has begun when the constructor returns.
class SpeakerRecording {
 public:
  explicit SpeakerRecording(const std::filesystem::path& folder);
  // Stops recording; what was heard.
  std::vector<std::int16_t> Stop();

 private:
  std::filesystem::path file_;
  std::unique_ptr<ChildProcess> recorder_;
};

// Writes 48000 Hz signed 16-bit mono samples as a WAV file.
void WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples);
// Plays the file into the microphone feed; returns at once.
std::unique_ptr<ChildProcess> PlayIntoMicrophone(const std::filesystem::path& file,
                                                 const std::filesystem::path& folder);
// A device going away: its module unloaded; and back, loaded again with
// the same arguments.
class Unplugged {
 public:
  explicit Unplugged(const std::string& name);  // a sink or source name
  void PlugBackIn();
  ~Unplugged();

 private:
  std::string module_;
  std::string arguments_;
  bool back_ = false;
};

// Runs pactl with these arguments; its standard output.
std::string Pactl(const std::string& arguments, int* status = nullptr);
// Runs a pactl step that changes the server's set-up, again every tenth of a
// second for ten seconds while a busy server refuses it; whether it took.
bool PactlSetUp(const std::string& arguments);

// Runs of samples louder than `level`, joined across gaps shorter than
// `gap` samples: [first, end) each.
std::vector<std::pair<std::size_t, std::size_t>> LoudRuns(const std::vector<std::int16_t>& samples, int level,
                                                          std::size_t gap);

// Samples the same but for rounding (PipeWire mixes in floating point).
inline bool Near(std::int16_t a, std::int16_t b) { return std::abs(a - b) <= 2; }

}  // namespace mimlow::test
