/*
 * Turns the players' answers and scores at the end of a game into a statistics report and writes
 * it as indented JSON. BuildGameReport fills the header fields first, then the totals, the top
 * list, the leaderboard and one row per player. That order matters, because player rows take their
 * place from the leaderboard and may borrow the total play time. The totals and the player rows
 * share FillCategoryMaps and SuccessRate, so both count and round alike. The inputs are read and
 * not changed.
 */
#include "online/GameReport.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

namespace zorvik {
namespace {

// Gives the device's local time. localtime_r fills the caller's own struct instead of a shared
// static one.
std::tm LocalTime(std::chrono::system_clock::time_point t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

bool Correct(const StatisticsAnswer& a) { return a.isCorrect; }

int CorrectCount(const User& u) {
  return static_cast<int>(std::count_if(u.answersResponseStats.begin(), u.answersResponseStats.end(), Correct));
}

bool IsKey(const std::vector<std::string>& keys, const std::optional<std::string>& name) {
  return name && !name->empty() && std::find(keys.begin(), keys.end(), *name) != keys.end();
}

// The three per-category maps of a set of answers: every key at 0 first, then the answers counted.
void FillCategoryMaps(const std::vector<std::string>& keys, const std::vector<const StatisticsAnswer*>& answers,
                      json::Value& asked, json::Value& correct, json::Value& rate) {
  std::vector<int> a(keys.size(), 0), c(keys.size(), 0);
  for (const auto* ans : answers) {
    // Answers with a missing, empty or unlisted category are left out of the maps. This test also
    // ensures that the find below hits an entry.
    if (!IsKey(keys, ans->categoryName)) continue;
    const auto i = static_cast<size_t>(std::find(keys.begin(), keys.end(), *ans->categoryName) - keys.begin());
    ++a[i];
    if (ans->isCorrect) ++c[i];
  }
  // Keys must be distinct: answers count towards the first match, so a repeated key would be
  // written again with 0.
  for (size_t i = 0; i < keys.size(); ++i) {
    asked[keys[i]] = a[i];
    correct[keys[i]] = c[i];
    rate[keys[i]] = json::FloatValue(SuccessRate(c[i], a[i]));
  }
}

// Null and empty text count as equal.
bool SameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a.value_or("") == b.value_or("");
}

}  // namespace

// Whole percent, halves to the even number: 2 of 3 gives 67, 1 of 8 is 12.5 and gives 12. Nothing
// asked gives 0, which avoids a division by zero.
float SuccessRate(int correct, int asked) {
  if (asked < 1) return 0.0f;
  const float v = static_cast<float>(correct) / static_cast<float>(asked) * 100.0f;
  // nearbyintf follows the current rounding mode, so the mode is set for the call and then put
  // back for other code.
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const float r = std::nearbyintf(v);
  std::fesetround(old);
  return r;
}

// Day first, without leading zeros: 5 March 2024 gives 5/3/2024.
std::string ReportDate(std::chrono::system_clock::time_point t) {
  const std::tm tm = LocalTime(t);
  return std::to_string(tm.tm_mday) + "/" + std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_year + 1900);
}

std::string ReportClock(std::chrono::system_clock::time_point t) {
  const std::tm tm = LocalTime(t);
  // Twelve-hour clock without a morning or evening mark: 00:05 gives 12:05 and 13:07 gives 01:07.
  int hour = tm.tm_hour % 12;
  if (hour == 0) hour = 12;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", hour, tm.tm_min);
  return buf;
}

std::string ReportPlayTime(std::chrono::system_clock::time_point start, std::chrono::system_clock::time_point end) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(end - start).count();
  if (secs < 0) secs = -secs;
  char buf[8];
  // Minutes and seconds within the hour: 3725 seconds is 62 minutes and 5 seconds and gives 02:05.
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>((secs / 60) % 60), static_cast<int>(secs % 60));
  return buf;
}

