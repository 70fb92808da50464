// The launcher in a real window on a virtual X display, driven by xdotool
// like a user: what it shows, where clicks land, and how it reacts to the
// window being hidden, switched off and closed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "AppRun.h"
#include "FileContents.h"
#include "SourceLines.h"
#include "ChildProcess.h"
#include "SmallDisk.h"
#include "XSession.h"
#include "av/ClipDecoder.h"
#include "av/PictureDecoder.h"
#include "av/PngWriter.h"

namespace mimlow::test {
namespace {

namespace fs = std::filesystem;
using test::Contents;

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
  // With `logFile` false the log goes where it goes without --log; `sound`
  // replaces the disk sound card's variables.
  unsigned long Launch(std::vector<std::string> extra = {}, const fs::path& res = FixtureResources(),
                       bool logFile = true, std::optional<std::map<std::string, std::string>> sound = std::nullopt) {
    std::vector<std::string> argv = {MIMLOW_BINARY, "--res", res.string(), "--trace", Trace().string()};
    if (logFile) argv.insert(argv.end(), {"--log", (folder_ / "log.txt").string()});
    argv.insert(argv.end(), extra.begin(), extra.end());
    app_ = std::make_unique<ChildProcess>(argv, folder_, Environment(sound));
    EXPECT_TRUE(app_->Started());
    const unsigned long window = x_.WaitForWindow();
    EXPECT_NE(window, 0u) << app_->Stderr();
    EXPECT_TRUE(WaitForLines(Trace(), kShown)) << app_->Stderr();
    return window;
  }

  // SDL's disk sound card unless `sound` says otherwise, and the test's own
  // user folders.
  std::map<std::string, std::string> Environment(
      std::optional<std::map<std::string, std::string>> sound = std::nullopt) const {
    auto environment = sound.value_or(DiskSound());
    environment.insert({{"HOME", (folder_ / "home").string()},
                        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                        {"XDG_STATE_HOME", (folder_ / "state").string()},
                        {"XDG_PICTURES_DIR", (folder_ / "pictures").string()},
                        {"XDG_VIDEOS_DIR", (folder_ / "videos").string()}});
    return environment;
  }

  std::map<std::string, std::string> DiskSound() const {
    return {{"SDL_AUDIODRIVER", "disk"},
            {"SDL_DISKAUDIOFILEIN", (folder_ / "mic.raw").string()},
            {"SDL_DISKAUDIOFILE", (folder_ / "speaker.raw").string()}};
  }

