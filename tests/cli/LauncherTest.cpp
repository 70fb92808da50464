// The mimlow binary as a user runs it: options, scripts, exit statuses and
// the files it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FileContents.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppRun.h"
#include "SourceLines.h"
#include "av/AudioFileDecoder.h"
#include "av/PictureDecoder.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using mimlow::test::Slurp;
using ::testing::Not;

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run side by side out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("mimlow-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before a run can read it.
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }

  // Runs mimlow with `arguments` (shell words), without a display.
  Outcome Run(const std::string& arguments, const std::string& environment = "") {
    // Changing into the folder first makes relative names in `arguments` refer to files made by
    // Write, and puts relative outputs where TearDown removes them. `environment` stands after the
    // -u options, where env takes NAME=value words; left empty, it adds only a space.
    const std::string command = "cd " + dir_.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " " +
                                MIMLOW_BINARY + " " + arguments + " >out.txt 2>err.txt";
    // std::system gives a wait status, not an exit code, so it is unpacked below. A program killed
    // by signal N reaches us through the shell as 128 + N, so a crash does not pass for status 0.
    const int raw = std::system(command.c_str());
    return {WEXITSTATUS(raw), Slurp(dir_ / "out.txt"), Slurp(dir_ / "err.txt")};
  }

  std::string Res() const { return mimlow::test::FixtureResources().string(); }

  fs::path dir_;
};

}  // namespace

TEST_F(LauncherTest, HelpAndVersionPrintToStandardOutput) {
  Outcome help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--script"));
  EXPECT_THAT(help.out, HasSubstr("--scale"));
  Outcome version = Run("--version");
  EXPECT_EQ(version.status, 0);
  // The name and version are joined as adjacent literals, so MIMLOW_VERSION has to be defined as a
  // quoted string.
  EXPECT_THAT(version.out, HasSubstr("mimlow " MIMLOW_VERSION));
}

TEST_F(LauncherTest, BadOptionsEndWithAMessageAndStatusTwo) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"--scale 0", "--scale"},
      {"--duration -1", "--duration"},
      {"--duration soon", "--duration"},
      {"--fullscreen --windowed", "--fullscreen and --windowed cannot both be given"},
      {"--speaker out.mp3", "--speaker needs a .wav file"},
      {"--screen out.avi", "--screen needs a .mp4 file"},
      {"--headless --script missing.script", "cannot read script"},
      {"--headless --log /no/such/dir/mimlow.log", "cannot write /no/such/dir/mimlow.log"},
      {"--headless --trace /no/such/dir/trace.txt", "cannot write /no/such/dir/trace.txt"},
      {"--headless --mic missing.wav", "missing.wav"},
      {"--headless --mic garbage.wav", "garbage.wav"},
      {"--headless --mic empty.wav", "empty.wav"},
      {"--headless --speaker /no/such/dir/out.wav", "/no/such/dir/out.wav"},
      {"--headless --screen /no/such/dir/out.mp4", "/no/such/dir/out.mp4"},
      {"--headless --script says-garbage.script", "garbage.wav"},
      {"--echo 0.5", "--echo needs GAIN:DELAY_MS"},
      {"--echo loud:20", "--echo needs GAIN:DELAY_MS"},
      {"--echo 0.5:20ms", "--echo needs GAIN:DELAY_MS"},
      {"--echo -1:20", "the gain must be between 0 and 16"},
      {"--echo 0.5:2", "the delay must be between 10 and 5000 ms"},
  };
  Write("garbage.wav", std::string(3000, 'x'));
  Write("empty.wav", "");
  Write("says-garbage.script", "1 say garbage.wav\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Outcome o = Run(c.arguments);
    EXPECT_EQ(o.status, 2);
    EXPECT_THAT(o.err, HasSubstr(c.message));
  }
}

