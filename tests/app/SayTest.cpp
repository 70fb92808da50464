// The script's `say` lines: each file is decoded once however many lines
// name it, each line is heard from its time on, and the microphone lets go
// of a sound once it has been heard, so hours of speech keep no more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "AppRun.h"
#include "SoundFiles.h"

using namespace mimlow::test;
namespace fs = std::filesystem;

namespace {

const fs::path kSentence = MIMLOW_SOURCE_DIR "/samples/sentence.wav";

class SoundFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mimlow-say-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::copy_file(kSentence, dir_ / "sentence.wav");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SoundFilesTest, OneFileIsDecodedOnceByWhateverPathNamesIt) {
  fs::create_symlink(dir_ / "sentence.wav", dir_ / "symlink.wav");
  fs::create_hard_link(dir_ / "sentence.wav", dir_ / "hardlink.wav");
  mimlow::headless::SoundFiles sounds;
  std::string error;
  const auto first = sounds.Load(dir_ / "sentence.wav", error);
  ASSERT_TRUE(first) << error;
  EXPECT_GT(first->size(), 32000u);
  for (const fs::path& same : {dir_ / "sentence.wav", dir_ / "." / "sentence.wav", dir_ / "symlink.wav",
                               dir_ / "hardlink.wav"}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(sounds.Load(same, error), first) << "one copy";
    EXPECT_EQ(sounds.Find(same), first);
  }
  // Another file with the same sound is another file.
  fs::copy_file(dir_ / "sentence.wav", dir_ / "copy.wav");
  const auto copy = sounds.Load(dir_ / "copy.wav", error);
  ASSERT_TRUE(copy) << error;
  EXPECT_NE(copy, first);
  EXPECT_EQ(*copy, *first);
  EXPECT_EQ(sounds.Find(dir_ / "never-loaded.wav"), nullptr);
}

TEST_F(SoundFilesTest, AFileThatCannotBeDecodedGivesNothingAndTheDecodersMessage) {
  mimlow::headless::SoundFiles sounds;
  std::string error;
  EXPECT_EQ(sounds.Load(dir_ / "none.wav", error), nullptr);
  EXPECT_NE(error.find("none.wav"), std::string::npos) << error;
  EXPECT_EQ(sounds.Find(dir_ / "none.wav"), nullptr);
}

// Three lines naming the sentence: a replay for each, after its line; the
// microphone holds a line's sound from the line's time on, and lets go of it
// by the next line, so however many lines there are it holds one here.
TEST(Say, EachLineIsHeardFromItsTimeAndLetGoByTheNext) {
  const std::vector<double> times = {1, 8, 15};
  const std::string script = "1 say sentence.wav\n8 say ./sentence.wav\n15 say sentence.wav\n";
  std::string error;
  auto parsed = mimlow::headless::ParseScript(script, "say.script", kSentence.parent_path(), error);
  ASSERT_TRUE(parsed) << error;
  AppRun app({.res = MIMLOW_SOURCE_DIR "/res", .duration = 22, .script = *parsed});
  mimlow::headless::SoundFiles::Samples sentence;
  for (const auto& event : parsed->events) {
    sentence = app.Host().GetSounds().Load(event.file, error);
    ASSERT_TRUE(sentence) << error;
  }
  const long loaded = sentence.use_count();
  std::vector<long> held;
  for (double t : times) app.At(t + 0.5, [&] { held.push_back(sentence.use_count() - loaded); });
  ASSERT_EQ(app.Run(), 0);

  EXPECT_EQ(held, std::vector<long>(times.size(), 1)) << "the microphone holds the line being heard alone";
  const auto starts = Matching(app.Trace(), "call AudioOut::Start() = 0");
  ASSERT_EQ(starts.size(), times.size()) << "one replay for each line";
  for (std::size_t k = 0; k < times.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(std::stod(starts[k]), times[k] + 1);
    if (k + 1 < times.size()) {
      EXPECT_LT(std::stod(starts[k]), times[k + 1]);
    }
  }
}

}  // namespace
