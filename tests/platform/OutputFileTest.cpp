// Log and trace files as a run leaves them: an earlier file survives every
// run that does not end well, a killed run's leftovers are cleared by the
// next, and a FIFO whose reader stops never holds up a window's writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "FileContents.h"
#include "av/AtomicFile.h"
#include "av/RunFiles.h"
#include "runtime/LineSink.h"
#include "runtime/StreamOutput.h"

namespace {

namespace fs = std::filesystem;
using mimlow::test::Contents;
using mimlow::test::Slurp;
using osp::runtime::FileSink;
using Files = std::map<std::string, std::string>;

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("mimlow-output-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    osp::av::TemporaryFile::UseNamedFilesOnly(false);
    fs::remove_all(dir_);
  }
  fs::path File() const { return dir_ / "log.txt"; }
  void Earlier(const fs::path& path, const std::string& text) const { std::ofstream(path) << text; }

  // The name a run on this machine gives its own file of `kind` beside the
  // target, for a process that has ended.
  fs::path LeftByAKilledRun(std::string_view kind, const std::string& suffix = "") const {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    std::string name = osp::av::RunFileName(File(), kind).string();
    name = name.substr(0, name.rfind('-') + 1) + std::to_string(child) + suffix;
    return name;
  }

  fs::path dir_;
};

TEST_F(OutputFile, ALiveFileGrowsInPlaceAndReplacesTheEarlierOnlyWhenFinished) {
  Earlier(File(), "earlier\n");
  FileSink sink(File(), FileSink::Mode::Live);
  ASSERT_TRUE(sink.IsOpen()) << sink.Error();
  sink.WriteLine("first");
  EXPECT_EQ(Slurp(File()), "first\n") << "watched as it grows";
  std::string error;
  ASSERT_TRUE(sink.Finish(error)) << error;
  EXPECT_EQ(Contents(dir_), (Files{{"log.txt", "first\n"}}));
}

// A run that fails, or is refused after its outputs were opened, keeps
// whatever was there before: the earlier file, or no file at all.
TEST_F(OutputFile, AnUnfinishedFileLeavesWhatWasThereBefore) {
  for (const auto mode : {FileSink::Mode::Live, FileSink::Mode::ReplaceAtEnd}) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(mode == FileSink::Mode::Live ? "live" : "replaced at the end") +
                   (earlier ? ", with an earlier file" : ", with none"));
      fs::remove(File());
      if (earlier) Earlier(File(), "earlier\n");
      {
        FileSink sink(File(), mode);
        ASSERT_TRUE(sink.IsOpen()) << sink.Error();
        sink.WriteLine("half of a run");
      }
      EXPECT_EQ(Contents(dir_), (earlier ? Files{{"log.txt", "earlier\n"}} : Files{}));
    }
  }
}

// The file to which the earlier one was set aside by a run that was then
// killed is the good one: the next run puts it back, and keeps it aside
// again until it ends well itself.
TEST_F(OutputFile, TheEarlierFileOfAKilledRunComesBackWithTheNextRun) {
  Earlier(File(), "half of a killed run\n");
  const fs::path aside = LeftByAKilledRun("earlier");
  Earlier(aside, "earlier\n");
  {
    FileSink sink(File(), FileSink::Mode::Live);
    ASSERT_TRUE(sink.IsOpen()) << sink.Error();
    EXPECT_FALSE(fs::exists(aside));
  }
  EXPECT_EQ(Contents(dir_), (Files{{"log.txt", "earlier\n"}}));
}

