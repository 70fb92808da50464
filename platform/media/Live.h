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
  static std::vector<T*> All() {
    std::vector<T*> all;
    for (Live* live : List()) all.push_back(static_cast<T*>(live));
    return all;
  }

 protected:
  // Kept as the base: while it is made and destroyed, the object is no T yet.
  Live() { List().push_back(this); }
  ~Live() { std::erase(List(), this); }
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

 private:
  // One list per kind, kept in libosp (see Live.cpp).
  static std::vector<Live*>& List();
};

}  // namespace osp::media
