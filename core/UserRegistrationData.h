#pragma once
// The saved registration form (compact JSON in the preferences).

#include <optional>
#include <string>

#include "json/Fields.h"

namespace zorvik {

class UserRegistrationData {
 public:
  std::optional<std::string> userName;
  std::optional<std::string> userEmail;
  std::optional<std::string> userAge;
  std::optional<std::string> userDivision;

  ZORVIK_JSON_FIELDS(UserRegistrationData, userName, userEmail, userAge, userDivision)
  friend bool operator==(const UserRegistrationData&, const UserRegistrationData&) = default;
};

// The earlier form: the same four texts in the same order, a type of its own.
class UserRegistrationData_Old : public UserRegistrationData {};

}  // namespace zorvik
