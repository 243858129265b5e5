#pragma once
// The player record: who the player is, what the quiz counted and the result of the own game.
// Travels indented as JSON to the master client and in the pending player files.

#include <optional>
#include <string>
#include <vector>

#include "json/Fields.h"

namespace zorvik {

class CategoryStats {
 public:
  std::optional<std::string> categoryName;
  int categoryCorrectAnsCount = 0;
  int categoryWrongAnsCount = 0;

  ZORVIK_JSON_FIELDS(CategoryStats, categoryName, categoryCorrectAnsCount, categoryWrongAnsCount)
  friend bool operator==(const CategoryStats&, const CategoryStats&) = default;
};

// One judged answer.
class StatisticsAnswer {
 public:
  int questIndex = 0;
  int categoryID = 0;
  int questionID = 0;
  int questionCategory = 0;
  std::optional<std::string> categoryName;
  bool isCorrect = false;

  StatisticsAnswer() = default;
  StatisticsAnswer(int questIndex, int categoryID, int questID, int categoryServerID,
                   std::optional<std::string> categoryName, bool isCorrect);

  ZORVIK_JSON_FIELDS(StatisticsAnswer, questIndex, categoryID, questionID, questionCategory, categoryName,
                     isCorrect)
  friend bool operator==(const StatisticsAnswer&, const StatisticsAnswer&) = default;
};

class User {
 public:
  std::optional<std::string> username;
  std::optional<std::string> userInternalName;
  std::optional<std::string> userEmail;
  int userAge = 0;
  std::optional<std::string> division;
  int quizScore = 0;
  int totalScore = 0;
  float scores = 0;
  std::optional<std::string> playTime;
  int totalRounds = 0;
  int totalWrongAnswers = 0;
  int totalCorrectAnswers = 0;
  int totalAttemptedQuestions = 0;
  std::vector<CategoryStats> characterCategoryStats;
  std::vector<StatisticsAnswer> answersResponseStats;

  // Texts null, numbers 0; the lobby fills in the rest.
  User() = default;
  // The registration screen's record: one round, empty play time. The picture is accepted and not kept.
  User(std::optional<std::string> name, std::optional<std::string> email, int age, const void* picture = nullptr);

  ZORVIK_JSON_FIELDS(User, username, userInternalName, userEmail, userAge, division, quizScore, totalScore, scores,
                     playTime, totalRounds, totalWrongAnswers, totalCorrectAnswers, totalAttemptedQuestions,
                     characterCategoryStats, answersResponseStats)
  friend bool operator==(const User&, const User&) = default;
};

// The part of a network nickname before its first "_" (the whole name when it holds none): what every screen shows.
std::string NameBeforeUnderscore(const std::string& name);

}  // namespace zorvik
