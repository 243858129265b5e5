// The voice text panel's line formats and time text.
#include <gtest/gtest.h>

#include <ctime>

#include "chat/TextChatUI.h"
#include "text/Markup.h"

namespace zorvik {
namespace {

// Checks the text TextChatUI makes for a chat message: first the time text alone, then whole lines
// with their alignment, then lines whose sender and message carry markup. Local builds each time
// point from calendar fields through mktime, in the machine's own time zone, so the expected
// wall-clock texts are written as local time. The tests share no state and can run in any order.
std::chrono::system_clock::time_point Local(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  // A negative flag lets mktime work out daylight saving for the date; the zero left by tm{} would
  // claim standard time and could shift the hour.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(VoiceTextPanel, TimeTextIsMonthDayYearOnATwelveHourClock) {
  // Hours 0 and 12 both show as 12, and 16 becomes 4; minutes and seconds are padded to two
  // digits, month and day are not.
  struct Case {
    int h, mi, s;
    const char* shown;
  } cases[] = {
      {16, 5, 9, "3/7/2026 4:05:09 PM"},
      {0, 0, 0, "3/7/2026 12:00:00 AM"},
      {12, 30, 1, "3/7/2026 12:30:01 PM"},
      {11, 59, 59, "3/7/2026 11:59:59 AM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextChatUI::DefaultDateTimeText(Local(2026, 3, 7, c.h, c.mi, c.s)), c.shown);
}

TEST(VoiceTextPanel, EachKindOfMessageHasItsLine) {
  const auto t = Local(2026, 3, 7, 16, 5, 9);
  const std::string when = "3/7/2026 4:05:09 PM";
  // Expected names and messages pass through the escape function itself, so these cases pin the
  // layout around them, not the escaped form.
  auto e = [](const std::string& s) { return text::Markup::escape(s); };
  // An <Open> tag wins even after <Closed>, and such notices stay on the left for the sender too,
  // with the time at size 0. The {1} and {0} case fails if placeholders inside user text get
  // filled in.
  struct Case {
    const char* sender;
    const char* message;
    bool fromSelf;
    ui::TextAnchor align;
    std::string shown;
  } cases[] = {
      {"Ann", "hello", false, ui::TextAnchor::MiddleLeft,
       "<color=#FFFFFF>" + e("Ann") + " </color>: " + e("hello") + "\n<color=#FFFFFF><size=15>" + when + "</size></color>"},
      {"Ann", "hello", true, ui::TextAnchor::MiddleRight,
       e("hello") + " :<color=#FFFFFF>" + e("Ann") + " </color>\n<color=#FFFFFF><size=15>" + when + "</size></color>"},
      {"Ann", "<Open>Ann:10.0.0.2", false, ui::TextAnchor::MiddleLeft,
       "<color=#FFFFFF>" + e("Ann") + " has begun hosting a match.</color>\n<color=#FFFFFF><size=0>" + when + "</size></color>"},
      {"Ann", "x<Closed>y<Open>", true, ui::TextAnchor::MiddleLeft,
       "<color=#FFFFFF>" + e("Ann") + " has begun hosting a match.</color>\n<color=#FFFFFF><size=0>" + when + "</size></color>"},
      {"Ann", "<Closed>Ann:10.0.0.2", false, ui::TextAnchor::MiddleLeft,
       "<color=#FFFFFF>" + e("Ann") + "'s match has ended.</color>\n<color=#FFFFFF><size=0>" + when + "</size></color>"},
      {"{1}", "a text {0}", false, ui::TextAnchor::MiddleLeft,
       "<color=#FFFFFF>" + e("{1}") + " </color>: " + e("a text {0}") + "\n<color=#FFFFFF><size=15>" + when + "</size></color>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const TextChatUI::Line line = TextChatUI::FormatLine(c.sender, c.message, c.fromSelf, t);
    EXPECT_EQ(line.alignment, c.align);
    EXPECT_EQ(line.text, c.shown);
  }
}

// A peer's markup shows as typed and cannot restyle the time line under it.
TEST(VoiceTextPanel, PeerMarkupShowsLiterally) {
  const auto t = Local(2026, 3, 7, 16, 5, 9);
  for (const char* typed : {"<size=80>big</size>", "</color><color=#FF0000>x", "<b>"}) {
    const TextChatUI::Line line = TextChatUI::FormatLine("<color=#00000000>Eve", typed, false, t);
    // Strip drops live tags, so a peer's <b> left unescaped would vanish here and break the match.
    EXPECT_EQ(text::Markup::Strip(line.text),
              std::string("<color=#00000000>Eve : ") + typed + "\n3/7/2026 4:05:09 PM");
  }
}

}  // namespace
}  // namespace zorvik
