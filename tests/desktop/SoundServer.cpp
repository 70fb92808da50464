/*
 * Runs a test's sound server from outside, through command-line tools: pactl changes its modules,
 * parec records the speaker's monitor into a raw file, and paplay feeds the microphone. The
 * devices' names are read from the environment on each call. Sound passes through files, so a
 * recording is only read back in Stop(), after its recorder is gone. Set-up failures are reported
 * as test failures, not thrown.
 */
#include "SoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace mimlow::test {

namespace fs = std::filesystem;

namespace {
std::string Env(const char* name) {
  // getenv gives null for an unset name, which a std::string cannot be built from; unset and empty
  // look the same to callers.
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

// The microphone's two names are not checked here and come back empty when unset.
bool OnSoundServer() { return !Env("PULSE_SERVER").empty() && !Env("MIMLOW_PULSE_SPEAKER").empty(); }
std::string ServerSpeaker() { return Env("MIMLOW_PULSE_SPEAKER"); }
std::string ServerMicFeed() { return Env("MIMLOW_PULSE_MIC_FEED"); }
std::string ServerMic() { return Env("MIMLOW_PULSE_MIC"); }

std::string Pactl(const std::string& arguments, int* status) { return Shell("pactl " + arguments, status); }

bool PactlSetUp(const std::string& arguments) {
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    Pactl(arguments, &status);
    if (status == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

SpeakerRecording::SpeakerRecording(const fs::path& folder) : file_(folder / "speaker-monitor.raw") {
  recorder_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/parec", "--device=" + ServerSpeaker() + ".monitor", "--rate=48000",
                               "--channels=2", "--format=s16le", "--latency-msec=100", file_.string()},
      folder);
  EXPECT_TRUE(recorder_->Started());
  // Recording once the monitor has delivered its first samples (silence),
  // so that nothing played from now on is missed at the start.
  for (int i = 0; i < 500; ++i) {
    std::error_code error;
    if (fs::file_size(file_, error) > 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the speaker's recording did not start";
}

std::vector<std::int16_t> SpeakerRecording::Stop() {
  // The recorder is destroyed before the file is opened. A second call finds no recorder and reads
  // the same file again.
  recorder_.reset();
  std::ifstream in(file_, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  // The left channel: the sink is stereo, and folding it back to mono
  // changes the level on some servers (PipeWire: by the square root of 2).
  std::vector<std::int16_t> frames(bytes.size() / 2);
  std::memcpy(frames.data(), bytes.data(), frames.size() * 2);
  std::vector<std::int16_t> samples;
  // Left and right alternate, so every second value is kept and a cut-off last frame is dropped:
  // 11 bytes make 5 values, of which 0 and 2 are kept.
  for (std::size_t i = 0; i + 1 < frames.size(); i += 2) samples.push_back(frames[i]);
  return samples;
}

void WriteWav(const fs::path& file, const std::vector<std::int16_t>& samples) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  // The RIFF size leaves out its own first 8 bytes of the 44-byte header: 700 ms is 33600 samples,
  // 67200 bytes, so 67236 is written.
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(48000), u32(96000), u16(2), u16(16);
  out.write("data", 4), u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

std::unique_ptr<ChildProcess> PlayIntoMicrophone(const fs::path& file, const fs::path& folder) {
  auto player = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/paplay", "--device=" + ServerMicFeed(), file.string()}, folder);
  EXPECT_TRUE(player->Started());
  return player;
}

Unplugged::Unplugged(const std::string& name) {
  // "index<TAB>module<TAB>arguments" for each loaded module.
  std::istringstream modules(Pactl("list short modules"));
  for (std::string line; std::getline(modules, line);) {
    const auto tab1 = line.find('\t');
    const auto tab2 = line.find('\t', tab1 + 1);
    // This covers a line without tabs too: tab1 + 1 then wraps to 0 and the second search also
    // finds nothing.
    if (tab2 == std::string::npos) continue;
    std::string arguments = line.substr(tab2 + 1);
    while (!arguments.empty() && (arguments.back() == '\t' || arguments.back() == ' ')) arguments.pop_back();
    // The name must be the first argument with another after it; the space keeps "mic" from
    // matching "mic2".
    if (arguments.find("sink_name=" + name + " ") == 0 || arguments.find("source_name=" + name + " ") == 0) {
      module_ = line.substr(tab1 + 1, tab2 - tab1 - 1);
      arguments_ = arguments;
      EXPECT_TRUE(PactlSetUp("unload-module " + line.substr(0, tab1)));
      return;
    }
  }
  ADD_FAILURE() << "no module makes " << name;
}

void Unplugged::PlugBackIn() {
  if (back_ || module_.empty()) return;
  // Set before loading, so the destructor does not load the module a second time after an explicit
  // call.
  back_ = true;
  EXPECT_TRUE(PactlSetUp("load-module " + module_ + " " + arguments_));
}

Unplugged::~Unplugged() { PlugBackIn(); }

std::vector<std::pair<std::size_t, std::size_t>> LoudRuns(const std::vector<std::int16_t>& samples, int level,
                                                          std::size_t gap) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= level) continue;
    // The run's end is one past its last loud sample, so the difference counts the quiet ones
    // between. With a gap of 3, loud samples at 0 and 3 join into [0, 4); at 0 and 4 they stay
    // apart.
    if (!runs.empty() && i - runs.back().second < gap) {
      runs.back().second = i + 1;
    } else {
      runs.push_back({i, i + 1});
    }
  }
  return runs;
}

}  // namespace mimlow::test
