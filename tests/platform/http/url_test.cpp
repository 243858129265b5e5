/*
 * Table tests for http::ResolveReference, which joins a reference to an absolute base address and
 * gives an empty string when the base is not absolute.
 */
#include <gtest/gtest.h>

#include "http/Url.h"

namespace {

TEST(Url, ReferencesResolveAgainstTheBase) {
  // The normal examples of RFC 3986 5.4.1 (those that do not reuse the base's query).
  const std::string base = "http://a/b/c/d;p?q";
  struct Case {
    const char* reference;
    const char* address;
  } cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../../g", "http://a/g"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"http://other/x/../y?z", "http://other/y?z"},
  };
  for (const auto& c : cases) EXPECT_EQ(http::ResolveReference(base, c.reference), c.address) << c.reference;
}

TEST(Url, ABaseThatIsNoAbsoluteAddressResolvesNothing) {
  for (const char* bad : {"", "/media/bundles/", "h:1/x/", "http://", "1http://h/", "ht~tp://h/"})
    EXPECT_EQ(http::ResolveReference(bad, "en/voices"), "") << bad;
}

}  // namespace
