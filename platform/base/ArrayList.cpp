/*
 * Keeps an ordered list of object pointers that the caller allocated. Construct must succeed
 * before Add will accept anything, and destroying the list frees only its own storage, so
 * RemoveAll(true) has to run first if the objects should go with it.
 */
#include "osp/Collection.h"

namespace Osp::Base::Collection {

ArrayList::ArrayList() = default;
ArrayList::~ArrayList() = default;

result ArrayList::Construct(int capacity) {
  if (constructed_) return E_INVALID_STATE;
  if (capacity < 0) return E_INVALID_ARG;
  // Reserves room without adding elements: the count stays 0 and Add can grow past this.
  elements_.reserve(static_cast<size_t>(capacity));
  constructed_ = true;
  return E_SUCCESS;
}

result ArrayList::Add(const Object& element) {
  if (!constructed_) return E_INVALID_STATE;
  elements_.push_back(const_cast<Object*>(&element));
  return E_SUCCESS;
}

void ArrayList::RemoveAll(bool deallocate) {
  if (deallocate) {
    for (Object* element : elements_) delete element;
  }
  elements_.clear();
}

int ArrayList::GetCount() const { return static_cast<int>(elements_.size()); }

const Object* ArrayList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return elements_[static_cast<size_t>(index)];
}

}  // namespace Osp::Base::Collection
