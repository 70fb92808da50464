/*
 * Reads a source file under MIMLOW_SOURCE_DIR to find a text's line number, from which AppRecord
 * builds the expected log record.
 */
#include "SourceLines.h"

#include <gtest/gtest.h>

#include <fstream>

namespace mimlow::test {

int SourceLine(const std::string& file, const std::string& text) {
  std::ifstream in(std::string(MIMLOW_SOURCE_DIR) + "/" + file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  ADD_FAILURE() << "no line of " << file << " holds " << text;
  return 0;
}

std::string AppRecord(const std::string& signature, const std::string& file, const std::string& message,
                      const std::string& text) {
  const int line = SourceLine(file, text.empty() ? "\"" + message + "\"" : text);
  return signature + " (" + std::to_string(line) + ") > " + message;
}

}  // namespace mimlow::test
