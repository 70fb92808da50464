// Every thread of the program starts with cancellation disabled. Nothing here
// cancels a thread, and in the browser a wait that can be cancelled is cut
// into slices of a tenth of a second to look for a cancel, so an idle thread
// would wake ten times a second. The link wraps pthread_create with this.
#include <pthread.h>

#include <cerrno>
#include <new>

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument);

namespace {

struct Start {
  void* (*routine)(void*);
  void* argument;
};

void* RunUncancellable(void* start) {
  const Start what = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  return what.routine(what.argument);
}

}  // namespace

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                                     void* argument) {
  auto* what = new (std::nothrow) Start{start, argument};
  if (!what) return EAGAIN;
  const int status = __real_pthread_create(thread, attributes, RunUncancellable, what);
  if (status != 0) delete what;
  return status;
}