// A value the option cannot take is refused before anything is written, by
// a message that names the option and the value.
TEST_F(LauncherTest, BadOptionValuesAreRefusedNamingOptionAndValue) {
  struct Case {
    const char* option;
    const char* value;
  };
  const Case cases[] = {
      {"--duration", "nan"},
      {"--duration", "-nan"},
      {"--duration", "inf"},
      {"--duration", "-1"},
      {"--duration", "10000001"},
      {"--duration", "30s"},
      {"--ticks", "99999999999999999999"},
      {"--ticks", "1000000000000000001"},
      {"--ticks", "-1"},
      {"--ticks", "0x10"},
      {"--ticks", "1.5"},
      {"--scale", "0"},
      {"--scale", "17"},
      {"--scale", "2.5"},
      {"--scale", "nan"},
      {"--res", "/no/such/res"},
      {"--res", "not-a-folder.txt"},
  };
  Write("not-a-folder.txt", "a file\n");
  for (const Case& c : cases) {
    const std::string arguments = std::string(c.option) + " " + c.value;
    SCOPED_TRACE(arguments);
    fs::remove(dir_ / "run.log");
    Outcome o = Run("--headless --log run.log " + arguments);
    EXPECT_EQ(o.status, 2);
    EXPECT_THAT(o.err, HasSubstr(std::string(c.option) + ": " + c.value)) << o.err;
    EXPECT_FALSE(fs::exists(dir_ / "run.log"));
  }
}

// Values at the ends of the ranges, and file names in capitals, are taken.
TEST_F(LauncherTest, ValuesAtTheEndsOfTheRangesAndNamesInCapitalsAreTaken) {
  Write("shot.script", "0.5 snapshot SHOT.PNG\n");
  const char* cases[] = {
      "--duration 0",
      "--duration 1e-3",
      "--duration 1 --ticks 0",
      "--duration 1 --ticks 1000000000000000000",
      "--duration 1 --scale 1",
      "--duration 1 --scale 16",
      "--duration 1 --speaker OUT.WAV",
      "--duration 1 --screen OUT.Mp4",
      "--duration 1 --script shot.script",
  };
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    Outcome o = Run("--headless --res " + Res() + " --log run.log " + arguments);
    EXPECT_EQ(o.status, 0) << o.err;
  }
  for (const char* written : {"OUT.WAV", "OUT.Mp4", "SHOT.PNG"}) EXPECT_TRUE(fs::exists(dir_ / written)) << written;
}

// Words meant for the application go after "--"; one before it is a mistake,
// and the message shows where it goes.
TEST_F(LauncherTest, WordsBeforeTheMarkAreRefusedAndTheMarkSuggested) {
  struct Case {
    const char* arguments;
    int status;
    const char* stray;
  };
  const Case cases[] = {
      {"--duration 1 stray", 2, "stray"},
      {"stray --duration 1", 2, "stray"},
      {"--duration 1 stray -- meant", 2, "stray"},
      {"--duration 1 -- meant", 0, nullptr},
      {"--duration 1 -- meant -- too", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Outcome o = Run(std::string("--headless --log run.log --res ") + Res() + " " + c.arguments);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.stray) {
      EXPECT_THAT(o.err, HasSubstr(std::string("unexpected argument '") + c.stray + "'"));
      EXPECT_THAT(o.err, HasSubstr("go after --"));
    } else {
      EXPECT_THAT(o.err, Not(HasSubstr("unexpected")));
    }
  }
}

