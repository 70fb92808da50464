// The launcher in a real window on a virtual X display, driven by xdotool
// like a user: what it shows, where clicks land, and how it reacts to the
// window being hidden, switched off and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "AppRun.h"
#include "ChildProcess.h"
#include "XSession.h"
#include "av/PictureDecoder.h"
#include "av/PngWriter.h"

namespace mimlow::test {
namespace {

namespace fs = std::filesystem;

const char* kShown = "call Form::Show() = 0";

std::string Pressed(int x, int y) {
  return "event ITouchEventListener::OnTouchPressed(Panel, (" + std::to_string(x) + "," + std::to_string(y) + "),";
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display: run under scripts/with-xvfb.sh";
    ASSERT_TRUE(x_.Connected()) << "cannot reach the X display " << display;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("mimlow-desktop-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "mic.raw");  // the microphone hears silence
  }

  void TearDown() override {
    app_.reset();
    // A failed test keeps its trace, log and screenshots to look at.
    if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_);
  }

  // Starts the launcher in its window and waits until the form is shown.
  // `sound` replaces the disk sound card's variables.
  unsigned long Launch(std::vector<std::string> extra = {}, const fs::path& res = FixtureResources(),
                       std::optional<std::map<std::string, std::string>> sound = std::nullopt) {
    std::vector<std::string> argv = {MIMLOW_BINARY, "--res", res.string(), "--trace", Trace().string(),
                                     "--log", (folder_ / "log.txt").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    app_ = std::make_unique<ChildProcess>(argv, folder_,
                                          sound.value_or(std::map<std::string, std::string>{
                                              {"SDL_AUDIODRIVER", "disk"},
                                              {"SDL_DISKAUDIOFILEIN", (folder_ / "mic.raw").string()},
                                              {"SDL_DISKAUDIOFILE", (folder_ / "speaker.raw").string()},
                                          }));
    EXPECT_TRUE(app_->Started());
    const unsigned long window = x_.WaitForWindow();
    EXPECT_NE(window, 0u) << app_->Stderr();
    EXPECT_TRUE(WaitForLines(Trace(), kShown)) << app_->Stderr();
    return window;
  }

  // Ends the launcher with Ctrl+Q; its exit status.
  std::optional<int> Quit(unsigned long window) {
    x_.Key(window, "ctrl+q");
    const auto status = app_->Wait();
    if (status != 0) ADD_FAILURE() << "standard error:\n" << app_->Stderr() << "log:\n" << Log();
    return status;
  }

  std::string Log() const {
    std::string text;
    for (const auto& line : ReadLines(folder_ / "log.txt")) text += line + "\n";
    return text;
  }

  fs::path Trace() const { return folder_ / "trace.txt"; }

  XSession x_;
  fs::path folder_;
  std::unique_ptr<ChildProcess> app_;
};

osp::av::Image Decode(const fs::path& file) {
  std::string error;
  auto image = osp::av::DecodePicture(file, error);
  EXPECT_TRUE(image) << error;
  return image ? *image : osp::av::Image{};
}

fs::path HeadlessSnapshot(const fs::path& folder) {
  const fs::path script = folder / "snapshot.script";
  std::ofstream(script) << "0.5 snapshot headless.png\n1 quit\n";
  ChildProcess headless({MIMLOW_BINARY, "--headless", "--res", FixtureResources().string(), "--script",
                         script.string()},
                        folder);
  EXPECT_EQ(headless.Wait(), 0) << headless.Stderr();
  return folder / "headless.png";
}

std::vector<fs::path> Screenshots(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("mimlow-") && name.ends_with(".png")) found.push_back(entry.path());
  }
  return found;
}

