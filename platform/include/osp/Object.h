// The root of the platform's class tree.
#pragma once

namespace Osp::Base {

class Object {
 public:
  Object() = default;
  virtual ~Object() = default;
};

}  // namespace Osp::Base