  // Waits until the window shows `picture` `factor` times its size with its
  // corner at (x, y) and black all around it; how many colour values differ
  // at the last look, 0 when it did.
  int DiffersFromShowing(unsigned long window, const osp::av::Image& picture, int factor, int x, int y) {
    int differing = -1;
    for (int look = 0; look < 100 && differing != 0; ++look) {
      if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const auto shown = x_.Grab(window);
      if (!shown) continue;
      differing = 0;
      for (int wy = 0; wy < shown->height; ++wy) {
        for (int wx = 0; wx < shown->width; ++wx) {
          const int px = (wx - x) / factor, py = (wy - y) / factor;
          const bool inside = wx >= x && wy >= y && px < picture.width && py < picture.height;
          const std::uint8_t black[4] = {0, 0, 0, 255};
          const std::uint8_t* want = inside ? picture.Pixel(px, py) : black;
          const std::uint8_t* got = shown->Pixel(wx, wy);
          for (int c = 0; c < 3; ++c) differing += std::abs(got[c] - want[c]) > 2;
        }
      }
    }
    return differing;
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
  fs::path Pictures() const { return folder_ / "pictures" / "Mimlow"; }

  // Waits until the title holds `part` (or, with `present` false, no longer
  // does).
  bool WaitForTitle(unsigned long window, const std::string& part, bool present = true) {
    for (int i = 0; i < 500; ++i) {
      if ((x_.Title(window).find(part) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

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

// Docks group the window with its menu entry and show the icon it carries.
TEST_F(DesktopWindow, CarriesTheMenuEntrysClassAndTheIcon) {
  std::ifstream entry(fs::path(MIMLOW_SOURCE_DIR) / "data" / "io.github.mimlow.mimlow.desktop");
  std::string line, wmClass;
  while (std::getline(entry, line)) {
    if (line.starts_with("StartupWMClass=")) wmClass = line.substr(line.find('=') + 1);
  }
  ASSERT_FALSE(wmClass.empty()) << "the desktop entry names no StartupWMClass";

  const unsigned long window = Launch();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(x_.WindowClass(window), wmClass);
  const auto icons = x_.IconSizes(window);
  EXPECT_NE(std::find(icons.begin(), icons.end(), std::pair{64, 64}), icons.end()) << "no 64 x 64 window icon";
  EXPECT_EQ(Quit(window), 0);
}

TEST_F(DesktopWindow, StartsShowingTheStillPictureAsTheHeadlessRunDoes) {
  const osp::av::Image expected = Decode(HeadlessSnapshot(folder_));
  const unsigned long window = Launch({"--scale", "2"});
  ASSERT_NE(window, 0u);

  // F12 saves the screen as it was presented, in the user's pictures, and
  // says where on standard error and, for two seconds, in the title.
  x_.Key(window, "F12");
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "Screenshot saved to"));
  const auto shots = Screenshots(Pictures());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(Decode(shots[0]) == expected) << "the screenshot differs from the headless snapshot";
  EXPECT_TRUE(WaitForLines(folder_ / "stderr.txt", "mimlow: screenshot saved to " + shots[0].string()));
  EXPECT_TRUE(WaitForTitle(window, "screenshot saved to " + shots[0].string())) << x_.Title(window);
  EXPECT_TRUE(WaitForTitle(window, "screenshot saved", false)) << x_.Title(window);
  EXPECT_EQ(x_.Title(window), "Mimlow");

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
      const std::uint8_t* a = shown->Pixel(x, y);
      const std::uint8_t* b = expected.Pixel(x / 2, y / 2);
      for (int c = 0; c < 3; ++c) differing += std::abs(a[c] - b[c]) > 2;
    }
  }
  EXPECT_EQ(differing, 0);

  // A second screenshot in the same second gets a name of its own.
  x_.Key(window, "F12");
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "Screenshot saved to", 2));
  EXPECT_EQ(Screenshots(Pictures()).size(), 2u);
  EXPECT_EQ(Quit(window), 0);
}

// Where GL would run in software, as under Xvfb, the X server scales the
// screen; SDL's software renderer draws it when the user chooses SDL's
// renderer. Either way each new picture fills the window's middle at the
// largest whole scale that fits, with black bars around it.
TEST_F(DesktopWindow, EitherWayOfDrawingShowsEachPictureScaledWithBlackBars) {
  const osp::av::Image still = Decode(HeadlessSnapshot(folder_));
  const osp::av::Image dark = osp::av::Image::Filled(400, 240, 0, 0, 0);
  struct Case {
    const char* how;
    std::map<std::string, std::string> renderer;
  };
  const Case cases[] = {
      {"the X server scales", {}},
      {"SDL's software renderer", {{"SDL_RENDER_DRIVER", "software"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove(Trace());
    auto environment = DiskSound();
    environment.insert(c.renderer.begin(), c.renderer.end());
    const unsigned long window = Launch({"--scale", "1"}, FixtureResources(), true, environment);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(DiffersFromShowing(window, still, 1, 0, 0), 0);
    // 1000 x 600 holds the picture twice its size, with bars of 100 x 60 around it.
    ASSERT_TRUE(x_.Xdotool("windowmove --sync " + std::to_string(window) + " 0 0"));
    ASSERT_TRUE(x_.Xdotool("windowsize --sync " + std::to_string(window) + " 1000 600"));
    EXPECT_EQ(DiffersFromShowing(window, still, 2, 100, 60), 0);
    // The pictures that follow: black with the screen off, the still again.
    x_.Key(window, "F10");
    ASSERT_TRUE(WaitForLines(Trace(), "event IScreenEventListener::OnScreenOff()"));
    EXPECT_EQ(DiffersFromShowing(window, dark, 2, 100, 60), 0);
    x_.Key(window, "F10");
    ASSERT_TRUE(WaitForLines(Trace(), "event IScreenEventListener::OnScreenOn()"));
    EXPECT_EQ(DiffersFromShowing(window, still, 2, 100, 60), 0);
    EXPECT_EQ(Quit(window), 0);
  }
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
  const std::uint8_t* bar = shown->Pixel(50, 300);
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
  const std::uint8_t* p = dark->Pixel(100, 120);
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
  // '*' and '#' as typed, whatever keys type them: Shift+8 is '*' here, not 8.
  const Case cases[] = {{"Right", 22}, {"Return", 23}, {"c", 5},        {"Prior", 1},
                        {"Next", 2},   {"Escape", 4},  {"7", 14},       {"shift+8", 17},
                        {"numbersign", 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xKey);
    x_.Key(window, c.xKey);
    const std::string released = "event IKeyEventListener::OnKeyReleased(Form, " + std::to_string(c.code) + ")";
    EXPECT_TRUE(WaitForLines(Trace(), released));
    EXPECT_EQ(CountLines(Trace(), "event IKeyEventListener::OnKeyPressed(Form, " + std::to_string(c.code) + ")"), 1u);
  }
  EXPECT_EQ(CountLines(Trace(), "event IKeyEventListener::OnKeyPressed(Form, 15)"), 0u) << "Shift+8 typed an 8";
  x_.Key(window, "KP_Multiply");
  EXPECT_TRUE(WaitForLines(Trace(), "event IKeyEventListener::OnKeyReleased(Form, 17)", 2));
  // Held past the keyboard's repeat delay: still one press, whether the key
  // is read as a key or from its text.
  x_.Xdotool("keydown space sleep 1.2 keyup space");
  EXPECT_TRUE(WaitForLines(Trace(), "event IKeyEventListener::OnKeyReleased(Form, 25)"));
  EXPECT_EQ(CountLines(Trace(), "event IKeyEventListener::OnKeyPressed(Form, 25)"), 1u);
  x_.Xdotool("keydown 3 sleep 1.2 keyup 3");
  EXPECT_TRUE(WaitForLines(Trace(), "event IKeyEventListener::OnKeyReleased(Form, 10)"));
  EXPECT_EQ(CountLines(Trace(), "event IKeyEventListener::OnKeyPressed(Form, 10)"), 1u);
  EXPECT_EQ(Quit(window), 0);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// F11 toggles full screen as Alt+Enter does; Escape leaves it, and only
// outside full screen is it the phone's clear key. Each run opens as the
// one before was left.
TEST_F(DesktopWindow, F11AndEscapeChangeFullScreenAndTheNextRunRemembers) {
  const fs::path settings = folder_ / "config" / "mimlow" / "window.conf";
  const std::string clear = "event IKeyEventListener::OnKeyPressed(Form, 4)";
  struct Case {
    std::vector<std::string> keys;
    bool fullscreenAfter;
    std::size_t clearKeys;
  } cases[] = {
      {{"F11"}, true, 0},
      {{"Escape"}, false, 0},  // opened in full screen, as left
      {{"alt+Return"}, true, 0},
      {{"Escape", "Escape"}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    fs::remove(Trace());
    const unsigned long window = Launch({});
    ASSERT_NE(window, 0u);
    for (const std::string& key : c.keys) {
      x_.Key(window, key);
      ASSERT_TRUE(x_.Xdotool("sleep 0.2"));
    }
    EXPECT_EQ(Quit(window), 0);
    EXPECT_NE(ReadFile(settings).find(c.fullscreenAfter ? "fullscreen=true" : "fullscreen=false"), std::string::npos)
        << ReadFile(settings);
    EXPECT_EQ(CountLines(Trace(), clear), c.clearKeys);
  }
}

// Pixels of `shown` that differ from `picture` drawn `factor` times its size
// at (left, top), black around it.
int DifferingPixels(const osp::av::Image& shown, const osp::av::Image& picture, int left, int top, int factor) {
  int differing = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const std::uint8_t* a = shown.Pixel(x, y);
      const int px = x - left, py = y - top;
      const bool inside = px >= 0 && py >= 0 && px < picture.width * factor && py < picture.height * factor;
      const std::uint8_t* b = inside ? picture.Pixel(px / factor, py / factor) : nullptr;
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs |= std::abs(a[c] - (b ? b[c] : 0)) > 2;
      differing += differs;
    }
  }
  return differing;
}

// Without a window manager nobody else makes a full-screen window cover the
// screen: it must still cover it exactly, the picture centred at the largest
// whole scale with black bars around, and a click must land where the
// picture shows it, whether full screen came from the command line or F11.
// Leaving it gives the window back its size and the whole picture.
TEST_F(DesktopWindow, FullScreenWithoutAWindowManagerCoversTheScreenAndClicksLandWhereDrawn) {
  const osp::av::Image expected = Decode(HeadlessSnapshot(folder_));
  const Geometry screen = x_.ScreenGeometry();
  const int factor = std::min(screen.width / 400, screen.height / 240);
  const int left = (screen.width - 400 * factor) / 2, top = (screen.height - 240 * factor) / 2;
  // Waits until the window's width is (or, with `is` false, is no longer) `width`.
  auto geometryOnceWidth = [&](unsigned long window, int width, bool is) {
    Geometry g = x_.GetGeometry(window);
    for (int i = 0; i < 200 && (g.width == width) != is; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      g = x_.GetGeometry(window);
    }
    return g;
  };
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "F11" : "--fullscreen");
    fs::remove(Trace());
    std::vector<std::string> options = {"--scale", "2"};
    if (!byKey) options.push_back("--fullscreen");
    const unsigned long window = Launch(options);
    ASSERT_NE(window, 0u);
    if (byKey) x_.Key(window, "F11");
    const Geometry g = geometryOnceWidth(window, screen.width, true);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, screen.width);
    EXPECT_EQ(g.height, screen.height);
    ASSERT_TRUE(x_.Xdotool("sleep 0.3"));  // the picture drawn at the new size
    const auto shown = x_.GrabScreen();
    ASSERT_TRUE(shown);
    if (const char* keep = std::getenv("MIMLOW_KEEP_SCREEN_GRAB")) {
      std::string error;
      EXPECT_TRUE(osp::av::WritePng(*shown, keep, error)) << error;
    }
    EXPECT_EQ(DifferingPixels(*shown, expected, left, top, factor), 0);

    // The middle of the pixels that show screen pixel (10, 20), in the
    // display's coordinates.
    ASSERT_TRUE(x_.Xdotool("mousemove " + std::to_string(left + 10 * factor + factor / 2) + " " +
                           std::to_string(top + 20 * factor + factor / 2) + " click 1"));
    EXPECT_TRUE(WaitForLines(Trace(), "OnTouchReleased"));
    EXPECT_EQ(CountLines(Trace(), Pressed(10, 20)), 1u);

    x_.Key(window, "Escape");
    const Geometry back = geometryOnceWidth(window, screen.width, false);
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.height, 480);
    ASSERT_TRUE(x_.Xdotool("sleep 0.3"));
    const auto windowShown = x_.Grab(window);
    ASSERT_TRUE(windowShown);
    EXPECT_EQ(DifferingPixels(*windowShown, expected, 0, 0, 2), 0);
    EXPECT_EQ(Quit(window), 0);
  }
}

