// The resource folder. Names given to AppResource and paths that begin
// "/Res/" resolve under it; nothing may resolve outside it. "/Res/240x400/"
// names the folder for this screen's size: "240x400/" inside the resource
// folder if there is one, otherwise the resource folder itself.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "osp/Result.h"

namespace osp::runtime {

class Resources {
 public:
  explicit Resources(std::filesystem::path root);
  bool RootExists() const;

  // A resource name ("static.jpg") or an application path ("/Res/x/y.3GP")
  // as a file path under the root. E_ILLEGAL_ACCESS for anything that would
  // leave the folder, E_INVALID_ARG for other absolute paths.
  std::optional<std::filesystem::path> Resolve(std::string_view name, result& error) const;
  // Why Resolve refused, for the log.
  std::string Refusal(result error) const;

 private:
  std::filesystem::path root_;
};

}  // namespace osp::runtime
