#include "log/SignatureText.h"

namespace osp::log {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '~';
}

bool IsDeclarator(char c) { return c == '*' || c == '&'; }

}  // namespace

std::string SignatureText(std::string_view signature) {
  std::string text;
  text.reserve(signature.size() + 2);
  for (std::size_t i = 0; i < signature.size(); ++i) {
    // " *name", " **)", " &": the declarators move to the type before them,
    // and a name after them keeps a space.
    if (signature[i] == ' ' && i + 1 < signature.size() && IsDeclarator(signature[i + 1]) && i > 0 &&
        (IsNameChar(signature[i - 1]) || signature[i - 1] == '>')) {
      std::size_t end = i + 1;
      while (end < signature.size() && IsDeclarator(signature[end])) ++end;
      text.append(signature.substr(i + 1, end - i - 1));
      if (end < signature.size() && IsNameChar(signature[end])) text += ' ';
      i = end - 1;
      continue;
    }
    text += signature[i];
  }
  return text;
}

}  // namespace osp::log
