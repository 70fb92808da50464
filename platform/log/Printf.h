// printf-style formatting for log messages, where "%S" (and "%ls") take a
// wide-character string and print it as UTF-8.
#pragma once

#include <cstdarg>
#include <string>

namespace osp::log {

std::string FormatV(const char* format, va_list args);
std::string WideToUtf8(const wchar_t* text);

}  // namespace osp::log
