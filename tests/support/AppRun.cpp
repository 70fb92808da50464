/*
 * Turns one RunConfig into a headless host and a session on it, then runs OspMain in the test's
 * own process. At, Input and Touch all end up as entries in the host's schedule, so a test queues
 * them first, calls Run, which returns when OspMain does, and reads the log and trace afterwards.
 * Untimed, Matching and Find then work on copies of those lines or search them in place.
 */
#include "AppRun.h"

#include <unistd.h>

#include <fstream>

#include "app/Runner.h"
#include "av/JpegEncoder.h"
#include "ui/ControlInternals.h"

namespace mimlow::test {

namespace fs = std::filesystem;

fs::path FixtureResources() {
  // Built on the first call and kept for the whole process; the process id in the name keeps test
  // programs running side by side apart.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("mimlow-test-res-" + std::to_string(getpid()));
    fs::create_directories(d / "Video");
    osp::av::Image still = osp::av::Image::Filled(400, 240, 40, 40, 200);
    for (int y = 0; y < 240; ++y) {
      // Only columns 0 to 199 are repainted, so 200 to 399 keep the fill colour.
      for (int x = 0; x < 200; ++x) {
        std::uint8_t* p = still.Pixel(x, y);
        p[0] = 200, p[1] = 40, p[2] = 40;
      }
    }
    std::string error;
    auto jpeg = osp::av::EncodeJpeg(still, 2, error);
    std::ofstream(d / "static.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
    return d;
  }();
  return dir;
}

osp::runtime::Time Seconds(double s) { return osp::runtime::FromSeconds(s); }

AppRun::AppRun(RunConfig config) {
  headless::HeadlessConfig hc;
  hc.script = std::move(config.script);
  hc.duration = Seconds(config.duration);
  hc.tickOrigin = config.ticks;
  hc.keepSpeakerSamples = config.keepSpeakerSamples;
  hc.microphoneOutage = config.microphoneOutage;
  hc.speakerOutage = config.speakerOutage;
  hc.echo = config.echo;
  hc.clipOpenTime = Seconds(config.clipOpenTime);
  host_ = std::make_unique<headless::HeadlessHost>(std::move(hc));
  // The session gets the host and pointers to the sinks; all three are declared before session_,
  // so they are destroyed after it.
  session_ = std::make_unique<osp::runtime::Session>(
      *host_, osp::runtime::SessionOptions{config.res, config.log ? config.log : &log_,
                                           config.trace ? config.trace : &trace_});
}

AppRun::~AppRun() = default;

void AppRun::At(double seconds, std::function<void()> check) {
  host_->At(Seconds(seconds), [check = std::move(check)](osp::runtime::HostEvents&) { check(); });
}

void AppRun::Input(double seconds, std::function<void(osp::runtime::HostEvents&)> input) {
  host_->At(Seconds(seconds), std::move(input));
}

// A touch at 2.0 goes down at 2.0 and comes up at 2.1, at the same point.
void AppRun::Touch(double seconds, int x, int y) {
  Input(seconds, [x, y](osp::runtime::HostEvents& e) { e.OnTouch(osp::runtime::TouchPhase::Down, x, y); });
  Input(seconds + 0.1, [x, y](osp::runtime::HostEvents& e) { e.OnTouch(osp::runtime::TouchPhase::Up, x, y); });
}

int AppRun::Run(std::vector<std::string> arguments) {
  // The pointers lead into the by-value `arguments`, which outlives the call; the closing null is
  // not counted in argc.
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return OspMain(static_cast<int>(arguments.size()), argv.data());
}

// Null when no runner is current.
Osp::Ui::Controls::Form* AppRun::CurrentForm() {
  osp::app::Runner* runner = osp::app::Runner::Current();
  if (!runner) return nullptr;
  auto& frame = static_cast<osp::app::AppFrameImpl&>(runner->GetAppFrame()).FrameRef();
  return frame.GetInternals().current;
}

std::vector<std::string> Untimed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // Cuts after the first space only: "1.5 a b" becomes "a b", and a line without a space stays
    // whole.
    const size_t space = line.find(' ');
    out.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return out;
}

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) out.push_back(line);
  }
  return out;
}

int Find(const std::vector<std::string>& lines, const std::string& part, int from) {
  // A negative `from` starts at 0; one past the end finds nothing.
  for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
    if (lines[static_cast<size_t>(i)].find(part) != std::string::npos) return i;
  }
  return -1;
}

}  // namespace mimlow::test