// Options for the window do nothing headless, and say so.
TEST_F(LauncherTest, WindowOptionsInAHeadlessRunAreWarnedOf) {
  struct Case {
    const char* arguments;
    const char* warning;
  };
  const Case cases[] = {
      {"--scale 2", "warning: --scale ignored: it is for a window, and this run is headless (no display is set)"},
      {"--fullscreen", "warning: --fullscreen ignored"},
      {"--windowed", "warning: --windowed ignored"},
      {"--scale 3 --fullscreen --mic-device x --speaker-device y",
       "warning: --scale, --fullscreen, --mic-device, --speaker-device ignored: they are for a window"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Outcome o = Run(std::string("--headless --duration 1 --log run.log --res ") + Res() + " " + c.arguments);
    EXPECT_EQ(o.status, 0) << o.err;
    if (c.warning) {
      EXPECT_THAT(o.err, HasSubstr(c.warning));
    } else {
      EXPECT_THAT(o.err, Not(HasSubstr("warning")));
    }
  }
  // With a display, it is the command line that made the run headless.
  Outcome o = Run("--headless --duration 1 --log run.log --res " + Res() + " --scale 2", "DISPLAY=:99");
  EXPECT_THAT(o.err, HasSubstr("--scale ignored: it is for a window, and this run is headless\n"));
}

TEST_F(LauncherTest, AScriptErrorNamesFileAndLineAndNothingIsWritten) {
  // The first line is valid, so the message has to count lines to arrive at 2.
  Write("bad.script", "1 touch 10 10\n2 dance\n");
  Outcome o = Run("--headless --script bad.script --log run.log --trace run.trace");
  EXPECT_EQ(o.status, 2);
  EXPECT_THAT(o.err, HasSubstr("bad.script:2: unknown command 'dance'"));
  // Both outputs were named on the command line, so their absence shows that a rejected script
  // does not even leave empty files.
  EXPECT_FALSE(fs::exists(dir_ / "run.log"));
  EXPECT_FALSE(fs::exists(dir_ / "run.trace"));
}

// A microphone file cut short is heard as far as it goes, with one warning
// however often it is heard.
TEST_F(LauncherTest, AMicFileShorterThanItsHeaderIsHeardWithOneWarning) {
  std::string bytes = Slurp(MIMLOW_SOURCE_DIR "/samples/sentence.wav");
  bytes.resize(44 + 100'000);  // of its 148 044 bytes of sound
  Write("cut.wav", bytes);
  Write("say.script", "12 say cut.wav\n");
  Outcome o = Run("--headless --res " + Res() + " --mic cut.wav --script say.script --duration 24 --log run.log");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string warning =
      "mimlow: warning: cut.wav holds 2.3 s of the 3.4 s its header promises (cut short, or still being written); "
      "the 2.3 s are used\n";
  EXPECT_EQ(o.err, warning);
  std::istringstream log(Slurp(dir_ / "run.log"));
  int replays = 0;
  for (std::string line; std::getline(log, line);) replays += line.ends_with("> StopPlayBack");
  EXPECT_EQ(replays, 2) << "both utterances were heard and replayed";
}

TEST_F(LauncherTest, AHeadlessRunWritesLogTraceAndSnapshot) {
  Write("run.script", "0.5 snapshot shot.png\n1 touch 10 10\n2 quit\n");
  Outcome o = Run("--headless --res " + Res() + " --script run.script --log run.log --trace run.trace");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(Slurp(dir_ / "run.log"), HasSubstr("0.000 INFO " + mimlow::test::AppRecord("int OspMain(int, char**)", "app/p16_MimlowEntry.cpp",
                                                                       "Application started.")));
  EXPECT_THAT(Slurp(dir_ / "run.trace"), HasSubstr("1.000 event ITouchEventListener::OnTouchPressed(Panel, (10,10), TouchEventInfo)"));
  EXPECT_THAT(Slurp(dir_ / "run.trace"), HasSubstr("2.000 event Application::OnAppTerminating(AppRegistry, false)"));
  std::string error;
  auto shot = osp::av::DecodePicture(dir_ / "shot.png", error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->width, 400);
  EXPECT_EQ(shot->height, 240);
  EXPECT_NEAR(shot->Pixel(100, 100)[0], 200, 8) << "the fixture's red half";
  EXPECT_NEAR(shot->Pixel(300, 100)[2], 200, 8) << "the fixture's blue half";
}

// With --speaker, the screen recording has the speaker's sound as its
// track, in step with the pictures: the replay of what the microphone heard
// lies where the speaker file has it.
TEST_F(LauncherTest, TheScreenRecordingCarriesTheSpeakersSoundInStep) {
  const std::string sentence = std::string(MIMLOW_SOURCE_DIR) + "/samples/sentence.wav";
  Outcome o = Run("--headless --duration 8 --res " + Res() + " --mic " + sentence +
                  " --speaker out.wav --screen out.mp4 --log run.log");
  ASSERT_EQ(o.status, 0) << o.err;
  // At this rate a millisecond is 8 samples, so the 800 used below is 100 ms.
  constexpr int kRate = 8000;
  std::string error;
  const auto speaker = osp::av::DecodeAudioFileU8Mono(dir_ / "out.wav", kRate, error);
  ASSERT_TRUE(speaker) << error;
  const auto track = osp::av::DecodeAudioFileU8Mono(dir_ / "out.mp4", kRate, error);
  ASSERT_TRUE(track) << error;
  // 8 s make 64,000 samples; the track may be 400 samples, or 50 ms, longer or shorter.
  EXPECT_NEAR(static_cast<double>(track->size()), 8.0 * kRate, 0.05 * kRate);

  // The lag (within 100 ms either way) at which the two agree best.
  auto difference = [&](int lag) {
    // The sum of absolute differences is smallest where the two sounds line up. A positive lag
    // means the track is later than the speaker file.
    long long sum = 0;
    // Keeping 800 samples clear at both ends holds i + lag inside the track for the whole range of
    // lags, and gives the lags equally many samples, so that their sums can be compared.
    for (std::size_t i = 800; i + 800 < speaker->size() && i + 800 < track->size(); ++i) {
      sum += std::abs(int{(*speaker)[i]} - int{(*track)[i + lag]});
    }
    return sum;
  };
  int best = 0;
  for (int lag = -800; lag <= 800; ++lag) {
    // Only a strictly smaller sum replaces the best, so a tie with lag 0 stays at 0. Two silent
    // sounds would therefore look perfectly in step, which is why the loudness is checked as well.
    if (difference(lag) < difference(best)) best = lag;
  }
  // 40 ms is 320 samples.
  EXPECT_LE(std::abs(best), kRate * 40 / 1000) << "the sound track is " << best * 1000 / kRate << " ms off";
  long long loud = 0;
  // 128 is silence in unsigned 8-bit sound, so the distance from it measures loudness.
  for (std::uint8_t v : *track) loud += std::abs(int{v} - 128);
  EXPECT_GT(loud, 1000) << "the track holds the replay, not silence";
}

// Snapshots of the still picture, of a clip over it, and of the still picture
// again: each shows what was on screen then, however many came before it.
TEST_F(LauncherTest, EachSnapshotShowsTheScreenAtItsTime) {
  Write("run.script", "0.5 snapshot still.png\n1 touch 70 120\n2 snapshot clip.png\n5 snapshot again.png\n");
  Outcome o = Run("--headless --duration 6 --res " MIMLOW_SOURCE_DIR "/res --script run.script");
  ASSERT_EQ(o.status, 0) << o.err;
  std::string error;
  auto still = osp::av::DecodePicture(dir_ / "still.png", error);
  auto clip = osp::av::DecodePicture(dir_ / "clip.png", error);
  auto again = osp::av::DecodePicture(dir_ / "again.png", error);
  ASSERT_TRUE(still && clip && again) << error;
  EXPECT_FALSE(clip->rgba == still->rgba) << "the horn's clip is on screen at 2 s";
  EXPECT_TRUE(again->rgba == still->rgba) << "the still picture is back at 5 s";
  EXPECT_EQ(Slurp(dir_ / "again.png"), Slurp(dir_ / "still.png"));
}

TEST_F(LauncherTest, TheSameRunGivesTheSameFiles) {
  Write("run.script", "0.5 snapshot a.png\n2 touch 70 120\n3 key up\n4 background\n5 foreground\n");
  for (const std::string run : {"1", "2"}) {
    ASSERT_EQ(Run("--headless --duration 6 --res " + Res() + " --script run.script --log " + run + ".log --trace " +
                  run + ".trace --speaker " + run + ".wav --screen " + run + ".mp4")
                  .status,
              0);
    fs::rename(dir_ / "a.png", dir_ / (run + ".png"));
  }
  for (const char* kind : {".log", ".trace", ".png", ".wav", ".mp4"})
    EXPECT_EQ(Slurp(dir_ / ("1" + std::string(kind))), Slurp(dir_ / ("2" + std::string(kind)))) << kind;
}

// Headless runs write every record to standard error unless --log names a
// file; "-" names standard error, and --verbose keeps it with a file.
TEST_F(LauncherTest, HeadlessLogRecordsGoWhereLogAndVerboseSay) {
  const std::string started = "> Application started.";
  struct Case {
    std::string options;
    bool onStderr;
    bool inFile;
  } cases[] = {
      {"", true, false},
      {"--log -", true, false},
      {"--log run.log", false, true},
      {"--log run.log --verbose", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // A log left by the case before would otherwise be taken for this one's.
    fs::remove(dir_ / "run.log");
    Outcome o = Run("--headless --duration 1 --res " + Res() + " " + c.options);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find(started) != std::string::npos, c.onStderr) << o.err;
    EXPECT_EQ(Slurp(dir_ / "run.log").find(started) != std::string::npos, c.inFile);
    // The dash must be read as standard error and not as the name of a file.
    EXPECT_FALSE(fs::exists(dir_ / "-"));
  }
}

TEST_F(LauncherTest, WithoutADisplayOrOptionsTheDemoRunsAndSaysWhereItsFilesAre) {
  // TMPDIR puts the demo's folder inside the test's own, so TearDown removes it too.
  Outcome o = Run("", "TMPDIR=" + dir_.string());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(o.out, HasSubstr("No display: running the bundled demo headless"));
  EXPECT_THAT(o.out, HasSubstr("The demo wrote its files to " + dir_.string() + "/mimlow-demo-"));
  EXPECT_THAT(o.out, HasSubstr("mimlow.log"));
  EXPECT_THAT(o.out, HasSubstr("still.png"));
}

// Runs started side by side in one folder: the bundled demo each in a
// folder of its own, so all of them work; the demo's script, whose snapshots
// all go to the one folder, works in one run and each other either works
// too or is refused, naming the lock (and the run that holds it, once that
// run has written its number there).
TEST_F(LauncherTest, RunsSideBySideInOneFolderWorkOrNameTheLock) {
  constexpr int kRuns = 4;
  const std::string script = std::string(MIMLOW_SOURCE_DIR) + "/samples/demo.script";
  for (const bool bundled : {true, false}) {
    SCOPED_TRACE(bundled ? "the bundled demo" : "the demo's script");
    const std::string arguments =
        bundled ? "" : "--headless --res " + std::string(MIMLOW_SOURCE_DIR) + "/res --duration 60 --script " + script;
    const std::string command = "cd " + dir_.string() + " && for k in $(seq " + std::to_string(kRuns) +
                                "); do (env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR=" + dir_.string() + " " +
                                MIMLOW_BINARY + " " + arguments + " >/dev/null 2>err$k.txt; echo $? >status$k.txt) & done; wait";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int worked = 0;
    for (int k = 1; k <= kRuns; ++k) {
      const int status = std::stoi(Slurp(dir_ / ("status" + std::to_string(k) + ".txt")));
      const std::string err = Slurp(dir_ / ("err" + std::to_string(k) + ".txt"));
      worked += status == 0;
      if (bundled || status != 0) {
        EXPECT_EQ(status, bundled ? 0 : 2) << err;
      }
      if (status == 2) {
        EXPECT_THAT(err, ::testing::ContainsRegex("still.png \\(snapshot.*\\) is being written by another mimlow run "
                                                  "\\((process [0-9]+, )?lock file /[^ ]+\\.lock\\)"));
      }
    }
    EXPECT_GE(worked, 1);
    std::vector<fs::path> snapshots;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.path().filename() == "idle.png") snapshots.push_back(entry.path());
    }
    EXPECT_EQ(snapshots.size(), bundled ? std::size_t{kRuns} : 1u);
    for (const fs::path& shot : snapshots) {
      std::string error;
      EXPECT_TRUE(osp::av::DecodePicture(shot, error)) << shot << ": " << error;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
  }
}

TEST_F(LauncherTest, TheApplicationLibraryExportsOnlyItsEntry) {
  // nm lists the dynamic symbols the library defines, leaving out those it imports, and awk keeps
  // the name column.
  const std::string command = std::string("nm -D --defined-only ") + MIMLOW_APP_LIBRARY + " | awk '{print $3}'";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string symbols;
  // A name too long for the buffer arrives in pieces, which the appending joins again.
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) symbols += line;
  pclose(pipe);
  // The whole list is compared, so one more exported symbol fails the test.
  EXPECT_EQ(symbols, "OspMain\n");
}

