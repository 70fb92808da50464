// Log records to the browser's console, one console message per record.
#pragma once

#include "runtime/LineSink.h"

namespace mimlow::web {

class ConsoleSink final : public osp::runtime::LineSink {
 public:
  void WriteLine(std::string_view line) override;
};

}  // namespace mimlow::web