GeneralStatReport BuildGameReport(const ReportInputs& in) {
  GeneralStatReport r;
  r.reportLanguage = in.language;
  r.date = ReportDate(in.buildTime);
  r.startTime = ReportClock(in.gameStartTime);
  r.campaign = in.campaign;
  r.campaignID = in.campaignID;
  r.gameName = in.gameName;
  r.language = in.language;
  r.teamName = "";
  const auto& keys = in.categories;
  // Without users the report ends here with just the header fields set.
  if (!in.withUsers) return r;
  const auto& users = in.users;

  // Totals.
  std::vector<const StatisticsAnswer*> all;
  // Distinct question ids over all players: three players answering the same 10 questions count as
  // 10.
  std::set<int> questions;
  for (const auto& u : users) {
    // Taken from the player's own counter, while the category maps count the stored answers.
    r.totalNumOfAskedQuestions += u.totalAttemptedQuestions;
    for (const auto& a : u.answersResponseStats) {
      all.push_back(&a);
      if (a.isCorrect) ++r.totalNumOfCorrectAnswers;
      questions.insert(a.questionID);
    }
  }
  r.totalNumOfQuestions = static_cast<int>(questions.size());
  r.totalSuccessRatePercentage = SuccessRate(r.totalNumOfCorrectAnswers, r.totalNumOfAskedQuestions);
  FillCategoryMaps(keys, all, r.totalNumOfAskedQuestionsByCategory, r.totalNumOfCorrectAnswersByCategory,
                   r.totalSuccessRatePercentageByCategory);

  // Top list: most correct answers first, the three best of four or more.
  std::vector<const User*> byCorrect;
  for (const auto& u : users) byCorrect.push_back(&u);
  std::stable_sort(byCorrect.begin(), byCorrect.end(),
                   [](const User* a, const User* b) { return CorrectCount(*a) > CorrectCount(*b); });
  if (byCorrect.size() >= 4) byCorrect.resize(3);
  std::vector<UserScoreData> top;
  for (const User* u : byCorrect) {
    float v = 0.0f;
    if (u->totalAttemptedQuestions >= 1)
      v = static_cast<float>(u->totalCorrectAnswers) / static_cast<float>(u->totalAttemptedQuestions) * 100.0f;
    if (!(v > 0.0f)) v = 0.0f;
    // The cast cuts off the fraction, so 2 of 3 shows as 66 here where SuccessRate gives 67.
    top.emplace_back(u->username, u->userEmail, static_cast<int>(v));
  }
  // Players are chosen by correct answers but listed by percentage: 9 of 20 is chosen ahead of 8
  // of 10, yet stands below it with 45 against 80.
  std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  r.topKnowlegeablePlayers = std::move(top);

  // Leaderboard by board score. Each row carries its own player's e-mail, so two players of the same name
  // keep their own rows apart.
  if (in.withLeaderboard) {
    std::vector<const User*> byScore;
    for (const auto& u : users) byScore.push_back(&u);
    std::stable_sort(byScore.begin(), byScore.end(), [](const User* a, const User* b) { return a->scores > b->scores; });
    std::vector<UserScoreData> rows;
    for (const User* u : byScore) {
      std::optional<std::string> mail = "UNDEFINED";
      for (const auto& other : users)
        if (SameText(other.username, u->username) && SameText(other.userEmail, u->userEmail)) {
          mail = other.userEmail;
          break;
        }
      // Converting NaN, infinity or a value outside int's range is undefined, so those become 0 or
      // are clamped. The upper bound is the largest float below 2^31.
      const float s = std::isfinite(u->scores) ? std::trunc(u->scores) : 0.0f;
      rows.emplace_back(u->username, mail, static_cast<int>(std::clamp(s, -2147483648.0f, 2147483520.0f)));
    }
    if (!rows.empty()) r.leaderboard = std::move(rows);
  }

  r.totalPlayTime = ReportPlayTime(in.gameStartTime, in.gameEndTime);
  r.numOfUsers = static_cast<int>(users.size());

  for (const auto& u : users) {
    // Players without an e-mail get no row of their own but still count in the totals and in
    // numOfUsers.
    if (!u.userEmail || u.userEmail->empty()) continue;
    UserStatReport s;
    s.userName = u.username;
    s.email = u.userEmail;
    s.age = u.userAge;
    s.division = u.division;
    s.playTime = (u.playTime && !u.playTime->empty()) ? u.playTime : r.totalPlayTime;
    // The row of this very player (name and e-mail); the first row of the name when there is none.
    for (size_t i = 0; i < r.leaderboard.size() && !s.placeInLeaderboard; ++i)
      if (SameText(r.leaderboard[i].userName, u.username) && SameText(r.leaderboard[i].email, u.userEmail))
        s.placeInLeaderboard = static_cast<int>(i) + 1;
    // Places start at 1, so a zero place means not found yet and keeps the loop going. Without a
    // leaderboard neither loop runs.
    for (size_t i = 0; i < r.leaderboard.size() && !s.placeInLeaderboard; ++i)
      if (SameText(r.leaderboard[i].userName, u.username)) s.placeInLeaderboard = static_cast<int>(i) + 1;
    std::vector<const StatisticsAnswer*> own;
    for (const auto& a : u.answersResponseStats) {
      own.push_back(&a);
      // Answers without a category do not count for the player: 10 answers, 2 of them without one,
      // give 8 asked. A category outside the key list counts here but not in the maps.
      if (!a.categoryName || a.categoryName->empty()) continue;
      ++s.numOfAskedQuestions;
      if (a.isCorrect) ++s.numOfCorrectAnswers;
    }
    s.successRatePercentage = SuccessRate(s.numOfCorrectAnswers, s.numOfAskedQuestions);
    FillCategoryMaps(keys, own, s.numOfAskedQuestionsByCategory, s.numOfCorrectAnswersByCategory,
                     s.successRatePercentageByCategory);
    if (!u.answersResponseStats.empty()) s.answerList = u.answersResponseStats;
    r.users.push_back(std::move(s));
  }
  return r;
}

std::string ReportJson(const GeneralStatReport& report) {
  return json::Dump(json::ToValue(report), json::Layout::Indented);
}

}  // namespace zorvik
