/*
 * Formats log messages by splitting the format into single conversions and giving each to snprintf
 * with an argument of the matching type. FormatV does the parsing and reads the arguments,
 * AppendFormatted prints one value, and WideToUtf8 converts wide text first. Arguments must be
 * consumed in exactly the order the format names them, or the later ones are read wrongly.
 */
#include "log/Printf.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace osp::log {

std::string WideToUtf8(const wchar_t* text) {
  std::string out;
  if (!text) return "(null)";
  for (; *text; ++text) {
    auto c = static_cast<std::uint32_t>(*text);
    // Surrogate halves and values past the Unicode range have no valid UTF-8 form, so U+FFFD, the
    // replacement character, stands in for them.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

template <typename T>
void AppendFormatted(std::string& out, const std::string& spec, T value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  // snprintf's count leaves out the closing null, so 127 characters still fit in the buffer, while
  // 128 take the second pass with a string of 129.
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), static_cast<size_t>(n));
}

}  // namespace

// Walks the format one conversion at a time, so that each argument is read
// with the type its conversion names and "%S" can be turned into UTF-8.
std::string FormatV(const char* format, va_list args) {
  std::string out;
  if (!format) return out;
  va_list ap;
  // Reading from a copy leaves the caller's args untouched for its own va_end.
  va_copy(ap, args);
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) ++p;
    bool starWidth = false, starPrecision = false;
    if (*p == '*') {
      starWidth = true;
      ++p;
    }
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        starPrecision = true;
        ++p;
      }
      while (*p >= '0' && *p <= '9') ++p;
    }
    // Gathers the size letters, such as "l" or "ll", which later pick the type to read. The test
    // of *p comes first because strchr also finds the terminating null.
    std::string length;
    while (*p && std::strchr("hljztL", *p)) length += *p++;
    const char conversion = *p ? *p++ : '\0';
    // The format ended inside a conversion: the unfinished text is copied as it stands and no
    // argument is read.
    if (conversion == '\0') {
      out.append(start);
      break;
    }
    std::string spec(start, static_cast<size_t>(p - start));
    // AppendFormatted passes snprintf a single value, so the star arguments, which come before
    // that value, are written into the spec as digits: "%*d" with 8 and 42 prints 42 using "%8d".
    if (starWidth || starPrecision) {
      // Fold '*' values into the spec text.
      std::string folded;
      for (char c : spec) {
        if (c == '*') {
          folded += std::to_string(va_arg(ap, int));
        } else {
          folded += c;
        }
      }
      spec = folded;
    }
    const bool wide = conversion == 'S' || (conversion == 's' && length == "l");
    switch (conversion) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'c':
        if (length == "ll" || length == "j") {
          AppendFormatted(out, spec, va_arg(ap, long long));
        } else if (length == "l" || length == "z" || length == "t") {
          AppendFormatted(out, spec, va_arg(ap, long));
        } else {
          // Types shorter than int are promoted when passed through "...", so "%hd", "%hhd" and
          // "%c" are all read as int.
          AppendFormatted(out, spec, va_arg(ap, int));
        }
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (length == "L") {
          AppendFormatted(out, spec, va_arg(ap, long double));
        } else {
          AppendFormatted(out, spec, va_arg(ap, double));
        }
        break;
      case 'p':
        AppendFormatted(out, spec, va_arg(ap, void*));
        break;
      case 's':
      case 'S':
        if (wide) {
          const std::string text = WideToUtf8(va_arg(ap, const wchar_t*));
          // Cuts off the conversion and its length letters but keeps flags, width and precision:
          // "%-10ls" becomes "%-10s", and "%S" becomes "%s". Width and precision then count UTF-8
          // bytes, not characters.
          std::string narrowSpec = spec.substr(0, spec.size() - 1 - length.size()) + "s";
          AppendFormatted(out, narrowSpec, text.c_str());
        } else {
          const char* text = va_arg(ap, const char*);
          AppendFormatted(out, spec, text ? text : "(null)");
        }
        break;
      // Prints nothing, but still takes the pointer so that the conversions after it read their
      // own arguments.
      case 'n':
        (void)va_arg(ap, void*);  // never written through
        break;
      default:
        out.append(spec);
        break;
    }
  }
  va_end(ap);
  return out;
}

}  // namespace osp::log