// --windowed and --fullscreen hold for their run whatever was remembered,
// and leave what was remembered as it was. Escape tells the two apart: it
// leaves full screen, and in a window it is the clear key.
TEST_F(DesktopWindow, WindowedAndFullscreenHoldForTheirRunWhateverWasRemembered) {
  const fs::path settings = folder_ / "config" / "mimlow" / "window.conf";
  const std::string clear = "event IKeyEventListener::OnKeyPressed(Form, 4)";
  struct Case {
    const char* remembered;
    const char* option;
    std::size_t clearKeys;
  } cases[] = {
      {"scale=2\nfullscreen=true\n", "--windowed", 1},
      {"scale=2\nfullscreen=false\n", "--fullscreen", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    fs::remove(Trace());
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << c.remembered;
    const unsigned long window = Launch({c.option});
    ASSERT_NE(window, 0u);
    x_.Key(window, "Escape");
    ASSERT_TRUE(x_.Xdotool("sleep 0.2"));
    EXPECT_EQ(Quit(window), 0);
    EXPECT_EQ(CountLines(Trace(), clear), c.clearKeys);
    EXPECT_EQ(ReadFile(settings), c.remembered);
  }
}

// The scale is remembered too; one given on the command line is for that run.
TEST_F(DesktopWindow, TheNextRunOpensAtTheScaleLeft) {
  const fs::path settings = folder_ / "config" / "mimlow" / "window.conf";
  unsigned long window = Launch({});
  ASSERT_NE(window, 0u);
  const int fitted = x_.GetGeometry(window).width / 400;
  ASSERT_GE(fitted, 2) << "the virtual display fits at least twice the screen";
  x_.Key(window, "minus");
  ASSERT_TRUE(x_.Xdotool("sleep 0.3"));
  EXPECT_EQ(Quit(window), 0);
  EXPECT_EQ(ReadFile(settings), "scale=" + std::to_string(fitted - 1) + "\nfullscreen=false\n");

  window = Launch({});
  ASSERT_NE(window, 0u);
  EXPECT_EQ(x_.GetGeometry(window).width, 400 * (fitted - 1));
  EXPECT_EQ(Quit(window), 0);

  window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  EXPECT_EQ(x_.GetGeometry(window).width, 400);
  EXPECT_EQ(Quit(window), 0);
  EXPECT_EQ(ReadFile(settings), "scale=" + std::to_string(fitted - 1) + "\nfullscreen=false\n");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct RecordedClip {
  int width = 0, height = 0;
  int frames = 0;
  std::chrono::nanoseconds lastFrame{0};
  std::vector<std::chrono::nanoseconds> changes;  // each picture unlike the one before
  std::optional<std::chrono::nanoseconds> soundOnset;   // the first loud sample
  std::size_t samples = 0;
  int peak = 0;  // the loudest sample
  bool hasAudio = false;
  int emptyPanels = 0;  // pictures of the clip's panel with nothing in it
};

// Whether a recorded window shows the clip's panel with no picture in it
// yet: white all over (the panel spans x 40 to 360).
bool ShowsAnEmptyPanel(const osp::av::Image& image) {
  if (image.width != 400 || image.height != 240) return false;
  for (int y = 8; y < 240; y += 16) {
    for (int x = 48; x < 352; x += 16) {
      const std::uint8_t* p = image.Pixel(x, y);
      if (p[0] < 230 || p[1] < 230 || p[2] < 230) return false;
    }
  }
  return true;
}

RecordedClip ReadRecording(const fs::path& file) {
  RecordedClip clip;
  osp::av::ClipDecoder decoder;
  std::string error;
  EXPECT_TRUE(decoder.Open(file, error)) << error;
  clip.width = decoder.Width();
  clip.height = decoder.Height();
  clip.hasAudio = decoder.HasAudio();
  osp::av::ClipItem item;
  std::optional<osp::av::Image> last;
  while (decoder.Next(item, error) == osp::av::ClipDecoder::Status::Ok) {
    if (auto* frame = std::get_if<osp::av::VideoFrame>(&item)) {
      ++clip.frames;
      clip.lastFrame = frame->pts;
      if (ShowsAnEmptyPanel(frame->picture.Pixels())) ++clip.emptyPanels;
      if (last && !(frame->picture.Pixels() == *last)) clip.changes.push_back(frame->pts);
      last = frame->picture.Pixels();
      continue;
    }
    const auto& block = std::get<osp::av::AudioBlock>(item);
    for (std::int16_t s : block.samples) clip.peak = std::max(clip.peak, std::abs(static_cast<int>(s)));
    for (std::size_t i = 0; i < block.samples.size() && !clip.soundOnset; ++i) {
      if (std::abs(block.samples[i]) > 1500) {
        clip.soundOnset = block.pts + std::chrono::nanoseconds(static_cast<std::int64_t>(i) * 1'000'000'000 /
                                                               osp::av::ClipDecoder::kAudioRate);
      }
    }
    clip.samples += block.samples.size();
  }
  EXPECT_EQ(error, "");
  return clip;
}

std::vector<fs::path> Recordings(const fs::path& folder) {
  std::vector<fs::path> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".mp4") found.push_back(entry.path());
  }
  return found;
}

