#pragma once
// Typed values on the wire: {"i":5} {"f":1.5} {"b":true} {"s":"x"} {"n":null} {"v3":[..]} {"q":[..]},
// so that int and float stay distinct and a null text stays null.
#include <nlohmann/json.hpp>

#include <optional>

#include "net/realtime/Types.h"

namespace realtime::wire {

nlohmann::json ToJson(const Value& v);
std::optional<Value> FromJson(const nlohmann::json& j);
nlohmann::json ToJson(const Args& args);
std::optional<Args> ArgsFromJson(const nlohmann::json& j);

nlohmann::json PropToJson(const PropValue& v);
std::optional<PropValue> PropFromJson(const nlohmann::json& j);  // null for {"n":null} too
nlohmann::json PropsToJson(const Props& props);

// One line: compact JSON, invalid UTF-8 replaced, newline added.
std::string Line(const nlohmann::json& j);

}  // namespace realtime::wire
