// Runs the real application on the real platform with the headless backend,
// in the test's own process: schedule inputs and checks at virtual times,
// run, then read the log, trace and screen.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "osp/Controls.h"
#include "runtime/Session.h"

extern "C" int OspMain(int argc, char** argv);

namespace mimlow::test {

// A resource folder of the test's own: a 400 x 240 still picture, red on the
// left half and blue on the right, and an empty clip folder.
std::filesystem::path FixtureResources();

struct RunConfig {
  std::filesystem::path res = FixtureResources();
  long long ticks = 0;
  double duration = 30;
  headless::Script script = {};
  // Keep everything the speaker plays in memory (SpeakerSamples()). A long
  // run turns this off.
  bool keepSpeakerSamples = true;
  DeviceOutage microphoneOutage = {};
  DeviceOutage speakerOutage = {};
  std::optional<headless::EchoSettings> echo = {};
  double clipOpenTime = 0;  // seconds of the virtual clock
  // Where log and trace lines go instead of being kept for Log() and Trace().
  osp::runtime::LineSink* log = nullptr;
  osp::runtime::LineSink* trace = nullptr;
};

class AppRun {
 public:
  explicit AppRun(RunConfig config = {});
  ~AppRun();
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  osp::runtime::Faults& Faults() { return session_->GetFaults(); }
  headless::HeadlessHost& Host() { return *host_; }

  // Runs `check` on the event thread at `seconds` of virtual time.
  void At(double seconds, std::function<void()> check);
  // Delivers host input at `seconds`.
  void Input(double seconds, std::function<void(osp::runtime::HostEvents&)> input);
  void Touch(double seconds, int x, int y);

  // Calls OspMain with these arguments and returns its result.
  int Run(std::vector<std::string> arguments = {"mimlow"});

  std::vector<std::string> Trace() const { return trace_.Lines(); }
  std::vector<std::string> Log() const { return log_.Lines(); }

  // The current form while the application runs, looked at without tracing.
  static Osp::Ui::Controls::Form* CurrentForm();

 private:
  std::unique_ptr<headless::HeadlessHost> host_;
  osp::runtime::MemorySink log_;
  osp::runtime::MemorySink trace_;
  std::unique_ptr<osp::runtime::Session> session_;
};

osp::runtime::Time Seconds(double s);
// The lines without their leading time.
std::vector<std::string> Untimed(const std::vector<std::string>& lines);
// The lines that contain `part`.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& part);
// The position of the first line containing `part` at or after `from`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& part, int from = 0);

}  // namespace mimlow::test
