// Fault injection for tests: the next call of a named operation
// ("AudioIn::Prepare", "Player::OpenFile", ...) fails with a given result.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "osp/Result.h"

namespace osp::runtime {

class Faults {
 public:
  // After `skip` calls that run as usual, the next `count` calls of
  // `operation` give `code` and do nothing else.
  void FailNext(std::string operation, result code, int count = 1, int skip = 0);
  // For an operation that gives a value (Math::Rand), the next `count` calls
  // give `value` instead of their own.
  void ChooseNext(std::string operation, int value, int count = 1) {
    FailNext(std::move(operation), static_cast<result>(value), count);
  }
  // The injected result for this call, if any; used up as it is taken.
  std::optional<result> Take(std::string_view operation);

 private:
  struct Pending {
    result code;
    int count;
    int skip;
  };
  std::mutex mutex_;
  std::map<std::string, Pending, std::less<>> pending_;
};

}  // namespace osp::runtime
