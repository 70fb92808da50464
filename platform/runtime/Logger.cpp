#include "runtime/Logger.h"

#include <string>

#include "runtime/Session.h"

namespace osp::runtime {

StreamSink& StandardErrorSink() {
  static StreamSink sink(stderr);
  return sink;
}

Logger::Logger(LineSink* sink) : sink_(sink ? sink : &StandardErrorSink()) {}

void Logger::Write(LogLevel level, std::string_view function, int line, std::string_view message) {
  const Session* session = Session::Current();
  std::string record = FormatSeconds(session ? session->Now() : Time{0});
  record += level == LogLevel::Info ? " INFO " : " EXCEPTION ";
  record += function;
  record += " (" + std::to_string(line) + ") > ";
  // One record is one line: a trailing line feed ends it, inner ones are shown.
  while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  for (char c : message) {
    if (c == '\n') {
      record += "\\n";
    } else {
      record += c;
    }
  }
  sink_->WriteLine(record);
}

}  // namespace osp::runtime
