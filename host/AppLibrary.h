// The application library, loaded from its fixed place beside the launcher.
#pragma once

#include <filesystem>
#include <string>

namespace mimlow {

using OspMainFunction = int (*)(int, char**);

// Where the launcher's files are: the folder of the running executable's
// installation prefix.
std::filesystem::path InstallPrefix();
std::filesystem::path DataDir();

class AppLibrary {
 public:
  AppLibrary() = default;
  ~AppLibrary();
  AppLibrary(const AppLibrary&) = delete;
  AppLibrary& operator=(const AppLibrary&) = delete;

  bool Load(std::string& error);
  OspMainFunction Entry() const { return entry_; }

 private:
  void* handle_ = nullptr;
  OspMainFunction entry_ = nullptr;
};

}  // namespace mimlow
