/*
 * Holds text as wide characters and converts at the edges: UTF-8 is decoded on construction and
 * encoded again by ToUtf8. A null pointer gives an empty string in both constructors.
 */
#include "osp/String.h"

#include "log/Printf.h"

namespace Osp::Base {

namespace {

// Decodes UTF-8; malformed bytes become U+FFFD.
std::wstring FromUtf8(const char* text) {
  std::wstring out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned c = *p++;
    int extra = 0;
    if (c >= 0xF0 && c < 0xF8) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    } else if (c >= 0x80) {
      out += L'\uFFFD';
      continue;
    }
    if (c >= 0xF8) {
      out += L'\uFFFD';
      continue;
    }
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      // The byte that breaks a sequence is not consumed, so the outer loop decodes it afresh. The
      // terminating null fails this test too, which stops a truncated sequence from reading past
      // the end.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (*p++ & 0x3F);
    }
    out += ok ? static_cast<wchar_t>(c) : L'\uFFFD';
  }
  return out;
}

}  // namespace

String::String() = default;
String::String(const char* utf8) : text_(FromUtf8(utf8)) {}
String::String(const wchar_t* text) : text_(text ? text : L"") {}
String::String(const String& other) : Object(), text_(other.text_) {}
String& String::operator=(const String& other) = default;
String::~String() = default;

result String::Append(const String& text) {
  text_ += text.text_;
  return E_SUCCESS;
}

const wchar_t* String::GetPointer() const { return text_.c_str(); }
int String::GetLength() const { return static_cast<int>(text_.size()); }
bool String::Equals(const String& other) const { return text_ == other.text_; }
std::string String::ToUtf8() const { return osp::log::WideToUtf8(text_.c_str()); }

}  // namespace Osp::Base
