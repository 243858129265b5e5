// The room chat's line formats and text rules.
#include <gtest/gtest.h>

#include "chat/ChatManager.h"

namespace zorvik {
namespace {

TEST(ChatLines, ShownSenderIsTheTypedName) {
  // The name is cut at the first underscore, so "A_b_c" gives "A" and "_x" gives nothing; without
  // one it stays whole.
  const std::pair<const char*, const char*> cases[] = {
      {"Ann_8f3c", "Ann"}, {"Ann", "Ann"}, {"A_b_c", "A"}, {"_x", ""}, {"Жанна_1", "Жанна"}};
  for (const auto& [id, shown] : cases) EXPECT_EQ(ChatManager::ShownSender(id), shown) << id;
}

TEST(ChatLines, ABatchIsOneLineOfAllItsMessages) {
  // Every message brings its own sender and a trailing ", ", and markup passes through unchanged.
  EXPECT_EQ(ChatManager::BatchLine({"Ann_8f3c", "Bob_1"}, {"hi", "yo"}), "Ann: hi, Bob: yo, ");
  EXPECT_EQ(ChatManager::BatchLine({"Ann_8f3c"}, {"<b>x</b>"}), "Ann: <b>x</b>, ");
}

TEST(ChatLines, TruncateCountsCharactersNotBytes) {
  const std::string az = "abcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(ChatManager::Truncate(az, 20), az.substr(0, 20) + "...");
  EXPECT_EQ(ChatManager::Truncate(az.substr(0, 20), 20), az.substr(0, 20));
  const std::string cyr21 = "абвгдежзийклмнопрстуф";  // 21 letters, 2 bytes each
  // 20 letters take 40 bytes here, so a cut by bytes would stop after 10. The "..." comes on top
  // of the limit, and a text of exactly 20 stays as it is.
  EXPECT_EQ(ChatManager::Truncate(cyr21, 20), "абвгдежзийклмнопрсту...");
  EXPECT_EQ(ChatManager::Truncate("", 20), "");
}

}  // namespace
}  // namespace zorvik