TEST_F(DesktopWindow, StartsShowingTheStillPictureAsTheHeadlessRunDoes) {
  const osp::av::Image expected = Decode(HeadlessSnapshot(folder_));
  const unsigned long window = Launch({"--scale", "2"});
  ASSERT_NE(window, 0u);

  // F12 saves the screen as it was presented.
  x_.Key(window, "F12");
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "Screenshot saved to"));
  const auto shots = Screenshots(folder_);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(Decode(shots[0]) == expected) << "the screenshot differs from the headless snapshot";

  // And the window shows it, twice the size, pixel for pixel.
  const Geometry g = x_.GetGeometry(window);
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 480);
  const auto shown = x_.Grab(window);
  ASSERT_TRUE(shown);
  // For pictures of the window (MIMLOW_KEEP_WINDOW_GRAB=file.png).
  if (const char* keep = std::getenv("MIMLOW_KEEP_WINDOW_GRAB")) {
    std::string error;
    EXPECT_TRUE(osp::av::WritePng(*shown, keep, error)) << error;
  }
  int differing = 0;
  for (int y = 0; y < 480 && y < shown->height; ++y) {
    for (int x = 0; x < 800 && x < shown->width; ++x) {
      const std::uint8_t* a = shown->pixel(x, y);
      const std::uint8_t* b = expected.pixel(x / 2, y / 2);
      for (int c = 0; c < 3; ++c) differing += std::abs(a[c] - b[c]) > 2;
    }
  }
  EXPECT_EQ(differing, 0);

  // A second screenshot in the same second gets a name of its own.
  x_.Key(window, "F12");
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "Screenshot saved to", 2));
  EXPECT_EQ(Screenshots(folder_).size(), 2u);
  EXPECT_EQ(Quit(window), 0);
}

TEST_F(DesktopWindow, ClicksArriveAtScreenCoordinatesAtEveryScale) {
  struct Case {
    int scale;
    int x, y;  // screen
  };
  const Case cases[] = {{1, 10, 20}, {1, 399, 239}, {2, 100, 60}, {2, 0, 0}, {3, 250, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    fs::remove(Trace());
    const unsigned long window = Launch({"--scale", std::to_string(c.scale)});
    ASSERT_NE(window, 0u);
    ASSERT_EQ(x_.GetGeometry(window).width, 400 * c.scale);
    // The middle of the window pixels that show screen pixel (x, y).
    x_.Click(window, c.x * c.scale + c.scale / 2, c.y * c.scale + c.scale / 2);
    EXPECT_TRUE(WaitForLines(Trace(), "OnTouchReleased"));
    EXPECT_EQ(CountLines(Trace(), Pressed(c.x, c.y)), 1u);
    EXPECT_EQ(Quit(window), 0);
  }
}

TEST_F(DesktopWindow, ALargerWindowCentresThePictureAndIgnoresClicksOnTheBars) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  // 1000 x 600 holds the picture twice its size, with bars of 100 x 60 around it.
  ASSERT_TRUE(x_.Xdotool("windowmove --sync " + std::to_string(window) + " 0 0"));
  ASSERT_TRUE(x_.Xdotool("windowsize --sync " + std::to_string(window) + " 1000 600"));
  x_.Click(window, 50, 300);   // left bar
  x_.Click(window, 500, 30);   // top bar
  x_.Click(window, 950, 590);  // bottom right corner
  x_.Click(window, 100 + 2 * 10, 60 + 2 * 20);
  ASSERT_TRUE(WaitForLines(Trace(), "OnTouchReleased"));
  const auto presses = CountLines(Trace(), "OnTouchPressed");
  EXPECT_EQ(presses, 1u);
  EXPECT_EQ(CountLines(Trace(), Pressed(10, 20)), 1u);

  const auto shown = x_.Grab(window);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width, 1000);
  const std::uint8_t* bar = shown->pixel(50, 300);
  EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << "the bars are black";
  EXPECT_EQ(Quit(window), 0);
}

TEST_F(DesktopWindow, DraggingTheFingerMovesIt) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  const std::string w = std::to_string(window);
  ASSERT_TRUE(x_.Xdotool("mousemove --window " + w + " 50 50 mousedown 1 mousemove --window " + w +
                         " 120 80 mouseup 1"));
  ASSERT_TRUE(WaitForLines(Trace(), "OnTouchReleased"));
  EXPECT_EQ(CountLines(Trace(), Pressed(50, 50)), 1u);
  EXPECT_GE(CountLines(Trace(), "event ITouchEventListener::OnTouchMoved(Panel, (120,80),"), 1u);
  EXPECT_EQ(CountLines(Trace(), "event ITouchEventListener::OnTouchReleased(Panel, (120,80),"), 1u);
  EXPECT_EQ(Quit(window), 0);
}

