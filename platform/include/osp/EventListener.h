// The base of every listener interface the application implements.
#pragma once

namespace Osp::Base::Runtime {

class IEventListener {
 public:
  virtual ~IEventListener() = default;
};

}  // namespace Osp::Base::Runtime
