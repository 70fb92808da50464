#include "ConsoleSink.h"

#include "PageBridge.h"

namespace mimlow::web {

void ConsoleSink::WriteLine(std::string_view line) {
  // "<t> <LEVEL> ...": the level is the second word.
  page::Log(line, line.find(" EXCEPTION ") != std::string_view::npos);
}

}  // namespace mimlow::web
