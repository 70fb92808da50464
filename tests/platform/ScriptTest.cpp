/*
 * Checks how a demo script's text becomes a list of timed events, and how a mistake becomes one
 * error message. The parser takes the text, a name to use in messages, a folder for relative file
 * names and a string for the error. A failed parse yields no script, so the tests look at the
 * result before its events, or at the error instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Script.h"

using namespace mimlow::headless;

TEST(Script, ParsesEveryCommand) {
  std::string error;
  auto script = ParseScript(
      "# a demo\n"
      "0.5 touch 60 100   # the horn\n"
      "\n"
      "1 key up\n"
      "2 background\n2 foreground\n3 screen-off\n3 screen-on\n4 low-memory\n"
      "5 snapshot still.png\n"
      "6 quit\n",
      "demo.script", ".", error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->events.size(), 9u);
  EXPECT_EQ(script->events[0].command, Command::Touch);
  // Times are held in nanoseconds, so 0.5 seconds is 500,000,000.
  EXPECT_EQ(script->events[0].at, osp::runtime::Time(500'000'000));
  EXPECT_EQ(script->events[0].x, 60);
  EXPECT_EQ(script->events[0].line, 2);
  EXPECT_EQ(script->events[1].command, Command::Key);
  EXPECT_EQ(script->events[7].file, "still.png");
  EXPECT_EQ(script->events[8].command, Command::Quit);
}

TEST(Script, BadLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text breaks one rule. On a screen 400 wide, x runs from 0 to 399, so 400 is the first
  // value refused. Times may repeat but not go back. In the case with a backslash before the
  // second quote, that quote belongs to the name, so the string never closes and the hash sign
  // starts no comment.
  const Case cases[] = {
      {"1 dance", "s.txt:1: unknown command 'dance'"},
      {"x touch 1 2", "s.txt:1: 'x' is not a time in seconds"},
      {"-1 quit", "s.txt:1: '-1' is not a time in seconds"},
      {"2 quit\n1 quit", "s.txt:2: time 1 is earlier than the line before"},
      {"1 touch 10", "s.txt:1: touch needs x and y"},
      {"1 touch 10 20 30", "s.txt:1: touch takes only x and y"},
      {"1 touch 400 10", "s.txt:1: touch (400, 10) is off the 400 x 240 screen"},
      {"1 touch a b", "s.txt:1: touch needs whole-number coordinates"},
      {"1 key nosuchkey", "s.txt:1: unknown key 'nosuchkey'"},
      {"1 say /no/such/file.wav", "s.txt:1: cannot read audio file /no/such/file.wav"},
      {"1 say", "s.txt:1: say needs a file name"},
      {"1 say \"\"", "s.txt:1: say needs a file name"},
      {"1 say my voice.wav", "s.txt:1: say takes only a file name (a name with spaces goes in double quotes)"},
      {"1 say \"unterminated", "s.txt:1: unterminated quote"},
      {"1 quit\n2 say \"voice.wav\\\"  # the quote is part of the name", "s.txt:2: unterminated quote"},
      {"1 snapshot shot.jpg", "s.txt:1: snapshot file must end in .png"},
      {"1 snapshot \".png\"", "s.txt:1: snapshot needs a file name before .png"},
      {"1 snapshot shots/.png", "s.txt:1: snapshot needs a file name before .png"},
      {"1 snapshot \"\"", "s.txt:1: snapshot needs a file name"},
      {"1 snapshot /no/such/dir/a.png", "s.txt:1: no folder /no/such/dir for the snapshot"},
      {"1", "s.txt:1: a command must follow the time"},
      {"1 quit now", "s.txt:1: quit takes nothing after it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "s.txt", ".", error));
    // Only the start of the error is compared, so a message may go on after the expected part.
    EXPECT_EQ(error.substr(0, std::strlen(c.message)), c.message) << error;
  }
}

TEST(Script, AMissingScriptIsAnError) {
  std::string error;
  EXPECT_FALSE(LoadScript("/no/such.script", error));
  EXPECT_EQ(error, "cannot read script /no/such.script");
}

// A byte order mark is skipped; quoted file names keep their spaces, and a
// '#' inside quotes is part of the name.
TEST(Script, ReadsAByteOrderMarkAndQuotedFileNames) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mimlow-script-quotes";
  std::filesystem::create_directories(dir / "my shots");
  // The parser refuses a sound file it cannot read, so one has to exist. Four bytes are enough,
  // since parsing does not require a complete recording.
  std::ofstream(dir / "my voice #1.wav") << "RIFF";
  std::string error;
  // The mark is a literal of its own because a hex escape takes in every hex digit that follows:
  // joined to the next literal, the last escape would swallow the 1.
  const std::string text = "\xEF\xBB\xBF"
                           "1 say \"my voice #1.wav\"  # spoken\n"
                           "2 snapshot \"" + dir.string() + "/my shots/the \\\"first\\\".png\"\n";
  auto script = ParseScript(text, "s.txt", dir, error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->events.size(), 2u);
  // A relative name is resolved against the folder given to the parser; the absolute one below
  // stands as written, with each escaped quote turned into a plain quote.
  EXPECT_EQ(script->events[0].file, dir / "my voice #1.wav");
  EXPECT_EQ(script->events[1].file, dir / "my shots" / "the \"first\".png");
  std::filesystem::remove_all(dir);
}
