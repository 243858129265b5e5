// The main of every test program: the tests run with a data folder of their own, so a player's saved
// preferences and downloaded content never reach them, and nothing they write is left in the player's folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A test program started by a test (a child to kill mid-run, say) stays in its parent's folder, which the
  // parent removes: a child killed with -9 cannot clean up a folder of its own.
  if (getenv("ZORVIK_TEST_HOME")) return RUN_ALL_TESTS();
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("cannot make the tests' data folder");
    return 2;
  }
  const std::filesystem::path home = pattern;
  const std::string data = (home / "zorvik").string();
  // Both, so the game and the in-process services (which keep their logs under XDG_DATA_HOME) stay inside.
  setenv("ZORVIK_TEST_HOME", home.c_str(), 1);
  setenv("ZORVIK_DATA_DIR", data.c_str(), 1);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return result;
}
