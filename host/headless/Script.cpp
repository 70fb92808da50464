/*
 * Turns script text into a list of timed events, one per line, and checks it all before a run
 * starts. LoadScript reads the file and passes it to ParseScript, which strips each line's
 * comment, splits it into words, and matches time, command and argument count before the command's
 * own checks. The first fault ends the parse with a "name:line: reason" message and no script.
 * Events come out in time order, which the parser demands of the text.
 */
#include "Script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>

#include "FileNames.h"
#include "runtime/Host.h"
#include "ui/KeyNames.h"
#include "av/DisplayName.h"

namespace mimlow::headless {

namespace fs = std::filesystem;

namespace {

// Words split at spaces; a word in double quotes may hold spaces, with \"
// and \\ for a quote and a backslash.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  // std::quoted skips white space before a word, a carriage return included, so files with CRLF
  // line ends parse too. A pair of quotes with nothing between gives an empty word, which still
  // counts as an argument.
  for (std::string word; in >> std::quoted(word);) words.push_back(word);
  return words;
}

// The line without its comment: a '#' outside quotes starts one. Null when
// a quote is left open.
std::optional<std::string_view> WithoutComment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && quoted) {
      // Steps over the escaped character, so that in "a\"#b" the inner quote does not close the
      // word and the '#' is kept.
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == '#' && !quoted) {
      return line.substr(0, i);
    }
  }
  if (quoted) return std::nullopt;
  return line;
}

// The whole word must be a number from 0 to 1e7: "1.5s" fails because ptr stops at the 's', and
// "inf" parses but is not finite. from_chars takes no leading '+'.
std::optional<double> ParseSeconds(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0 || value > 1e7) return std::nullopt;
  return value;
}

std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A command with arguments must set `needs`: ArgumentFault appends it to a string and returns
// before that only when `arguments` is 0.
struct CommandName {
  const char* name;
  Command command;
  int arguments;
  const char* needs = nullptr;  // what the arguments are, for messages
  bool file = false;
};

// A new command needs a row here, a case in ParseScript if it takes arguments, and one in
// HeadlessHost::Play.
constexpr CommandName kCommands[] = {
    {"touch", Command::Touch, 2, "x and y"},
    {"key", Command::Key, 1, "a key name"},
    {"background", Command::Background, 0},
    {"foreground", Command::Foreground, 0},
    {"screen-off", Command::ScreenOff, 0},
    {"screen-on", Command::ScreenOn, 0},
    {"low-memory", Command::LowMemory, 0},
    {"say", Command::Say, 1, "a file name", true},
    {"snapshot", Command::Snapshot, 1, "a file name", true},
    {"quit", Command::Quit, 0},
};

// What is wrong with a command given `given` arguments.
std::string ArgumentFault(const CommandName& command, int given) {
  const std::string name = command.name;
  // Called only when the count is wrong, so past the next check there are too many arguments,
  // often from an unquoted file name with spaces.
  if (command.arguments == 0) return name + " takes nothing after it";
  if (given < command.arguments) return name + " needs " + command.needs;
  return name + " takes only " + command.needs + (command.file ? " (a name with spaces goes in double quotes)" : "");
}

}  // namespace

