// Wide-character text, as the platform's API passes it around.
#pragma once

#include <string>

#include "osp/Object.h"
#include "osp/Result.h"

namespace Osp::Base {

class String : public Object {
 public:
  String();
  String(const char* utf8);  // NOLINT: implicit, like the platform's
  String(const wchar_t* text);  // NOLINT
  String(const String& other);
  String& operator=(const String& other);
  ~String() override;

  result Append(const String& text);
  const wchar_t* GetPointer() const;
  int GetLength() const;
  bool Equals(const String& other) const;
  bool operator==(const String& other) const { return Equals(other); }

  // Platform-side: the text as UTF-8.
  std::string ToUtf8() const;

 private:
  std::wstring text_;
};

}  // namespace Osp::Base
