// Turns the signals that ask a program to end (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) into a proper end of the run: the handler only writes the
// signal's number to a pipe; a thread of the watcher's own waits on the pipe
// and calls `onSignal`, which posts to the event loop. While no watcher
// lives the signals keep their usual effect.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

namespace mimlow {

class SignalWatcher {
 public:
  SignalWatcher(std::initializer_list<int> signals, std::function<void()> onSignal);
  ~SignalWatcher();  // puts the earlier handlers back
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // The first signal that came, 0 for none.
  int Received() const { return received_; }
  // Turns readable, and stays so, once a signal came: what waits on
  // something slow can wait on this too and stop.
  int SignalledFd() const { return signalled_; }

 private:
  void Watch();

  std::function<void()> onSignal_;
  int pipe_[2] = {-1, -1};
  int signalled_ = -1;
  std::atomic<int> received_{0};
  std::vector<int> signals_;
  std::vector<struct sigaction> previous_;
  std::thread thread_;
};

// "SIGINT" and so on.
const char* SignalName(int signal);

}  // namespace mimlow