std::optional<Script> ParseScript(std::string_view text, const std::string& name, const fs::path& inputDir,
                                  std::string& error) {
  Script script;
  // Editors on some systems begin UTF-8 files with a byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  osp::runtime::Time last{0};
  int lineNumber = 0;
  size_t start = 0;
  // `<=` lets an empty text, or the empty piece after a final newline, pass once as a blank line;
  // `start` then lies past the end.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Sets the message and gives nullopt, so that `return fail(...)` does both.
    auto fail = [&](const std::string& message) {
      error = name + ":" + std::to_string(lineNumber) + ": " + message;
      return std::nullopt;
    };
    const auto code = WithoutComment(line);
    if (!code) return fail("unterminated quote");
    const std::vector<std::string> words = Words(*code);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    const auto seconds = ParseSeconds(words[0]);
    if (!seconds) return fail("'" + words[0] + "' is not a time in seconds");
    ScriptEvent event;
    event.line = lineNumber;
    event.at = osp::runtime::FromSeconds(*seconds);
    // Equal times are allowed, and such events keep the order of their lines.
    if (event.at < last) return fail("time " + words[0] + " is earlier than the line before");
    last = event.at;
    if (words.size() < 2) return fail("a command must follow the time");
    const CommandName* command = nullptr;
    for (const CommandName& c : kCommands) {
      if (words[1] == c.name) command = &c;
    }
    if (!command) return fail("unknown command '" + words[1] + "'");
    // The time and the command are not arguments: "5 touch 100 20" has four words and gives 2.
    const int given = static_cast<int>(words.size()) - 2;
    if (given != command->arguments) return fail(ArgumentFault(*command, given));
    // A file name written as "" passes the count, so it is caught here.
    if (command->file && words[2].empty()) return fail(words[1] + " needs a file name");
    event.command = command->command;
    switch (event.command) {
      case Command::Touch: {
        const auto x = ParseInt(words[2]);
        const auto y = ParseInt(words[3]);
        if (!x || !y) return fail("touch needs whole-number coordinates");
        if (*x < 0 || *x >= osp::runtime::kScreenWidth || *y < 0 || *y >= osp::runtime::kScreenHeight) {
          return fail("touch (" + words[2] + ", " + words[3] + ") is off the 400 x 240 screen");
        }
        event.x = *x;
        event.y = *y;
        break;
      }
      case Command::Key: {
        const auto key = osp::ui::KeyCodeFromName(words[2]);
        if (!key) return fail("unknown key '" + words[2] + "' (known: " + osp::ui::KeyNameList() + ")");
        event.key = *key;
        break;
      }
      case Command::Say: {
        // A relative sound file is looked for next to the script, not in the working folder.
        event.file = fs::path(words[2]).is_absolute() ? fs::path(words[2]) : inputDir / words[2];
        std::error_code ec;
        if (!fs::is_regular_file(event.file, ec))
          return fail("cannot read audio file " + osp::av::DisplayName(event.file) +
                      (fs::exists(event.file, ec) ? ": it is not a regular file" : ""));
        break;
      }
      case Command::Snapshot: {
        // A relative snapshot path, unlike a sound's, is left relative to the working folder. Its
        // folder must exist already, so that a wrong one is reported now and not in mid-run.
        event.file = words[2];
        // ".png" alone names a hidden file with no extension, not a picture.
        if (!event.file.has_extension() && HasExtension("snapshot" + event.file.filename().string(), ".png"))
          return fail("snapshot needs a file name before .png");
        if (!HasExtension(event.file, ".png")) return fail("snapshot file must end in .png");
        const fs::path dir = event.file.parent_path().empty() ? fs::path(".") : event.file.parent_path();
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) return fail("no folder " + dir.string() + " for the snapshot");
        break;
      }
      // The remaining commands take no arguments, so time and command are the whole event.
      default:
        break;
    }
    script.events.push_back(std::move(event));
    if (end == text.size()) break;
  }
  return script;
}

// The script's own folder becomes the base for its relative sound files.
std::optional<Script> LoadScript(const fs::path& path, std::string& error) {
  // A FIFO or a device would be read until it ends, which may be never.
  std::error_code ec;
  // A missing path passes this check and fails at the open below, with the plain message.
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
    error = "cannot read script " + osp::av::DisplayName(path) + ": it is not a regular file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read script " + osp::av::DisplayName(path);
    return std::nullopt;
  }
  std::ostringstream text;
  // An empty file sets only the stream's fail bit; str() is then empty and parses to a script
  // without events.
  text << in.rdbuf();
  return ParseScript(text.str(), osp::av::DisplayName(path), path.parent_path(), error);
}

}  // namespace mimlow::headless
