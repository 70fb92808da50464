// Lists of platform objects. A list holds pointers to objects that the caller
// allocated; RemoveAll(true) deletes them.
#pragma once

#include <cstddef>
#include <vector>

#include "osp/Object.h"
#include "osp/Result.h"

namespace Osp::Base::Collection {

class IList : public Object {
 public:
  virtual result Add(const Object& element) = 0;
  virtual void RemoveAll(bool deallocate = false) = 0;
  virtual int GetCount() const = 0;
  virtual const Object* GetAt(int index) const = 0;
};

class ArrayList : public IList {
 public:
  ArrayList();
  ~ArrayList() override;
  ArrayList(const ArrayList&) = delete;
  ArrayList& operator=(const ArrayList&) = delete;

  result Construct(int capacity = 10);
  result Add(const Object& element) override;
  void RemoveAll(bool deallocate = false) override;
  int GetCount() const override;
  const Object* GetAt(int index) const override;

 private:
  bool constructed_ = false;
  std::vector<Object*> elements_;
};

}  // namespace Osp::Base::Collection