// F9 records what the window shows and the speaker plays into the user's
// videos folder, until F9 again or the end of the run; the title says so.
TEST_F(DesktopWindow, F9RecordsTheScreenAndTheSoundUntilPressedAgainOrTheWindowCloses) {
  const fs::path videos = folder_ / "videos" / "Mimlow";
  const fs::path res = fs::path(MIMLOW_SOURCE_DIR) / "res";
  unsigned long window = Launch({"--scale", "1"}, res);
  ASSERT_NE(window, 0u);
  x_.Key(window, "F9");
  ASSERT_TRUE(WaitForLines(folder_ / "stderr.txt", "mimlow: recording to " + videos.string()));
  EXPECT_TRUE(WaitForTitle(window, "Mimlow - recording")) << x_.Title(window);
  x_.Click(window, 70, 120);  // the horn: a clip with sound
  ASSERT_TRUE(WaitForLines(Trace(), "event IPlayerEventListener::OnPlayerEndOfClip()"));
  ASSERT_TRUE(x_.Xdotool("sleep 0.3"));
  x_.Key(window, "F9");
  ASSERT_TRUE(WaitForLines(folder_ / "stderr.txt", "mimlow: recording saved to " + videos.string()));
  EXPECT_TRUE(WaitForTitle(window, "recording saved to")) << x_.Title(window);
  ASSERT_EQ(Recordings(videos).size(), 1u);
  const RecordedClip clip = ReadRecording(Recordings(videos)[0]);
  EXPECT_EQ(clip.width, 400);
  EXPECT_EQ(clip.height, 240);
  EXPECT_GT(clip.frames, 10) << "the horn clip's frames";
  EXPECT_TRUE(clip.hasAudio);
  // While the clip's first picture waits for its sound, the window keeps the
  // still picture rather than the clip's empty panel.
  EXPECT_EQ(clip.emptyPanels, 0);
  // The horn's sound lies where its pictures do, when the speaker played it:
  // a player far behind (under a sanitizer on a busy machine) may leave out
  // a late clip's sound altogether. The recording's first change is from
  // the still picture to the clip's first, so its second change is the
  // clip's first change. A picture shown late, or left out, by an event
  // thread held up only comes later, so the earliest of them tells where
  // the pictures were meant to be.
  std::ifstream played(folder_ / "speaker.raw", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(played), {}};
  bool heard = false;
  for (std::size_t i = 0; i + 1 < bytes.size() && !heard; i += 2) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    heard = std::abs(v) > 1500;
  }
  if (heard) {
    const RecordedClip horn = ReadRecording(res / "Video" / "horn.avi.3GP");
    ASSERT_TRUE(clip.changes.size() >= 2 && !horn.changes.empty() && clip.soundOnset && horn.soundOnset);
    const auto ms = [](std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto pictures = clip.changes[1] - horn.changes[0];
    std::string shown;
    // Up to the clip's first repeated picture (a gap longer than the first
    // change, one frame in): the encoder refines a repeated picture over a
    // few frames, so from there the recording has changes the clip has not.
    for (std::size_t i = 1; i < clip.changes.size() && i - 1 < horn.changes.size(); ++i) {
      if (i > 1 && horn.changes[i - 1] - horn.changes[i - 2] > horn.changes[0]) break;
      pictures = std::min(pictures, clip.changes[i] - horn.changes[i - 1]);
      shown += " " + std::to_string(static_cast<int>(ms(clip.changes[i] - horn.changes[i - 1])));
    }
    const auto offset = (*clip.soundOnset - *horn.soundOnset) - pictures;
    const std::string detail = "sound " + std::to_string(ms(offset)) + " ms after its picture; the sound at " +
                               std::to_string(ms(*clip.soundOnset - *horn.soundOnset)) + " ms, the pictures at" + shown;
    if (kSanitized) {
      // Tasks there run many times slower and queue up behind each other, so
      // what was posted together is stamped apart: noted, not held to.
      std::cerr << "note: " << detail << "\n";
    } else {
      EXPECT_LE(std::abs(ms(offset)), 40.0) << detail;
    }
  } else {
    std::cerr << "note: the speaker did not play the horn's sound; its timing in the recording is not checked\n";
  }
  // Picture and sound last as long as each other: the clip and a moment more.
  const double pictureSeconds = std::chrono::duration<double>(clip.lastFrame).count();
  const double soundSeconds = static_cast<double>(clip.samples) / osp::av::ClipDecoder::kAudioRate;
  EXPECT_GT(pictureSeconds, 1.0);
  EXPECT_NEAR(soundSeconds, pictureSeconds, 0.1);
  EXPECT_EQ(Quit(window), 0);

  // Closing the window while recording still leaves a whole file.
  window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  x_.Key(window, "F9");
  ASSERT_TRUE(WaitForLines(folder_ / "stderr.txt", "mimlow: recording to "));
  ASSERT_TRUE(x_.Xdotool("sleep 1"));
  x_.Close(window);
  EXPECT_EQ(app_->Wait(), 0) << app_->Stderr();
  ASSERT_EQ(Recordings(videos).size(), 2u);
  for (const fs::path& file : Recordings(videos)) {
    const RecordedClip whole = ReadRecording(file);
    EXPECT_GE(whole.frames, 2) << file;
    EXPECT_TRUE(whole.hasAudio) << file;
  }
}

