// The values the launcher's options accept, as checks for the command line
// parser. A range's words in --help come from the same bounds as its check,
// so the two cannot disagree.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mimlow {

struct Bounds {
  long long min;
  long long max;
};

inline constexpr Bounds kScales{1, 16};
inline constexpr Bounds kSeconds{0, 10'000'000};
// Far below the largest tick count, so that the ticks of the longest run
// still count up.
inline constexpr Bounds kTickCounts{0, 1'000'000'000'000'000'000};

// "1 to 16".
std::string RangeWords(Bounds bounds);

// A whole number in decimal, within the bounds.
CLI::Validator WholeNumberIn(Bounds bounds);
// A finite decimal number, within the bounds.
CLI::Validator NumberIn(Bounds bounds);
// A folder that exists and can be read.
CLI::Validator ReadableFolder();

}  // namespace mimlow
