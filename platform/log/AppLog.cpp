/*
 * Turns a printf-style log call into one record: the message is formatted, the signature is
 * brought to the log's spelling, and the current session's logger writes both. Without a session,
 * a temporary logger built on a null pointer takes the record.
 */
#include <cstdarg>

#include "log/Printf.h"
#include "log/SignatureText.h"
#include "osp/Log.h"
#include "runtime/Logger.h"
#include "runtime/Session.h"

namespace {

// Uses up `args`, so the callers only pair va_start with va_end around it.
void Write(osp::runtime::LogLevel level, const char* function, int line, const char* format, va_list args) {
  const std::string message = osp::log::FormatV(format, args);
  const std::string signature = osp::log::SignatureText(function ? function : "");
  if (auto* session = osp::runtime::Session::Current()) {
    session->GetLogger().Write(level, signature, line, message);
  } else {
    osp::runtime::Logger(nullptr).Write(level, signature, line, message);
  }
}

}  // namespace

void __App_info(const char* function, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(osp::runtime::LogLevel::Info, function, line, format, args);
  va_end(args);
}

void __App_exception(const char* function, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(osp::runtime::LogLevel::Exception, function, line, format, args);
  va_end(args);
}