// The keyboard's volume keys and `m` are the platform's volume, as a phone's
// are: the application hears nothing of them, the title shows the volume
// for a moment, the speaker plays at it and a recording holds what it
// played; the next run starts at the volume left.
TEST_F(DesktopWindow, TheVolumeKeysSetTheSpeakersVolumeWhichRecordingsHoldAndTheNextRunKeeps) {
  const fs::path videos = folder_ / "videos" / "Mimlow";
  const fs::path res = fs::path(MIMLOW_SOURCE_DIR) / "res";
  unsigned long window = Launch({"--scale", "1"}, res);
  ASSERT_NE(window, 0u);
  struct Press {
    const char* key;
    const char* title;
  } presses[] = {
      {"XF86AudioLowerVolume", "Mimlow - volume 90%"}, {"XF86AudioLowerVolume", "Mimlow - volume 80%"},
      {"XF86AudioRaiseVolume", "Mimlow - volume 90%"}, {"XF86AudioMute", "Mimlow - volume muted"},
      {"m", "Mimlow - volume 90%"},                     {"XF86AudioLowerVolume", "Mimlow - volume 80%"},
      {"XF86AudioLowerVolume", "Mimlow - volume 70%"}, {"XF86AudioLowerVolume", "Mimlow - volume 60%"},
      {"XF86AudioLowerVolume", "Mimlow - volume 50%"},
  };
  for (const Press& press : presses) {
    x_.Key(window, press.key);
    EXPECT_TRUE(WaitForTitle(window, press.title)) << press.key << ": " << x_.Title(window);
  }
  EXPECT_TRUE(WaitForTitle(window, "volume", false)) << "shown for a moment: " << x_.Title(window);

  x_.Key(window, "F9");
  ASSERT_TRUE(WaitForLines(folder_ / "stderr.txt", "mimlow: recording to " + videos.string()));
  x_.Click(window, 70, 120);  // the horn: a clip with sound
  ASSERT_TRUE(WaitForLines(Trace(), "event IPlayerEventListener::OnPlayerEndOfClip()"));
  ASSERT_TRUE(x_.Xdotool("sleep 0.3"));
  x_.Key(window, "F9");
  ASSERT_TRUE(WaitForLines(folder_ / "stderr.txt", "mimlow: recording saved to " + videos.string()));
  EXPECT_EQ(Quit(window), 0);
  EXPECT_EQ(CountLines(Trace(), "event IKeyEventListener::"), 0u) << "the application is not told";

  // Half way is an eighth of the amplitude: the horn's loudest sample, as
  // the speaker played it and as the recording holds it.
  std::ifstream played(folder_ / "speaker.raw", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(played), {}};
  int speakerPeak = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    speakerPeak = std::max(speakerPeak, std::abs(static_cast<int>(v)));
  }
  const int hornPeak = ReadRecording(res / "Video" / "horn.avi.3GP").peak;
  ASSERT_GT(hornPeak, 8000);
  EXPECT_NEAR(speakerPeak, hornPeak / 8.0, 2) << "the horn at full volume peaks at " << hornPeak;
  ASSERT_EQ(Recordings(videos).size(), 1u);
  EXPECT_NEAR(ReadRecording(Recordings(videos)[0]).peak, speakerPeak, speakerPeak * 0.2)
      << "the recording is made at the volume heard";

  const std::vector<std::string> kept = ReadLines(folder_ / "config" / "mimlow" / "window.conf");
  EXPECT_NE(std::find(kept.begin(), kept.end(), "volume=5"), kept.end());
  window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  x_.Key(window, "XF86AudioRaiseVolume");
  EXPECT_TRUE(WaitForTitle(window, "Mimlow - volume 60%")) << x_.Title(window);
  EXPECT_EQ(Quit(window), 0);
}

