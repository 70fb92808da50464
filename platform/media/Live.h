// The objects of a kind that exist now, in the order they were made. Lets
// tests watch the media devices the application holds without calling the
// traced API. Event thread only.
#pragma once

#include <algorithm>
#include <vector>

namespace osp::media {

template <typename T>
class Live {
 public:
  static const std::vector<T*>& All() { return List(); }

 protected:
  Live() { List().push_back(static_cast<T*>(this)); }
  ~Live() { std::erase(List(), static_cast<T*>(this)); }
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

 private:
  // One list per kind, kept in libosp (see Live.cpp).
  static std::vector<T*>& List();
};

}  // namespace osp::media