// The launcher's search path has no empty entry, which would mean the
// working directory: libraries lying there are never loaded.
TEST_F(LauncherTest, LibrariesInTheWorkingDirectoryAreNeverLoaded) {
  // Run changes into this folder, so a loader that searched the working directory would pick up
  // one of these text files and the program would not start.
  for (const char* name : {"libX11.so.6", "libosp.so.0", "libSDL2-2.0.so.0", "libstdc++.so.6", "libmimlow.so"}) {
    Write(name, "not a library\n");
  }
  Outcome o = Run("--headless --duration 0.5 --res " + Res());
  EXPECT_EQ(o.status, 0) << o.err;
}

// The reader of a piped log stops reading and then goes away while the run
// still has records to write: the launcher reports the failed write and
// finishes its other files. The pipe is asked to hold one page, but the
// kernel may keep more (a whole 5-minute log was seen held), so the run is
// an hour's, whose log is more than a default pipe of 64 KiB holds: the run
// is still writing when the reader goes.
TEST_F(LauncherTest, ALogReaderThatGoesAwayIsAWriteErrorNotTheEnd) {
  const fs::path fifo = dir_ / "log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  const std::string command = "cd " + dir_.string() + " && { env -u DISPLAY -u WAYLAND_DISPLAY " MIMLOW_BINARY
                              " --res " + Res() + " --duration 3600 --log /dev/stdout --speaker sp.wav >log.fifo"
                              " 2>err.txt; echo $? >status.txt; }";
  int shell = -1;
  std::thread run([&] { shell = std::system(command.c_str()); });
  int queued = 0;
  for (int i = 0; i < 2000 && queued == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (::ioctl(reader, FIONREAD, &queued) != 0) break;
  }
  ::close(reader);
  run.join();
  ASSERT_GT(queued, 0) << "no record reached the pipe: " << Slurp(dir_ / "err.txt");
  ASSERT_EQ(shell, 0);
  EXPECT_EQ(Slurp(dir_ / "status.txt"), "1\n") << Slurp(dir_ / "err.txt");
  EXPECT_THAT(Slurp(dir_ / "err.txt"), HasSubstr("cannot write /dev/stdout: Broken pipe"));
  EXPECT_TRUE(fs::exists(dir_ / "sp.wav")) << "the speaker file is finished, up to the failure";
}

// Without --log the records go to standard error; when they cannot, the
// status says so.
TEST_F(LauncherTest, LogRecordsThatCannotBeWrittenToStandardErrorGiveStatusOne) {
  // Writes to /dev/full fail as on a full disk. Run is not used because it sends standard error to
  // a file. With no place left for a message, only the status can tell.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " MIMLOW_BINARY " --headless --duration 1 --res " +
                              Res() + " 2>/dev/full";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
}
