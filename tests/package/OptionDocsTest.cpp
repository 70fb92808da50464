// `mimlow --help` is the one description of the command line. The manual
// page and the README's tables name the same options with the same values,
// state the same defaults and ranges, and give the same exit statuses; the
// bash completion knows which options take a value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FileContents.h"

namespace {

using mimlow::test::Slurp;

// One option, or one exit status, as a text describes it.
struct Entry {
  std::string name;   // "--scale", or the status ("0", "128+N")
  std::string value;  // "N"; empty for a flag and a status
  std::string group;  // "Options", "Desktop", "Headless" or "Exit status"
  std::string text;
};

constexpr const char* kExitStatus = "Exit status";

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The words as a reader sees them: no roff or Markdown markup, single spaces.
std::string Plain(std::string text) {
  const std::pair<std::regex, const char*> markup[] = {
      {std::regex(R"(\\f[BIRP])"), ""}, {std::regex(R"(\\-)"), "-"},    {std::regex(R"(\\ )"), " "},
      {std::regex(R"(\\\(aq)"), "'"},   {std::regex(R"(\\\(mu)"), "x"}, {std::regex(R"(\\\((lq|rq))"), "\""},
      {std::regex("`"), ""},            {std::regex(R"(\s+)"), " "},
  };
  for (const auto& [pattern, replacement] : markup) text = std::regex_replace(text, pattern, replacement);
  return Trim(text);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An entry's name and value from "--scale N", "-h,--help" or "-h, --help".
Entry Named(const std::string& words, const std::string& group, const std::string& text) {
  Entry entry;
  entry.group = group;
  entry.text = Plain(text);
  const std::string plain = Plain(words);
  const auto comma = plain.rfind(", ") != std::string::npos ? plain.rfind(", ") + 2
                     : plain.rfind(',') != std::string::npos ? plain.rfind(',') + 1
                                                               : 0;
  const std::string last = plain.substr(comma);
  const auto space = last.find(' ');
  entry.name = last.substr(0, space);
  if (space != std::string::npos) entry.value = last.substr(space + 1);
  return entry;
}

std::string Run(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pipe) pclose(pipe);
  return out;
}

// The help's groups of options ("Desktop:") and exit statuses, one entry a
// line; a description too long for its line continues on the next, indented.
std::vector<Entry> HelpEntries() {
  std::vector<Entry> entries;
  std::istringstream help(Run(MIMLOW_BINARY " --help"));
  std::string group;
  for (std::string line; std::getline(help, line);) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      group = line.back() == ':' ? line.substr(0, line.size() - 1) : "";
    } else if (line.starts_with("          ") && !entries.empty()) {
      entries.back().text = Plain(entries.back().text + " " + line);
    } else if (!group.empty() && group != "Positionals") {
      const std::string body = line.substr(2);
      const auto gap = body.find("  ");
      entries.push_back(Named(body.substr(0, gap), group, gap == std::string::npos ? "" : body.substr(gap)));
    }
  }
  return entries;
}

// A roff request's arguments, quoted ones whole, run together as the
// alternating-font requests (.BI, .BR) print them.
std::string RequestText(const std::string& line) {
  const auto space = std::min(line.find(' '), line.size());
  const std::string request = line.substr(1, space - 1);
  const bool alternating =
      request.size() == 2 && std::all_of(request.begin(), request.end(), [](char c) { return std::strchr("BIR", c); });
  std::string text;
  std::istringstream in(line.substr(space));
  for (std::string word; in >> std::ws && !in.eof();) {
    if (in.peek() == '"') {
      in.get();
      std::getline(in, word, '"');
    } else {
      in >> word;
    }
    text += (text.empty() || alternating ? "" : " ") + word;
  }
  return text;
}

// The entries of OPTIONS (by subsection) and EXIT STATUS: each ".TP", its tag
// line, and the lines after it up to the next request that starts a
// paragraph or section.
std::vector<Entry> ManualEntries() {
  std::vector<Entry> entries;
  std::istringstream page(Slurp(MIMLOW_SOURCE_DIR "/data/mimlow.1"));
  std::string section, group;
  bool tagNext = false;
  for (std::string line; std::getline(page, line);) {
    const std::string request = line.starts_with(".") ? line.substr(0, line.find(' ')) : "";
    if (request == ".SH") {
      section = Plain(RequestText(line));
      group = section == "OPTIONS" ? "Options" : section == "EXIT STATUS" ? kExitStatus : "";
    } else if (request == ".SS") {
      group = section == "OPTIONS" ? Plain(RequestText(line)) : "";
    } else if (group.empty()) {
      continue;
    } else if (request == ".TP") {
      tagNext = true;
    } else if (request == ".PP" || request == ".RS") {
      tagNext = false;
      group.clear();
    } else if (tagNext) {
      entries.push_back(Named(RequestText(line), group, ""));
      tagNext = false;
    } else if (!entries.empty()) {
      entries.back().text = Plain(entries.back().text + " " + (request.empty() ? line : RequestText(line)));
    }
  }
  return entries;
}