TEST_F(DesktopWindow, HidingTheWindowSendsTheApplicationToTheBackgroundOnce) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  const std::string w = std::to_string(window);
  ASSERT_TRUE(x_.Xdotool("windowunmap --sync " + w));
  ASSERT_TRUE(WaitForLines(Trace(), "event Application::OnBackground()"));
  ASSERT_TRUE(x_.Xdotool("windowmap --sync " + w));
  ASSERT_TRUE(WaitForLines(Trace(), "event Application::OnForeground()"));
  ASSERT_TRUE(x_.Xdotool("windowunmap --sync " + w));
  ASSERT_TRUE(WaitForLines(Trace(), "event Application::OnBackground()", 2));
  ASSERT_TRUE(x_.Xdotool("windowmap --sync " + w));
  ASSERT_TRUE(WaitForLines(Trace(), "event Application::OnForeground()", 2));
  // Not Ctrl+Q: SDL settles keyboard focus a little after the window is
  // shown again, and a modifier pressed before that is forgotten.
  x_.Close(window);
  EXPECT_EQ(app_->Wait(), 0);
  EXPECT_EQ(CountLines(Trace(), "event Application::OnBackground()"), 2u);
  EXPECT_EQ(CountLines(Trace(), "event Application::OnForeground()"), 2u);
}

TEST_F(DesktopWindow, F10SwitchesTheScreenOffAndOn) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  x_.Key(window, "F10");
  ASSERT_TRUE(WaitForLines(Trace(), "event IScreenEventListener::OnScreenOff()"));
  // The platform shows black while the screen is off.
  const auto dark = x_.Grab(window);
  ASSERT_TRUE(dark);
  const std::uint8_t* p = dark->pixel(100, 120);
  EXPECT_EQ(p[0] + p[1] + p[2], 0);
  x_.Key(window, "F10");
  ASSERT_TRUE(WaitForLines(Trace(), "event IScreenEventListener::OnScreenOn()"));
  EXPECT_EQ(Quit(window), 0);
  EXPECT_EQ(CountLines(Trace(), "OnScreenOff"), 1u);
  EXPECT_EQ(CountLines(Trace(), "OnScreenOn"), 1u);
}

TEST_F(DesktopWindow, KeysReachTheFormAsPhoneKeys) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  struct Case {
    const char* xKey;
    int code;  // Osp::Ui::KeyCode
  };
  const Case cases[] = {{"Right", 22}, {"Return", 23}, {"c", 5}, {"Prior", 1}, {"Next", 2}, {"Escape", 4}, {"7", 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xKey);
    x_.Key(window, c.xKey);
    const std::string released = "event IKeyEventListener::OnKeyReleased(Form, " + std::to_string(c.code) + ")";
    EXPECT_TRUE(WaitForLines(Trace(), released));
    EXPECT_EQ(CountLines(Trace(), "event IKeyEventListener::OnKeyPressed(Form, " + std::to_string(c.code) + ")"), 1u);
  }
  // Held past the keyboard's repeat delay: still one press.
  x_.Xdotool("keydown space sleep 1.2 keyup space");
  EXPECT_TRUE(WaitForLines(Trace(), "event IKeyEventListener::OnKeyReleased(Form, 25)"));
  EXPECT_EQ(CountLines(Trace(), "event IKeyEventListener::OnKeyPressed(Form, 25)"), 1u);
  EXPECT_EQ(Quit(window), 0);
}

TEST_F(DesktopWindow, ClosingTheWindowEndsTheApplicationNormally) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  x_.Close(window);
  EXPECT_EQ(app_->Wait(), 0) << app_->Stderr();
  EXPECT_EQ(CountLines(Trace(), "event Application::OnAppTerminating(AppRegistry, false)"), 1u);
}

TEST_F(DesktopWindow, PlusAndMinusChangeTheScale) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  x_.Key(window, "plus");
  ASSERT_TRUE(x_.Xdotool("sleep 0.3"));
  EXPECT_EQ(x_.GetGeometry(window).width, 800);
  x_.Key(window, "minus");
  ASSERT_TRUE(x_.Xdotool("sleep 0.3"));
  EXPECT_EQ(x_.GetGeometry(window).width, 400);
  x_.Key(window, "minus");
  ASSERT_TRUE(x_.Xdotool("sleep 0.3"));
  EXPECT_EQ(x_.GetGeometry(window).width, 400) << "never below 1";
  EXPECT_EQ(Quit(window), 0);
}