// A videos folder that cannot be made: the warning says why, and the run goes on.
TEST_F(DesktopWindow, ARecordingThatCannotStartSaysWhy) {
  std::ofstream(folder_ / "videos") << "a file where the folder should be";
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  x_.Key(window, "F9");
  EXPECT_TRUE(WaitForLines(folder_ / "stderr.txt", "EXCEPTION"));
  EXPECT_TRUE(WaitForLines(folder_ / "stderr.txt", "> Recording not started: cannot make the folder"));
  EXPECT_TRUE(WaitForTitle(window, "Mimlow - recording not started")) << x_.Title(window);
  EXPECT_EQ(Quit(window), 0);
}

// The time of the first record holding `part`, in seconds from the start.
double LogTime(const fs::path& log, const std::string& part) {
  for (const auto& line : ReadLines(log)) {
    if (line.find(part) != std::string::npos) return std::stod(line);
  }
  ADD_FAILURE() << "no record holds \"" << part << "\"";
  return 0;
}

// How long a recording's pictures and sound play, decoded to the end.
struct Played {
  double pictures, sound;
};
Played Play(const fs::path& file) {
  const RecordedClip clip = ReadRecording(file);
  return {std::chrono::duration<double>(clip.lastFrame).count(),
          static_cast<double>(clip.samples) / osp::av::ClipDecoder::kAudioRate};
}

// The most a recording cut off may lack: its last fragment (up to 1.1 s),
// what is on its way to the file, and a tenth of a second for the last
// picture of a still screen to last and for a failure to be told.
// ThreadSanitizer's builds run the writer's threads many times slower.
constexpr double kLostAtMost = kSanitized ? 3.0 : 1.75;

// However the run ends, the recording is kept: a signal that asks the
// program to end finishes it as closing the window does, and one that kills
// the program leaves all but about the last second of it, playable to the
// end. The screenshot's record marks a moment just before the end.
TEST_F(DesktopWindow, ARecordingSurvivesEveryEndOfTheRun) {
  const struct {
    int signal;
    bool finished;
  } cases[] = {{SIGHUP, true}, {SIGINT, true}, {SIGTERM, true}, {SIGQUIT, true}, {SIGKILL, false}};
  const fs::path videos = folder_ / "videos" / "Mimlow";
  for (const auto& c : cases) {
    const std::string name = std::string("SIG") + sigabbrev_np(c.signal);
    SCOPED_TRACE(name);
    fs::remove_all(videos);
    const fs::path log = folder_ / (name + ".log");
    const unsigned long window = Launch({"--scale", "1", "--log", log.string()}, FixtureResources(), false);
    ASSERT_NE(window, 0u);
    x_.Key(window, "F9");
    ASSERT_TRUE(WaitForLines(log, "Recording to "));
    ASSERT_TRUE(x_.Xdotool("sleep 2.5"));
    x_.Key(window, "F12");
    ASSERT_TRUE(WaitForLines(log, "Screenshot saved to"));
    app_->Signal(c.signal);
    const auto status = app_->Wait();
    const double recorded = LogTime(log, "Screenshot saved to") - LogTime(log, "Recording to ");
    const auto files = Recordings(videos);
    ASSERT_EQ(files.size(), 1u);
    const Played played = Play(files[0]);
    std::cerr << "note: " << name << ": pictures " << played.pictures << " s, sound " << played.sound << " s, "
              << recorded << " s before the end\n";
    if (c.finished) {
      EXPECT_EQ(status, 0) << app_->Stderr();
      EXPECT_NE(app_->Stderr().find("mimlow: " + name + ": ended as when the window is closed"), std::string::npos)
          << app_->Stderr();
      const double whole = LogTime(log, "Recording saved to") - LogTime(log, "Recording to ");
      for (double length : {played.pictures, played.sound}) {
        EXPECT_GE(length, recorded);
        EXPECT_LE(length, whole + 0.05);
      }
    } else {
      EXPECT_EQ(status, std::nullopt) << "not ended by the signal";
      for (double length : {played.pictures, played.sound}) {
        EXPECT_GE(length, recorded - kLostAtMost);
        EXPECT_LE(length, recorded + 0.5);
      }
    }
  }
}

// A disk that fills while recording: the recording stops at once, says so
// in the title and on standard error, and keeps what was written, playable
// to its end; the run goes on.
TEST_F(DesktopWindow, ARecordingOnAFullDiskStopsAtOnceAndKeepsWhatWasWritten) {
  const fs::path videos = folder_ / "videos" / "Mimlow";
  SmallDisk disk(videos, 128 * 1024);  // a few seconds of Mimlow's still picture
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  const unsigned long window = Launch({"--scale", "1"}, fs::path(MIMLOW_SOURCE_DIR) / "res");
  ASSERT_NE(window, 0u);
  x_.Key(window, "F9");
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "Recording to "));
  ASSERT_TRUE(WaitForLines(folder_ / "stderr.txt", "> Recording stopped: ", 1, std::chrono::seconds(30)));
  EXPECT_NE(app_->Stderr().find(": cannot write (No space left on device); the file keeps what was recorded until then"),
            std::string::npos)
      << app_->Stderr();
  EXPECT_TRUE(WaitForTitle(window, "Mimlow - recording stopped: cannot write the file")) << x_.Title(window);
  // Told as soon as it failed: the file lacks no more than a recording cut off.
  const double recorded = LogTime(folder_ / "log.txt", "Recording stopped: ") -
                          LogTime(folder_ / "log.txt", "Recording to ");
  EXPECT_EQ(Quit(window), 0);
  const auto files = Recordings(videos);
  ASSERT_EQ(files.size(), 1u);
  const Played played = Play(files[0]);
  std::cerr << "note: kept pictures " << played.pictures << " s, sound " << played.sound << " s of " << recorded
            << " s recorded\n";
  for (double length : {played.pictures, played.sound}) {
    EXPECT_GE(length, 1.0);
    EXPECT_GE(length, recorded - kLostAtMost);
    EXPECT_LE(length, recorded);
  }
}

