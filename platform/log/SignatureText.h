// A function's signature text as the log writes it. Compilers spell the same
// signature differently ("char**" or "char **"); the log keeps one spelling
// on every backend: pointers and references bound to their type.
#pragma once

#include <string>
#include <string_view>

namespace osp::log {

std::string SignatureText(std::string_view signature);

}  // namespace osp::log
