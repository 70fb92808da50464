// Where the application logs from, read from its sources when a test runs, so
// that a test of a record's line field follows the code instead of pinning it.
#pragma once

#include <string>

namespace mimlow::test {

// The 1-based line of `file` (relative to the source tree) that first holds
// `text`; the test fails, and 0 comes back, when no line does.
int SourceLine(const std::string& file, const std::string& text);

// "<signature> (<line>) > <message>", the untimed record the application
// writes for `message` from the line of `file` holding `text` (by default the
// message itself, quoted as it stands in the source).
std::string AppRecord(const std::string& signature, const std::string& file, const std::string& message,
                      const std::string& text = {});

}  // namespace mimlow::test