// The terminal shows only warnings and errors; the whole log is in the
// user's state folder, unless the command line asks otherwise.
TEST_F(DesktopWindow, TheTerminalStaysQuietAndTheLogGoesToTheStateFolder) {
  struct Case {
    std::vector<std::string> options;
    bool infoOnStderr;
    bool stateFile;
  } cases[] = {
      {{}, false, true},
      {{"--verbose"}, true, true},
      {{"--log", "-"}, true, false},
  };
  const fs::path noPictures = folder_ / "empty-res";
  fs::create_directories(noPictures);
  const fs::path stateLog = folder_ / "state" / "mimlow" / "mimlow.log";
  const std::string info =
      "INFO " + AppRecord("int OspMain(int, char**)", "app/p16_MimlowEntry.cpp", "Application started.");
  const char* error = "> [Error] picture \"static.jpg\" cannot be used";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    fs::remove_all(folder_ / "state");
    const unsigned long window = Launch(c.options, noPictures, false);
    ASSERT_NE(window, 0u);
    x_.Key(window, "ctrl+q");
    ASSERT_EQ(app_->Wait(), 0) << app_->Stderr();
    const std::string stderrText = app_->Stderr();
    EXPECT_NE(stderrText.find(error), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find(info) != std::string::npos, c.infoOnStderr) << stderrText;
    EXPECT_EQ(fs::exists(stateLog), c.stateFile);
    if (c.stateFile) {
      EXPECT_EQ(CountLines(stateLog, info), 1u);
      EXPECT_EQ(CountLines(stateLog, error), 1u);
    }
  }
}

// Two windows at once share the state folder's log: each run opens with a
// dated record naming its process, and every line carries that process.
TEST_F(DesktopWindow, TwoWindowsAtOnceShareTheStateLogAndEveryLineSaysWhose) {
  std::vector<std::unique_ptr<ChildProcess>> apps;
  for (const char* name : {"one", "two"}) {
    const fs::path own = folder_ / name;
    fs::create_directories(own);
    std::ofstream(own / "mic.raw");
    apps.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{MIMLOW_BINARY, "--res", FixtureResources().string(), "--trace",
                                 (own / "trace.txt").string()},
        own,
        Environment(std::map<std::string, std::string>{{"SDL_AUDIODRIVER", "disk"},
                                                       {"SDL_DISKAUDIOFILEIN", (own / "mic.raw").string()},
                                                       {"SDL_DISKAUDIOFILE", (own / "speaker.raw").string()}})));
    ASSERT_TRUE(apps.back()->Started());
  }
  for (const char* name : {"one", "two"}) ASSERT_TRUE(WaitForLines(folder_ / name / "trace.txt", kShown)) << name;
  for (auto& app : apps) app->Signal(SIGTERM);
  for (auto& app : apps) ASSERT_EQ(app->Wait(std::chrono::seconds(5)), 0) << app->Stderr();

  // "[pid] " and a record, the first of each process its opening.
  const std::regex opening(R"(\[(\d+)\] mimlow started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} as process (\d+))");
  const std::regex record(R"(\[(\d+)\] \d+\.\d{3} (INFO|EXCEPTION) .* \(\d+\) > .*)");
  std::map<std::string, int> openings;
  std::map<std::string, int> records;
  const auto lines = ReadLines(folder_ / "state" / "mimlow" / "mimlow.log");
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_match(line, match, opening)) {
      EXPECT_EQ(match[1], match[2]) << line;
      EXPECT_EQ(records[match[1]], 0) << "the opening comes first: " << line;
      ++openings[match[1]];
    } else {
      ASSERT_TRUE(std::regex_match(line, match, record)) << "a line that says not whose it is: " << line;
      EXPECT_EQ(openings[match[1]], 1) << "a record of a process that did not open: " << line;
      ++records[match[1]];
    }
  }
  EXPECT_EQ(openings.size(), 2u) << ::testing::PrintToString(lines);
  for (const auto& [pid, count] : openings) {
    EXPECT_EQ(count, 1) << pid;
    EXPECT_GT(records[pid], 0) << pid;
  }
}

TEST_F(DesktopWindow, ClosingTheWindowEndsTheApplicationNormally) {
  const unsigned long window = Launch({"--scale", "1"});
  ASSERT_NE(window, 0u);
  x_.Close(window);
  EXPECT_EQ(app_->Wait(), 0) << app_->Stderr();
  EXPECT_EQ(CountLines(Trace(), "event Application::OnAppTerminating(AppRegistry, false)"), 1u);
}

