#pragma once
// The temporary folder of the running test: one level below the system's temporary folder, named after the
// prefix, the process and the test. A parameterised test's name holds "/" ("Case/Row"); taken as a path it
// made a folder inside a folder, and removing the inner one left the outer one behind after every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

inline std::filesystem::path TestTempFolder(std::string_view prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(prefix) + "-" + std::to_string(::getpid());
  if (info) name += std::string("-") + info->test_suite_name() + "-" + info->name();
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  return std::filesystem::temp_directory_path() / name;
}

}  // namespace support
