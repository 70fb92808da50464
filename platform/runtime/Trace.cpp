/*
 * Formats calls and callbacks as single lines of text and hands each one to the sink. TraceArgs
 * gathers the arguments one Add at a time, with Append putting in the separators; Tracer then sets
 * the time and the kind in front and any result behind. Without a sink nothing is written.
 */
#include "runtime/Trace.h"

#include <cstdio>

#include "runtime/Session.h"

namespace osp::runtime {

std::string TraceArgs::Quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    // A quote or a backslash gets a backslash in front and a newline becomes two characters, so a
    // text can neither end its quotes early nor split the trace line: a"b comes out as "a\"b".
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

TraceArgs& TraceArgs::Append(const std::string& item) {
  // The separator depends on the text gathered so far, so the first item gets none: 1 and then
  // true give "1, true".
  if (!text_.empty()) text_ += ", ";
  text_ += item;
  return *this;
}

TraceArgs& TraceArgs::Add(const Osp::Base::ByteBuffer* v) {
  if (!v) return Append("null");
  return Append("ByteBuffer(" + std::to_string(v->GetPosition()) + "," + std::to_string(v->GetLimit()) + "," +
                std::to_string(v->GetCapacity()) + ")");
}

TraceArgs& TraceArgs::Add(const Osp::Graphics::Rectangle& v) {
  return Append("(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.width) + "," +
                std::to_string(v.height) + ")");
}

TraceArgs& TraceArgs::Add(const Osp::Graphics::Point& v) {
  return Append("(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")");
}

TraceArgs& TraceArgs::Add(const Osp::Graphics::Color& v) {
  return Append("(" + std::to_string(v.GetRed()) + "," + std::to_string(v.GetGreen()) + "," +
                std::to_string(v.GetBlue()) + "," + std::to_string(v.GetAlpha()) + ")");
}

void Tracer::Write(std::string_view kind, std::string_view what, const TraceArgs& args, std::string_view suffix) {
  if (!Enabled()) return;
  const Session* session = Session::Current();
  // Without a current session the time is written as zero, so the line still comes out.
  std::string line = FormatSeconds(session ? session->Now() : Time{0});
  line += ' ';
  line += kind;
  line += ' ';
  line += what;
  line += '(';
  line += args.Text();
  line += ')';
  line += suffix;
  sink_->WriteLine(line);
}

void Tracer::Call(std::string_view method, const TraceArgs& args, std::string_view resultText) {
  Write("call", method, args, std::string(" = ") + std::string(resultText));
}

void Tracer::CallVoid(std::string_view method, const TraceArgs& args) { Write("call", method, args, ""); }

void Tracer::Event(std::string_view callback, const TraceArgs& args) { Write("event", callback, args, ""); }

void Tracer::Note(std::string_view text) {
  if (!Enabled()) return;
  const Session* session = Session::Current();
  sink_->WriteLine(FormatSeconds(session ? session->Now() : Time{0}) + " note " + std::string(text));
}

}  // namespace osp::runtime