// The rows of the README's tables whose first cell names options
// ("`--scale N`", "`--help`, `--version`") or an exit status ("`128+N`").
std::vector<Entry> ReadmeEntries() {
  std::vector<Entry> entries;
  std::istringstream readme(Slurp(MIMLOW_SOURCE_DIR "/README.md"));
  const std::regex row(R"(^\| (.*?) \|(.*)\|$)");
  const std::string names = "`(--[a-z-]+(?: [^`]+)?|[0-9]+(?:\\+N)?)`";
  const std::regex named(names);
  for (std::string line; std::getline(readme, line);) {
    std::smatch cells;
    if (!std::regex_match(line, cells, row)) continue;
    const std::string first = cells[1];
    if (!std::regex_replace(first, std::regex(names + "(, )?"), "").empty()) continue;
    for (auto it = std::sregex_iterator(first.begin(), first.end(), named); it != std::sregex_iterator(); ++it) {
      const std::string words = (*it)[1];
      entries.push_back(Named(words, words.starts_with("--") ? "" : kExitStatus, cells[2]));
    }
  }
  return entries;
}

// What a text must repeat of the help's entry: the default and every range
// of an option, the whole meaning of an exit status.
std::vector<std::string> Facts(const Entry& help) {
  if (help.group == kExitStatus) return {Lower(help.text)};
  std::vector<std::string> facts;
  static const std::regex stated(R"(\(default: [^)]*\)|\b[0-9]+ to [0-9]+\b)");
  for (auto it = std::sregex_iterator(help.text.begin(), help.text.end(), stated); it != std::sregex_iterator(); ++it)
    facts.push_back(Lower(it->str()));
  return facts;
}

struct Document {
  const char* name;
  std::vector<Entry> (*entries)();
  bool groups;  // whether it sorts the options into the help's groups
};

void PrintTo(const Document& document, std::ostream* os) { *os << document.name; }

class OptionDocs : public ::testing::TestWithParam<Document> {};

INSTANTIATE_TEST_SUITE_P(Texts, OptionDocs,
                         ::testing::Values(Document{"ManualPage", &ManualEntries, true},
                                           Document{"Readme", &ReadmeEntries, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(OptionDocs, SaysWhatTheHelpSaysOfEveryOptionAndExitStatus) {
  const auto help = HelpEntries();
  const auto described = GetParam().entries();
  ASSERT_GT(help.size(), 20u) << "the help was read";
  ASSERT_TRUE(std::any_of(help.begin(), help.end(), [](const Entry& e) { return e.group == kExitStatus; }));
  std::map<std::string, const Entry*> byName;
  for (const Entry& entry : described) {
    EXPECT_TRUE(byName.emplace(entry.name, &entry).second) << entry.name << " is described twice";
  }
  for (const Entry& option : help) {
    SCOPED_TRACE(option.name);
    const auto found = byName.find(option.name);
    if (found == byName.end()) {
      ADD_FAILURE() << option.name << " is not described";
      continue;
    }
    const Entry& entry = *found->second;
    EXPECT_EQ(entry.value, option.value) << "the value's name";
    if (GetParam().groups || option.group == kExitStatus) {
      EXPECT_EQ(entry.group, option.group);
    }
    for (const std::string& fact : Facts(option)) {
      EXPECT_THAT(Lower(entry.text), ::testing::HasSubstr(fact)) << entry.text;
    }
    byName.erase(found);
  }
  for (const auto& [name, entry] : byName) ADD_FAILURE() << name << " is described, but the help does not name it";
}

// The completion completes a value after an option that takes one, and
// options after one that does not.
TEST(BashCompletion, KnowsWhichOptionsTakeAValue) {
  const std::string completion = Slurp(MIMLOW_SOURCE_DIR "/data/mimlow.bash-completion");
  std::vector<std::string> cased;
  const std::regex label(R"(\n *(--[a-z-]+(?: *\| *--[a-z-]+)*)\))");
  for (auto it = std::sregex_iterator(completion.begin(), completion.end(), label); it != std::sregex_iterator();
       ++it) {
    const std::string labels = (*it)[1];
    const std::regex name("--[a-z-]+");
    for (auto n = std::sregex_iterator(labels.begin(), labels.end(), name); n != std::sregex_iterator(); ++n)
      cased.push_back(n->str());
  }
  for (const Entry& option : HelpEntries()) {
    if (option.group == kExitStatus) continue;
    const bool hasCase = std::find(cased.begin(), cased.end(), option.name) != cased.end();
    EXPECT_EQ(hasCase, !option.value.empty()) << option.name;
  }
}

}  // namespace