// Sound in which every sample can be traced back: a silent second, `loud`
// seconds counting through the byte values, and a quiet second within
// 129..176 that ends the utterance. Nothing but the silence holds 128.
std::vector<std::uint8_t> Utterance(int loud) {
  std::vector<std::uint8_t> s(32000, 128);
  for (int k = 0; k < loud; ++k) {
    for (int i = 0; i < 32000; ++i) s.push_back(static_cast<std::uint8_t>((i + 37 * k) % 256 == 128 ? 127 : (i + 37 * k) % 256));
  }
  for (int i = 0; i < 32000; ++i) s.push_back(static_cast<std::uint8_t>(129 + i % 48));
  return s;
}

// The application's own log lines, without their times.
std::vector<std::string> FormMainLog(const fs::path& log) {
  std::vector<std::string> lines;
  for (const auto& line : ReadLines(log)) {
    if (line.find("FormMain::") != std::string::npos) lines.push_back(line.substr(line.find(' ') + 1));
  }
  return lines;
}

TEST_F(DesktopWindow, TheMimicCycleRunsThroughTheRealDevicesAsItDoesHeadless) {
  const std::vector<std::uint8_t> heard = Utterance(3);  // the utterance: seconds 1 to 4, four buffers
  std::ofstream(folder_ / "mic.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(heard.data()), static_cast<std::streamsize>(heard.size()));
  const fs::path res = MIMLOW_SOURCE_DIR "/res";
  const osp::av::Image still = Decode(res / "static.jpg");
  const unsigned long window = Launch({"--scale", "1"}, res);
  ASSERT_NE(window, 0u);

  // The talking clip comes onto the window while the utterance plays back.
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "> Prepared OK", 1, std::chrono::seconds(20))) << Log();
  int moving = 0;
  for (int i = 0; i < 8; ++i) {
    x_.Xdotool("sleep 0.2");
    const auto shown = x_.Grab(window);
    ASSERT_TRUE(shown);
    int differing = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 40; x < 360; ++x) differing += std::abs(shown->pixel(x, y)[0] - still.pixel(x, y)[0]) > 24;
    }
    moving += differing > 200;
  }
  EXPECT_GT(moving, 0) << "the talking clip's frames showed in the window";
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "> StopPlayBack", 1, std::chrono::seconds(20))) << Log();
  EXPECT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInBufferIsFilled", 6)) << "listening again";
  EXPECT_EQ(Quit(window), 0);

  // The speaker file holds the four captured seconds, byte for byte and back
  // to back, as signed 16-bit samples at 48000 a second.
  std::ifstream in(folder_ / "speaker.raw", std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  const auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; });
  ASSERT_NE(first, samples.end()) << "nothing was played";
  std::vector<std::uint8_t> played;
  for (auto it = first; it != samples.end() && played.size() < 4 * 32000; ++it) {
    played.push_back(static_cast<std::uint8_t>((*it >> 8) + 128));
  }
  const std::vector<std::uint8_t> captured(heard.begin() + 32000, heard.begin() + 5 * 32000);
  EXPECT_TRUE(played == captured) << "the replay differs from the captured bytes";

  // The same sound headless gives the same application log, times aside.
  const fs::path wav = folder_ / "mic.wav";
  {
    std::ofstream out(wav, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4), u32(36 + static_cast<std::uint32_t>(heard.size())), out.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(32000), u32(32000), u16(1), u16(8);
    out.write("data", 4), u32(static_cast<std::uint32_t>(heard.size()));
    out.write(reinterpret_cast<const char*>(heard.data()), static_cast<std::streamsize>(heard.size()));
  }
  ChildProcess headless({MIMLOW_BINARY, "--headless", "--res", res.string(), "--mic", wav.string(), "--duration", "9",
                         "--log", (folder_ / "headless.log").string()},
                        folder_);
  ASSERT_EQ(headless.Wait(), 0) << headless.Stderr();
  auto desktopLog = FormMainLog(folder_ / "log.txt");
  auto headlessLog = FormMainLog(folder_ / "headless.log");
  const size_t cycle = std::min<size_t>(headlessLog.size(), desktopLog.size());
  ASSERT_GT(cycle, 10u);
  const auto stop = std::find_if(headlessLog.begin(), headlessLog.end(), [](const std::string& l) {
    return l.find("> StopPlayBack") != std::string::npos;
  });
  ASSERT_NE(stop, headlessLog.end());
  const auto upTo = static_cast<size_t>(stop - headlessLog.begin()) + 1;
  EXPECT_EQ(std::vector<std::string>(desktopLog.begin(), desktopLog.begin() + static_cast<long>(upTo)),
            std::vector<std::string>(headlessLog.begin(), headlessLog.begin() + static_cast<long>(upTo)));
}

}  // namespace

