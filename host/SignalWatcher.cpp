/*
 * Moves a signal out of handler context through a pipe. OnSignal writes the signal number as one
 * byte to the descriptor in handlerPipe, and the thread in Watch reads it, records the first one
 * in received_, makes the eventfd readable and then runs the callback. The destructor undoes this
 * in order: old handlers back, a zero byte to end the thread, join, and only then the closes.
 */
#include "SignalWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace mimlow {

namespace {

// The pipe's writing end, for the handler; one watcher at a time.
std::atomic<int> handlerPipe{-1};
// No signal has the number 0, so Watch cannot take this byte for one.
constexpr unsigned char kStop = 0;

void OnSignal(int signal) {
  // The write may change errno while the interrupted code is about to read its own value.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  const int fd = handlerPipe.load();
  if (fd >= 0) [[maybe_unused]] auto n = ::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
}

SignalWatcher::SignalWatcher(std::initializer_list<int> signals, std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)), signals_(signals), previous_(signals.size()) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  signalled_ = ::eventfd(0, EFD_CLOEXEC);
  // A full pipe must not block the handler; one byte per signal is plenty.
  ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  handlerPipe = pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < signals_.size(); ++i) ::sigaction(signals_[i], &action, &previous_[i]);
  thread_ = std::thread([this] { Watch(); });
}

SignalWatcher::~SignalWatcher() {
  if (pipe_[0] < 0) return;
  for (std::size_t i = 0; i < signals_.size(); ++i) ::sigaction(signals_[i], &previous_[i], nullptr);
  handlerPipe = -1;
  // The stop byte goes through the blocking write, after any signal bytes.
  ::fcntl(pipe_[1], F_SETFL, 0);
  while (::write(pipe_[1], &kStop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
  if (signalled_ >= 0) ::close(signalled_);
}

void SignalWatcher::Watch() {
  for (;;) {
    unsigned char byte = kStop;
    const ssize_t n = ::read(pipe_[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kStop) return;
    int none = 0;
    // Succeeds only from 0: after SIGINT (2) a later SIGTERM (15) leaves received_ at 2 and runs
    // no second callback.
    if (!received_.compare_exchange_strong(none, byte)) continue;
    if (signalled_ >= 0) ::eventfd_write(signalled_, 1);
    if (onSignal_) onSignal_();
  }
}

}  // namespace mimlow
