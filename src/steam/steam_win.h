#pragma once
// The launch-options switch's view of this Windows: the registry, the file system, the process
// list and child programs. Declared without Windows types so tests can drive it and override parts.
#include <chrono>

#include "steam/steamlo.h"

namespace bh {

struct winSteamSys : steamSys {
  winSteamSys() = default;

  std::string regStr(regRoot root, const std::string& subkey, const std::string& value) override;
  bool isFile(const std::string& path) override;
  std::vector<std::string> subfolders(const std::string& folder) override;
  std::expected<std::string, Error> readFile(const std::string& path) override;
  std::expected<void, Error> writeFile(const std::string& path, std::string_view bytes) override;
  std::expected<void, Error> replaceFile(const std::string& from, const std::string& to) override;
  void removeFile(const std::string& path) override;
  bool steamRunning() override;
  void hidden(const std::string& program, const std::string& args) override;
  std::expected<void, Error> startDetached(const std::string& program, const std::string& args) override;
  void sleepMs(int ms) override;

 protected:
  // For tests of a hung "steam.exe -shutdown", which give it less time.
  explicit winSteamSys(std::chrono::milliseconds shutdownLimit) : shutdownLimit_(shutdownLimit) {}

 private:
  // How long "steam.exe -shutdown" may take to return. It only hands the request to the running
  // Steam; one still there after this is hung, is ended, and the run goes on to its own wait for
  // Steam's exit (which then ends in "steam-lo:busy" if Steam stays).
  std::chrono::milliseconds shutdownLimit_{30'000};
};

}  // namespace bh
