// Libraries opened at first use: a missing library or function is an error that says which.
#include <gtest/gtest.h>

#include <string>

#include "engine/SharedLibrary.h"

namespace {

TEST(SharedLibrary, BindsPresentFunctionsAndNamesWhatIsMissing) {
  struct Case {
    const char* soname;
    const char* symbol;
    bool bound;
    const char* error;  // a fragment of error() afterwards
  };
  const Case cases[] = {
      {"libc.so.6", "strlen", true, ""},
      {"libc.so.6", "zorvik_no_such_function", false, "libc.so.6 has no zorvik_no_such_function"},
      {"libzorvik-no-such-library.so.0", "strlen", false, "cannot load libzorvik-no-such-library.so.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.soname) + " " + c.symbol);
    engine::SharedLibrary lib(c.soname);
    std::size_t (*fn)(const char*) = nullptr;
    EXPECT_EQ(lib.Bind(fn, c.symbol), c.bound);
    EXPECT_EQ(fn != nullptr, c.bound);
    if (c.bound) {
      EXPECT_EQ(fn("zorvik"), 6u);  // the real function
      EXPECT_EQ(lib.error(), "");
    } else {
      EXPECT_NE(lib.error().find(c.error), std::string::npos) << lib.error();
    }
  }
}

}  // namespace
