/*
 * Builds answer and player records and shortens nicknames for display.
 */
#include "core/User.h"

#include <utility>

namespace zorvik {

StatisticsAnswer::StatisticsAnswer(int questIndex, int categoryID, int questID, int categoryServerID,
                                   std::optional<std::string> categoryName, bool isCorrect)
    : questIndex(questIndex),
      categoryID(categoryID),
      questionID(questID),
      questionCategory(categoryServerID),
      categoryName(std::move(categoryName)),
      isCorrect(isCorrect) {}

// A default User differs: its playTime is null rather than empty and its totalRounds is 0.
User::User(std::optional<std::string> name, std::optional<std::string> email, int age, const void* /*picture*/)
    : username(std::move(name)), userEmail(std::move(email)), userAge(age), playTime(std::string()), totalRounds(1) {}

// Only the first underscore counts: "ana_7_x" gives "ana", and "_x" gives an empty text.
std::string NameBeforeUnderscore(const std::string& name) {
  const auto cut = name.find('_');
  return cut == std::string::npos ? name : name.substr(0, cut);
}

}  // namespace zorvik
