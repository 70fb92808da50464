#include "PulseServerProcess.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace mimlow::desktop {

std::optional<std::string> PulseSocketPath(const char* pulseServer, const char* runtimeDir) {
  if (pulseServer && *pulseServer) {
    std::string_view first(pulseServer);
    first = first.substr(0, first.find_first_of(" \t"));
    // A server named with a host ("{machine}unix:...") is found the same way.
    if (first.starts_with('{')) {
      const auto close = first.find('}');
      if (close == std::string_view::npos) return std::nullopt;
      first.remove_prefix(close + 1);
    }
    if (first.starts_with("unix:")) first.remove_prefix(5);
    if (!first.starts_with('/')) return std::nullopt;
    return std::string(first);
  }
  if (!runtimeDir || *runtimeDir != '/') return std::nullopt;
  return std::string(runtimeDir) + "/pulse/native";
}

bool PulseServerIsPipeWire() {
  const auto path = PulseSocketPath(std::getenv("PULSE_SERVER"), std::getenv("XDG_RUNTIME_DIR"));
  sockaddr_un address{};
  if (!path || path->size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
  // Not waiting on a server too busy to take the connection: a local
  // connection is made at once or not at all.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool known = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0;
  close(fd);
  if (!known) return false;
  // Another user's process, or one in another PID namespace, cannot be
  // read: told apart as not PipeWire, which keeps the safe start.
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(peer.pid) + "/comm"), name);
  return name.starts_with("pipewire");
}

}  // namespace mimlow::desktop
