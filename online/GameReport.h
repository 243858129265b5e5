#pragma once
// The statistics report of one finished game, as the master client builds and posts it. The JSON is what the
// web service stores; its keys (spelling included), their order and the number formats are fixed.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/User.h"
#include "json/Json.h"

namespace zorvik {

class UserScoreData {
 public:
  std::optional<std::string> userName;
  std::optional<std::string> email;
  int score = 0;

  UserScoreData() = default;
  UserScoreData(std::optional<std::string> name, std::optional<std::string> mail, int s)
      : userName(std::move(name)), email(std::move(mail)), score(s) {}
  ZORVIK_JSON_FIELDS(UserScoreData, userName, email, score)
};

class UserStatReport {
 public:
  std::optional<std::string> userName;
  std::optional<std::string> email;
  int age = 0;
  std::optional<std::string> division;
  std::optional<std::string> playTime;
  int playedNumOfRounds = 0;
  int placeInLeaderboard = 0;
  int numOfAskedQuestions = 0;
  int numOfCorrectAnswers = 0;
  float successRatePercentage = 0;
  // Category name -> value, keys in the order of the loaded question list.
  json::Value numOfAskedQuestionsByCategory = json::Value::object();
  json::Value numOfCorrectAnswersByCategory = json::Value::object();
  json::Value successRatePercentageByCategory = json::Value::object();
  std::optional<std::vector<StatisticsAnswer>> answerList;

  ZORVIK_JSON_FIELDS(UserStatReport, userName, email, age, division, playTime, playedNumOfRounds, placeInLeaderboard,
                     numOfAskedQuestions, numOfCorrectAnswers, successRatePercentage, numOfAskedQuestionsByCategory,
                     numOfCorrectAnswersByCategory, successRatePercentageByCategory, answerList)
};

class GeneralStatReport {
 public:
  std::optional<std::string> reportLanguage;
  std::optional<std::string> date;
  std::optional<std::string> startTime;
  std::optional<std::string> campaign;
  int campaignID = 0;
  std::optional<std::string> gameName;
  std::optional<std::string> language;
  std::optional<std::string> teamName;
  int totalNumOfQuestions = 0;
  int totalNumOfAskedQuestions = 0;
  int totalNumOfCorrectAnswers = 0;
  float totalSuccessRatePercentage = 0;
  json::Value totalNumOfAskedQuestionsByCategory = json::Value::object();
  json::Value totalNumOfCorrectAnswersByCategory = json::Value::object();
  json::Value totalSuccessRatePercentageByCategory = json::Value::object();
  std::vector<UserScoreData> topKnowlegeablePlayers;
  std::vector<UserScoreData> topStrategistPlayers;
  std::vector<UserScoreData> leaderboard;
  int totalNumOfRounds = 0;
  std::optional<std::string> totalPlayTime;
  int numOfUsers = 0;
  std::vector<UserStatReport> users;

  ZORVIK_JSON_FIELDS(GeneralStatReport, reportLanguage, date, startTime, campaign, campaignID, gameName, language,
                     teamName, totalNumOfQuestions, totalNumOfAskedQuestions, totalNumOfCorrectAnswers,
                     totalSuccessRatePercentage, totalNumOfAskedQuestionsByCategory,
                     totalNumOfCorrectAnswersByCategory, totalSuccessRatePercentageByCategory,
                     topKnowlegeablePlayers, topStrategistPlayers, leaderboard, totalNumOfRounds, totalPlayTime,
                     numOfUsers, users)
};

// Everything the report reads from the rest of the game, gathered by the caller.
struct ReportInputs {
  std::string language;  // already "en" when the saved one is empty
  std::string campaign;
  int campaignID = 0;
  std::optional<std::string> gameName;
  std::vector<std::string> categories;  // distinct, in question-list order
  std::vector<User> users;              // the collected final records, in order of arrival
  bool withUsers = true;                // false: only the header (no room side to read from)
  bool withLeaderboard = true;
  std::chrono::system_clock::time_point buildTime, gameStartTime, gameEndTime;
};

// c / a x 100 in single precision, rounded half to even; 0 when nothing was asked.
float SuccessRate(int correct, int asked);
// "d/m/yyyy" of the local date, no leading zeros.
std::string ReportDate(std::chrono::system_clock::time_point t);
// Local 12-hour clock "hh:mm" without AM/PM.
std::string ReportClock(std::chrono::system_clock::time_point t);
// Minutes and seconds of the difference, "mm:ss"; hours dropped.
std::string ReportPlayTime(std::chrono::system_clock::time_point start, std::chrono::system_clock::time_point end);

GeneralStatReport BuildGameReport(const ReportInputs& in);
// The indented JSON that is written to testReport.json, posted, and stored when the post fails.
std::string ReportJson(const GeneralStatReport& report);

}  // namespace zorvik
