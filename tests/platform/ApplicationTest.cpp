/*
 * Checks the application's life cycle and the loading of pictures. The first part runs
 * Application::Execute with a recording application, which notes its callbacks in a shared list
 * and ends itself after a second. The second part writes good and damaged JPEG files to a
 * temporary folder and loads them as resources.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "SessionFixture.h"
#include "av/JpegEncoder.h"
#include "graphics/BitmapInternals.h"
#include "osp/Application.h"
#include "osp/Log.h"

using namespace Osp::App;

namespace {

// Global because the factories are plain functions with no place for state; ExecuteTest resets
// them before each test.
std::vector<std::string> calls;
int made = 0;
bool initialiseResult = true;

class Recorder : public Application {
 public:
  bool OnAppInitializing(AppRegistry&) override {
    calls.push_back("initialising");
    // Ask to end from a later event, as a user would.
    auto* app = this;
    // Without this nothing in these tests would end the run, and Execute would not return.
    osp::runtime::Session::Current()->Loop().PostAfter(std::chrono::seconds(1), [app] { app->Terminate(); });
    return initialiseResult;
  }
  bool OnAppTerminating(AppRegistry&, bool) override {
    calls.push_back("terminating");
    return true;
  }
  void OnForeground() override { calls.push_back("foreground"); }
};

Application* MakeRecorder() {
  ++made;
  return new Recorder();
}
Application* MakeNothing() { return nullptr; }

}  // namespace

class ExecuteTest : public SessionTest {
 protected:
  void SetUp() override {
    calls.clear();
    made = 0;
    initialiseResult = true;
  }
};

TEST_F(ExecuteTest, CallsTheFactoryOnceAndDeliversInitialisingFirstAndTerminatingLast) {
  // Falls between the start and the Terminate at one second, so its place in the list is certain.
  host_.At(std::chrono::milliseconds(500), [](osp::runtime::HostEvents& e) { e.OnForeground(); });
  EXPECT_EQ(Application::Execute(MakeRecorder, nullptr, APP_ATTRIBUTE_LANDSCAPE), E_SUCCESS);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"initialising", "foreground", "terminating"}));
  EXPECT_EQ(Application::GetInstance(), nullptr) << "no application after Execute returns";
}

TEST_F(ExecuteTest, FailuresComeBackAsResults) {
  EXPECT_NE(Application::Execute(MakeNothing, nullptr, APP_ATTRIBUTE_LANDSCAPE), E_SUCCESS);
  EXPECT_NE(Application::Execute(nullptr, nullptr, APP_ATTRIBUTE_LANDSCAPE), E_SUCCESS);
  initialiseResult = false;
  EXPECT_EQ(Application::Execute(MakeRecorder, nullptr, APP_ATTRIBUTE_LANDSCAPE), E_INIT_FAILED);
  // The first two attempts made no Recorder, so the list holds the third alone. Termination is
  // delivered even after a failed start, but no foreground event.
  EXPECT_EQ(calls, (std::vector<std::string>{"initialising", "terminating"}));
  session_.GetFaults().FailNext("Application::Execute", E_SYSTEM);
  EXPECT_EQ(Application::Execute(MakeRecorder, nullptr, APP_ATTRIBUTE_LANDSCAPE), E_SYSTEM);
}

TEST(ExecuteWithoutSession, Fails) {
  EXPECT_EQ(Application::Execute(MakeRecorder, nullptr, APP_ATTRIBUTE_LANDSCAPE), E_INVALID_STATE);
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("mimlow-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::string error;
    auto jpeg = osp::av::EncodeJpeg(osp::av::Image::Filled(400, 240, 10, 200, 10), 2, error);
    Write("good.jpg", std::string(jpeg->begin(), jpeg->end()));
    // Keeps the first third, so the file starts as a proper JPEG and breaks off.
    Write("truncated.jpg", std::string(jpeg->begin(), jpeg->begin() + static_cast<long>(jpeg->size() / 3)));
    Write("empty.jpg", "");
    Write("garbage.jpg", std::string(5000, '\x5a'));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const char* name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
  std::filesystem::path dir_;
};

TEST_F(PictureTest, GetBitmapNDecodesAPictureOrGivesNone) {
  mimlow::headless::HeadlessHost host{mimlow::headless::HeadlessConfig{}};
  osp::runtime::MemorySink log;
  osp::runtime::Session session(host, {dir_, &log, nullptr});
  AppResource resources;
  std::unique_ptr<Osp::Graphics::Bitmap> good(resources.GetBitmapN("good.jpg"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->GetWidth(), 400);
  EXPECT_EQ(good->GetHeight(), 240);
  const std::uint8_t* p = good->GetInternals().image->Pixel(200, 120);
  // Byte 1 is green, filled with 200; JPEG is lossy, so a few steps either way are allowed.
  EXPECT_NEAR(p[1], 200, 6);

  for (const char* bad : {"missing.jpg", "truncated.jpg", "empty.jpg", "garbage.jpg", "../escape.jpg", "/etc/passwd"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(resources.GetBitmapN(bad), nullptr);
  }
  // One line for each of the six bad names, and none for the good picture.
  EXPECT_EQ(log.Lines().size(), 6u) << "each refusal says why";
}