// A FIFO where the still picture and a clip belong is refused before it is
// opened, so the event thread never waits for a writer, and SIGTERM still
// ends the run as closing the window does.
TEST_F(DesktopWindow, FifosAmongTheResourcesNeverStopTheEventThread) {
  const fs::path res = folder_ / "res";
  fs::copy(FixtureResources(), res, fs::copy_options::recursive);
  for (const fs::path& file : {res / "static.jpg", res / "Video" / "horn.avi.3GP"}) {
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
  }
  const unsigned long window = Launch({"--scale", "1"}, res);
  ASSERT_NE(window, 0u);
  x_.Click(window, 70, 120);  // the horn
  EXPECT_TRUE(WaitForLines(Trace(), "event IPlayerEventListener::OnPlayerOpened(")) << app_->Stderr();
  app_->Signal(SIGTERM);
  EXPECT_EQ(app_->Wait(std::chrono::seconds(5)), 0) << app_->Stderr();
  EXPECT_EQ(CountLines(Trace(), "event Application::OnAppTerminating(AppRegistry, false)"), 1u);
  EXPECT_NE(Log().find("it is a FIFO, not a regular file"), std::string::npos) << Log();
}

// A log that cannot be written ends the run, with a message and status 1.
TEST_F(DesktopWindow, ALogThatCannotBeWrittenEndsTheRun) {
  ChildProcess app({MIMLOW_BINARY, "--res", FixtureResources().string(), "--log", "/dev/full"}, folder_,
                   {{"SDL_AUDIODRIVER", "disk"},
                    {"SDL_DISKAUDIOFILEIN", (folder_ / "mic.raw").string()},
                    {"SDL_DISKAUDIOFILE", (folder_ / "speaker.raw").string()}});
  EXPECT_EQ(app.Wait(), 1);
  EXPECT_NE(app.Stderr().find("cannot write /dev/full: No space left on device"), std::string::npos)
      << app.Stderr();
}

// A trace that fills the disk ends the run with status 1, and the trace an
// earlier run left stays as it was, with nothing hidden beside it; the log,
// written whole, says how the run ended.
TEST_F(DesktopWindow, ATraceOnAFullDiskEndsTheRunAndKeepsTheEarlierFile) {
  const fs::path out = folder_ / "out";
  fs::create_directories(out);
  for (const char* name : {"log.txt", "trace.txt"}) std::ofstream(out / name) << "earlier\n";
  // Writes past 4 KiB fail with "File too large": a full disk for one process.
  ChildProcess app({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", MIMLOW_BINARY, "--res",
                    FixtureResources().string(), "--scale", "1", "--log", (out / "log.txt").string(), "--trace",
                    (out / "trace.txt").string()},
                   folder_, Environment());
  const unsigned long window = x_.WaitForWindow();
  // The horn, again and again, until the run ends.
  for (int i = 0; window && i < 20 && x_.Click(window, 70, 120); ++i) x_.Xdotool("sleep 0.2");
  EXPECT_EQ(app.Wait(), 1) << app.Stderr();
  EXPECT_NE(app.Stderr().find("cannot write " + (out / "trace.txt").string() + ": File too large"), std::string::npos)
      << app.Stderr();
  const auto files = Contents(out);
  EXPECT_EQ(files.size(), 2u) << "nothing but the two files";
  EXPECT_EQ(files.at("trace.txt"), "earlier\n");
  EXPECT_NE(files.at("log.txt").find("> Application finished."), std::string::npos) << files.at("log.txt");
}

// A trace into a FIFO whose reader stopped reading: the event thread goes
// on, dropping what the reader does not take, and Ctrl+Q still ends the run.
TEST_F(DesktopWindow, AFifoWhoseReaderStopsNeverStopsTheEventThread) {
  const fs::path fifo = folder_ / "trace.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);  // the smallest pipe, full within the start
  ChildProcess app({MIMLOW_BINARY, "--res", FixtureResources().string(), "--scale", "1", "--log",
                    (folder_ / "log.txt").string(), "--trace", fifo.string()},
                   folder_, Environment());
  const unsigned long window = x_.WaitForWindow();
  ASSERT_NE(window, 0u) << app.Stderr();
  for (int i = 0; i < 5; ++i) x_.Click(window, 70, 120), x_.Xdotool("sleep 0.2");
  EXPECT_TRUE(WaitForLines(folder_ / "log.txt", "openVideo()", 5)) << Log();
  x_.Key(window, "ctrl+q");
  EXPECT_EQ(app.Wait(std::chrono::seconds(5)), 0) << app.Stderr();
  EXPECT_NE(app.Stderr().find("lines never reached " + fifo.string() + ": its reader did not take them"),
            std::string::npos)
      << app.Stderr();
  close(reader);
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
      for (int x = 40; x < 360; ++x) differing += std::abs(shown->Pixel(x, y)[0] - still.Pixel(x, y)[0]) > 24;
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
// which names the missing server before the card SDL tried instead, the
// reason in the log, the window's title says so, and nothing else reaches
// the terminal (ALSA's library has much to say).
TEST_F(DesktopWindow, WithoutAnySoundTheWindowSaysSoInItsTitleAndStandardErrorHasOneLine) {
  const unsigned long window =
      Launch({"--scale", "1"}, FixtureResources(), true,
             std::map<std::string, std::string>{{"SDL_AUDIODRIVER", ""},
                                                {"PULSE_SERVER", "unix:" + (folder_ / "no-server").string()},
                                                {"PIPEWIRE_REMOTE", (folder_ / "no-server").string()},
                                                {"JACK_NO_START_SERVER", "1"}});
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForLines(folder_ / "log.txt", "[Error] no microphone:")) << Log();
  EXPECT_TRUE(x_.Xdotool("getwindowname " + std::to_string(window) + " | grep -qx 'Mimlow (no microphone)'"));
  EXPECT_EQ(Quit(window), 0);
  // One plain line says it; the rest are the log's own error records, which
  // reach standard error as every error record does.
  const std::string err = app_->Stderr();
  EXPECT_TRUE(err.starts_with("mimlow: no microphone: cannot open the microphone: no sound server answers "
                              "(PulseAudio or PipeWire; `pactl info` checks it); without one, "))
      << err;
  std::istringstream lines(err);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) EXPECT_NE(line.find(") > [Error]"), std::string::npos) << err;
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
}

}  // namespace mimlow::test
