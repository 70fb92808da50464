/*
 * Holds planned results per operation name under one mutex; a new plan replaces that name's old
 * one.
 */
#include "runtime/Faults.h"

namespace osp::runtime {

void Faults::FailNext(std::string operation, result code, int count, int skip) {
  std::lock_guard lock(mutex_);
  if (count <= 0) {
    pending_.erase(operation);
    return;
  }
  pending_[std::move(operation)] = Pending{code, count, skip};
}

std::optional<result> Faults::Take(std::string_view operation) {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(operation);
  if (it == pending_.end()) return std::nullopt;
  // With skip 1 and count 2, the first call gets nothing, the next two get the code, and the entry
  // is then erased.
  if (it->second.skip > 0) {
    --it->second.skip;
    return std::nullopt;
  }
  const result code = it->second.code;
  if (--it->second.count == 0) pending_.erase(it);
  return code;
}

}  // namespace osp::runtime
