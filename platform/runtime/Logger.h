// The application log:  <t> <LEVEL> <signature> (<line>) > <message>
#pragma once

#include <string_view>

#include "runtime/LineSink.h"

namespace osp::runtime {

enum class LogLevel { Info, Exception };

class Logger {
 public:
  explicit Logger(LineSink* sink);
  void Write(LogLevel level, std::string_view function, int line, std::string_view message);

 private:
  LineSink* sink_;
};

// Where records go when no session is running.
StreamSink& StandardErrorSink();

}  // namespace osp::runtime