// Without unnamed files the unfinished file has a hidden name with the
// process id in it, and a killed run's unfinished file goes with the next.
TEST_F(OutputFile, WithoutUnnamedFilesAKilledRunsHalfFileIsRemovedByTheNext) {
  osp::av::TemporaryFile::UseNamedFilesOnly(true);
  const fs::path left = LeftByAKilledRun("part", "-Ab3dEf");
  Earlier(left, "half of a killed run\n");
  Earlier(File(), "earlier\n");
  FileSink sink(File());
  ASSERT_TRUE(sink.IsOpen()) << sink.Error();
  EXPECT_FALSE(fs::exists(left));
  sink.WriteLine("new");
  const auto during = Contents(dir_);
  ASSERT_EQ(during.size(), 2u);
  const std::string hidden = std::next(during.begin())->first == "log.txt" ? during.begin()->first
                                                                          : std::next(during.begin())->first;
  EXPECT_TRUE(hidden.starts_with(".log.txt.mimlow-part-")) << hidden;
  EXPECT_NE(hidden.find("-" + std::to_string(getpid()) + "-"), std::string::npos) << hidden;
  std::string error;
  ASSERT_TRUE(sink.Finish(error)) << error;
  EXPECT_EQ(Contents(dir_), (Files{{"log.txt", "new\n"}}));
}

// A window's log into a FIFO whose reader stopped reading: lines that do
// not fit are dropped rather than waited for, and the end does not wait
// for the reader either.
TEST_F(OutputFile, ALiveFifoWhoseReaderStopsNeverHoldsUpTheWriter) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  FileSink sink(fifo, FileSink::Mode::Live);
  ASSERT_TRUE(sink.IsOpen()) << sink.Error();
  const std::string line(99, 'x');
  for (std::size_t i = 0; i < 2 * osp::runtime::StreamOutput::kHeldBytes / 100; ++i) sink.WriteLine(line);
  char first[100] = {};
  ASSERT_EQ(read(reader, first, sizeof first), 100);
  EXPECT_EQ(std::string(first, 99), line) << "the reader gets whole lines from the start";
  std::string error;
  EXPECT_TRUE(sink.Finish(error)) << error;
  EXPECT_FALSE(sink.Failed());
  close(reader);
}

// A batch run's trace into a FIFO goes at its reader's pace: a reader that
// takes a small pipe's worth at a time still gets every line.
TEST_F(OutputFile, AReaderPacedFifoGivesItsReaderEveryLine) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  fcntl(reader, F_SETFL, 0);
  std::string error;
  auto output = osp::runtime::StreamOutput::Open(fifo, osp::runtime::StreamOutput::Pace::Reader, error);
  ASSERT_TRUE(output) << error;
  std::size_t got = 0;
  std::thread drain([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got += static_cast<std::size_t>(n);
  });
  const std::string line(99, 'x');
  constexpr std::size_t kLines = 2 * osp::runtime::StreamOutput::kHeldBytes / 100;
  bool firstDrop = false;
  for (std::size_t i = 0; i < kLines; ++i) ASSERT_TRUE(output->Write(line, firstDrop, error)) << error;
  std::size_t lost = 1;
  EXPECT_TRUE(output->Close(FileSink::kLastLinesPatience, lost, error)) << error;
  drain.join();
  close(reader);
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(got, kLines * 100);
}

// A run told to end stops waiting for a stalled reader: the writer held up
// in a write goes on, and the lines never taken are counted at the close.
TEST_F(OutputFile, AReaderPacedFifoStopsWaitingOnceTold) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  const int stop = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(stop, 0);
  std::string error;
  auto output = osp::runtime::StreamOutput::Open(fifo, osp::runtime::StreamOutput::Pace::Reader, error);
  ASSERT_TRUE(output) << error;
  output->StopWaitingOnceReadable(stop);
  bool written = true;
  bool firstDrop = false;
  std::thread writer([&] {
    const std::string line(99, 'x');
    for (std::size_t i = 0; i < 2 * osp::runtime::StreamOutput::kHeldBytes / 100; ++i) {
      written = written && output->Write(line, firstDrop, error);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // long enough for the writer to be held up
  ASSERT_EQ(eventfd_write(stop, 1), 0);
  writer.join();
  EXPECT_TRUE(written) << error;
  EXPECT_FALSE(firstDrop) << "the losses are told once, at the close";
  output->StopWaitingOnceReadable(-1);  // the run's end closes the fd; what it said is kept
  close(stop);
  std::size_t lost = 0;
  EXPECT_TRUE(output->Close(FileSink::kLastLinesPatience, lost, error)) << error;
  EXPECT_GT(lost, 0u);
  close(reader);
}

}  // namespace
