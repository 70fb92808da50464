// The platform trace: one line per call the application makes into the
// platform and one per callback the platform delivers to it.
//   <t> call <Class>::<Method>(<args>) = <result>
//   <t> event <Interface>::<Callback>(<args>)
#pragma once

#include <string>
#include <string_view>

#include "osp/ByteBuffer.h"
#include "osp/Graphics.h"
#include "osp/Result.h"
#include "osp/String.h"
#include "runtime/LineSink.h"

namespace osp::runtime {

// Builds an argument list as the trace writes it: integers in decimal,
// strings quoted, true/false, ByteBuffer(pos,limit,capacity), (x,y,w,h),
// (r,g,b,a). Anything else is given as a name.
class TraceArgs {
 public:
  TraceArgs() = default;
  template <typename... T>
  explicit TraceArgs(const T&... values) {
    (Add(values), ...);
  }

  TraceArgs& Add(int v) { return Append(std::to_string(v)); }
  TraceArgs& Add(unsigned int v) { return Append(std::to_string(v)); }
  TraceArgs& Add(long v) { return Append(std::to_string(v)); }
  TraceArgs& Add(unsigned long v) { return Append(std::to_string(v)); }
  TraceArgs& Add(long long v) { return Append(std::to_string(v)); }
  TraceArgs& Add(bool v) { return Append(v ? "true" : "false"); }
  TraceArgs& Add(const char* v) { return Append(Quote(v)); }
  TraceArgs& Add(const Osp::Base::String& v) { return Append(Quote(v.ToUtf8())); }
  TraceArgs& Add(const Osp::Base::ByteBuffer* v);
  TraceArgs& Add(const Osp::Base::ByteBuffer& v) { return Add(&v); }
  TraceArgs& Add(const Osp::Graphics::Rectangle& v);
  TraceArgs& Add(const Osp::Graphics::Point& v);
  TraceArgs& Add(const Osp::Graphics::Color& v);
  // A value written as it stands, such as an object's class name.
  struct Name {
    std::string_view text;
  };
  TraceArgs& Add(Name v) { return Append(std::string(v.text)); }

  const std::string& Text() const { return text_; }

  static std::string Quote(std::string_view text);

 private:
  TraceArgs& Append(const std::string& item);
  std::string text_;
};

class Tracer {
 public:
  void SetSink(LineSink* sink) { sink_ = sink; }
  bool Enabled() const { return sink_ != nullptr; }

  void Call(std::string_view method, const TraceArgs& args, std::string_view resultText);
  void CallVoid(std::string_view method, const TraceArgs& args);
  void Event(std::string_view callback, const TraceArgs& args);
  // The platform's own remark on how it keeps time, which is not the
  // application's to log:  <t> note <text>
  void Note(std::string_view text);

 private:
  void Write(std::string_view kind, std::string_view what, const TraceArgs& args, std::string_view suffix);
  LineSink* sink_ = nullptr;
};

}  // namespace osp::runtime