// SDL's disk driver cannot be unplugged: the hidden --lose-*-at and
// --restore-*-at options make the launcher send itself the events SDL sends
// when a device goes away and when one is plugged in.
TEST_F(DesktopWindow, AMicrophoneUnpluggedWhileListeningIsReportedAndTheApplicationGoesOn) {
  const unsigned long window =
      Launch({"--scale", "1", "--lose-microphone-at", "1.5", "--restore-microphone-at", "2.5"});
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInInterrupted()")) << Log();
  EXPECT_TRUE(WaitForLines(folder_ / "log.txt", "[Error] microphone lost: the microphone was disconnected")) << Log();
  EXPECT_TRUE(WaitForLines(Trace(), "event IAudioInEventListener::OnAudioInReleased()")) << Log();
  // Touches still reach the form and start its clips.
  x_.Click(window, 70, 120);
  EXPECT_TRUE(WaitForLines(Trace(), "call Player::OpenFile(")) << Log();
  EXPECT_EQ(Quit(window), 0);
}

// Seven seconds heard (six loud, one quiet) replay from about 8 s to 12.7 s;
// the speaker goes at 10 s.
TEST_F(DesktopWindow, ASpeakerUnpluggedMidReplayLetsTheReplayEndAndListeningResume) {
  const std::vector<std::uint8_t> heard = Utterance(6);
  std::ofstream(folder_ / "mic.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(heard.data()), static_cast<std::streamsize>(heard.size()));
  const unsigned long window =
      Launch({"--scale", "1", "--lose-speaker-at", "10", "--restore-speaker-at", "11"});
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "> Prepared OK", 1, std::chrono::seconds(20))) << Log();
  ASSERT_TRUE(WaitForLines(Trace(), "event IAudioOutEventListener::OnAudioOutInterrupted(AudioOut)", 1,
                           std::chrono::seconds(20)))
      << Log();
  EXPECT_TRUE(WaitForLines(folder_ / "log.txt", "[Error] speaker lost: the speaker was disconnected")) << Log();
  EXPECT_TRUE(WaitForLines(Trace(), "event IAudioOutEventListener::OnAudioOutReleased(AudioOut)")) << Log();
  // The rest of the replay plays into nothing, and the cycle goes on.
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "> StopPlayBack", 1, std::chrono::seconds(20))) << Log();
  const auto trace = ReadLines(Trace());
  const int lost = Find(trace, "OnAudioOutInterrupted");
  EXPECT_GE(Find(trace, "call AudioOut::Unprepare() = 0", lost), 0) << "the replay ended after the loss";
  EXPECT_TRUE(WaitForLines(Trace(), "call AudioIn::Start() = 0", 2)) << "listening again";
  EXPECT_EQ(Quit(window), 0);
}

// No sound server to reach and no sound card: one line on standard error,
// the reason in the log, the window's title says so, and nothing else
// reaches the terminal (ALSA's library has much to say).
TEST_F(DesktopWindow, WithoutAnySoundTheWindowSaysSoInItsTitleAndStandardErrorHasOneLine) {
  const unsigned long window =
      Launch({"--scale", "1"}, FixtureResources(),
             std::map<std::string, std::string>{{"SDL_AUDIODRIVER", ""},
                                                {"PULSE_SERVER", "unix:" + (folder_ / "no-server").string()},
                                                {"PIPEWIRE_REMOTE", (folder_ / "no-server").string()},
                                                {"JACK_NO_START_SERVER", "1"}});
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "[Error] no microphone:")) << Log();
  EXPECT_TRUE(x_.Xdotool("getwindowname " + std::to_string(window) + " | grep -qx 'Mimlow (no microphone)'"));
  EXPECT_EQ(Quit(window), 0);
  const std::string err = app_->Stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.starts_with("mimlow: no microphone: ")) << err;
}

}  // namespace mimlow::test
