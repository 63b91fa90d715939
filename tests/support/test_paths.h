// A temporary file name of this test process's own: ctest runs tests in parallel processes,
// and several build trees may run at once, so a fixed name in /tmp would be shared.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

inline std::string test_temp_path(std::string_view name) {
  std::string file = "sonoprobe-" + std::to_string(getpid()) + "-" + std::string(name);
  return (std::filesystem::temp_directory_path() / file).string();
}
