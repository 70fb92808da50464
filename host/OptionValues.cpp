/*
 * Builds the checks that the command line parser runs on an option's text. A check returns an
 * empty string to accept the value, or the message that refuses it. The number checks share one
 * strict parser and hold their bounds by copy, so they may outlive the Bounds they were made from.
 */
#include "OptionValues.h"

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mimlow {

namespace {

// The whole text as a number of type T, or false.
template <typename T>
bool ParseAll(const std::string& text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: for "12x" from_chars succeeds with 12 and stops at the x, which only
  // the end pointer shows. Empty text and values too large for T fail through ec.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string RangeWords(Bounds bounds) { return std::to_string(bounds.min) + " to " + std::to_string(bounds.max); }

CLI::Validator WholeNumberIn(Bounds bounds) {
  return {[bounds](std::string& text) -> std::string {
            long long value = 0;
            if (ParseAll(text, value) && value >= bounds.min && value <= bounds.max) return {};
            return text + " is not a whole number from " + RangeWords(bounds);
          },
          ""};
}

CLI::Validator NumberIn(Bounds bounds) {
  return {[bounds](std::string& text) -> std::string {
            double value = 0;
            // Not a number fails both comparisons, infinity one of them.
            if (ParseAll(text, value) && value >= static_cast<double>(bounds.min) &&
                value <= static_cast<double>(bounds.max)) {
              return {};
            }
            return text + " is not a number from " + RangeWords(bounds);
          },
          ""};
}

CLI::Validator ReadableFolder() {
  return {[](std::string& text) -> std::string {
            namespace fs = std::filesystem;
            std::error_code ec;
            const fs::file_status status = fs::status(text, ec);
            // A missing path can set ec too, so that one error passes on to the exists test and
            // its own message.
            if (ec && ec != std::errc::no_such_file_or_directory) return "cannot read " + text + ": " + ec.message();
            if (!fs::exists(status)) return text + " does not exist";
            if (!fs::is_directory(status)) return text + " is not a folder";
            // Listing a folder takes the read right, reaching the files in it the search right.
            if (::access(text.c_str(), R_OK | X_OK) != 0) return "cannot read " + text + ": " + std::strerror(errno);
            return {};
          },
          ""};
}

}  // namespace mimlow
