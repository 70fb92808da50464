// A headless run stopped by a signal: SIGINT, SIGTERM and SIGHUP end it
// early with every file finished up to that time; SIGKILL leaves the earlier
// files as they were. Neither leaves a temporary file behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FileContents.h"
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "av/AudioFileDecoder.h"
#include "av/ClipDecoder.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using mimlow::test::Slurp;
using mimlow::test::Contents;

namespace {

class SignalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    static int runs = 0;
    dir_ = fs::temp_directory_path() / ("mimlow-signal-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    // The snapshot tells that the run is under way; the duration is far off.
    std::ofstream(dir_ / "run.script") << "0.5 snapshot " << (dir_ / "started.png").string() << "\n";
    for (const char* name : {"speaker.wav", "screen.mp4", "log.txt", "trace.txt"}) {
      std::ofstream(dir_ / "out" / name) << "earlier\n";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts the run and returns once it is under way.
  pid_t Start() {
    const pid_t pid = Launch((dir_ / "out" / "trace.txt").string());
    for (int i = 0; i < 2000 && !fs::exists(dir_ / "started.png"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(fs::exists(dir_ / "started.png")) << Slurp(dir_ / "stderr.txt");
    return pid;
  }

  pid_t Launch(const std::string& trace) {
    const std::string out = (dir_ / "out").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string err = (dir_ / "stderr.txt").string();
      if (!std::freopen(err.c_str(), "w", stderr)) std::_Exit(126);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::execl(MIMLOW_BINARY, MIMLOW_BINARY, "--headless", "--duration", "1000000", "--script",
              (dir_ / "run.script").c_str(), "--mic", MIMLOW_SOURCE_DIR "/samples/sentence.wav", "--speaker",
              (out + "/speaker.wav").c_str(), "--screen", (out + "/screen.mp4").c_str(), "--log",
              (out + "/log.txt").c_str(), "--trace", trace.c_str(), nullptr);
      std::_Exit(127);
    }
    return pid;
  }

  // The speaker's header matches its data, and the screen recording plays.
  void ExpectPlayable(std::size_t leastHeard) {
    const fs::path out = dir_ / "out";
    std::string error;
    const auto heard = osp::av::DecodeAudioFileU8Mono(out / "speaker.wav", 8000, error);
    ASSERT_TRUE(heard) << error;
    EXPECT_GE(heard->size(), leastHeard);
    osp::av::ClipDecoder screen;
    ASSERT_TRUE(screen.Open(out / "screen.mp4", error)) << error;
    osp::av::ClipItem item;
    osp::av::ClipDecoder::Status status;
    while ((status = screen.Next(item, error)) == osp::av::ClipDecoder::Status::Ok) {
    }
    EXPECT_EQ(status, osp::av::ClipDecoder::Status::End) << error;
  }

  fs::path dir_;
};

class EarlyEnd : public SignalRun, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, EarlyEnd, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(EarlyEnd, EndsTheRunEarlyWithEveryFileFinished) {
  const pid_t pid = Start();
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(raw), 128 + GetParam());
  EXPECT_THAT(Slurp(dir_ / "stderr.txt"), HasSubstr("the run ended early"));

  const fs::path out = dir_ / "out";
  const std::string log = Slurp(out / "log.txt");
  const std::string trace = Slurp(out / "trace.txt");
  EXPECT_THAT(log, HasSubstr("> Application finished.\n"));
  EXPECT_THAT(trace, HasSubstr("call Application::Execute("));
  EXPECT_EQ(trace.back(), '\n') << "whole lines only";
  ExpectPlayable(8000u / 2 - 100);  // the run reached 0.5 s, where the snapshot was taken
  EXPECT_EQ(Contents(out).size(), 4u) << "no temporary file is left behind";
}

// A trace FIFO whose reader takes nothing holds the run up; a signal still
// ends it early, at once, and says how many lines the reader never got.
TEST_F(SignalRun, EndsARunHeldUpByAStalledReader) {
  const fs::path fifo = dir_ / "trace.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const pid_t pid = Launch(fifo.string());
  // A small FIFO fills soon; the run is held up once it is about full.
  const int room = ::fcntl(reader, F_SETPIPE_SZ, 4096) - 256;
  int queued = 0;
  for (int i = 0; i < 2000 && queued < room; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
  }
  ASSERT_GE(queued, room) << Slurp(dir_ / "stderr.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int raw = 0;
  pid_t ended = 0;
  for (int i = 0; i < 1000 && ended == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ended = ::waitpid(pid, &raw, WNOHANG);
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
    ::close(reader);
    FAIL() << "the run did not end within 5 s of SIGTERM";
  }
  ::close(reader);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
  const std::string stderrText = Slurp(dir_ / "stderr.txt");
  EXPECT_THAT(stderrText, HasSubstr("the run ended early"));
  EXPECT_THAT(stderrText, ::testing::ContainsRegex("[0-9]+ lines never reached .*trace.fifo"));
  EXPECT_THAT(stderrText, ::testing::Not(HasSubstr("not read as fast"))) << "one warning for the lost lines";
  EXPECT_THAT(Slurp(dir_ / "out" / "log.txt"), HasSubstr("> Application finished.\n"));
  ExpectPlayable(0);
  EXPECT_EQ(Contents(dir_ / "out").size(), 4u) << "no temporary file is left behind";
}

TEST_F(SignalRun, KillLeavesTheEarlierFilesAndNoTemporaryOnes) {
  const auto before = Contents(dir_ / "out");
  const pid_t pid = Start();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  EXPECT_EQ(Contents(dir_ / "out"), before);
}

}  // namespace

namespace {

// Two runs never write one file at once: the second is refused and the
// first goes on undisturbed.
TEST_F(SignalRun, ASecondRunGivenTheSameOutputIsRefused) {
  const pid_t first = Start();
  const fs::path log = dir_ / "out" / "log.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " MIMLOW_BINARY " --headless --duration 1 --log " +
                              log.string() + " 2>" + (dir_ / "second.txt").string();
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  // The refusal names the run that holds the file and its lock.
  const std::string refusal = Slurp(dir_ / "second.txt");
  EXPECT_THAT(refusal, HasSubstr(log.string() + " (--log) is being written by another mimlow run (process " +
                                 std::to_string(first) + ", lock file /"));
  std::smatch lock;
  ASSERT_TRUE(std::regex_search(refusal, lock, std::regex("lock file (/[^ ]+\\.lock)\\)"))) << refusal;
  EXPECT_TRUE(fs::exists(lock[1].str())) << "the lock named is where the first run holds it";
  ASSERT_EQ(::kill(first, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_THAT(Slurp(log), HasSubstr("> Application finished.\n"));
}

}  // namespace
