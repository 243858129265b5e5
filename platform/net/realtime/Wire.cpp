/*
 * Converts typed values, argument lists and room properties to tagged JSON and back, and renders
 * JSON as one line of text. Each value becomes an object with a single key naming its type.
 * Reading is strict: an unknown tag, a wrong payload or an extra key gives nullopt. Properties go
 * through the same FromJson and are then narrowed to the four types they allow.
 */
#include "net/realtime/Wire.h"

namespace realtime::wire {

using json = nlohmann::json;

json ToJson(const Value& v) {
  switch (v.index()) {
    case 0: return json{{"n", nullptr}};
    case 1: return json{{"i", std::get<int32_t>(v)}};
    case 2: return json{{"f", std::get<float>(v)}};
    case 3: return json{{"b", std::get<bool>(v)}};
    case 4: return json{{"s", std::get<std::string>(v)}};
    case 5: {
      const auto& a = std::get<Vec3>(v);
      return json{{"v3", {a.x, a.y, a.z}}};
    }
    default: {
      const auto& q = std::get<Quat>(v);
      return json{{"q", {q.x, q.y, q.z, q.w}}};
    }
  }
}

// Needs exactly n numbers. On failure out may be partly filled, so callers use it only after true.
static bool Floats(const json& a, size_t n, float* out) {
  if (!a.is_array() || a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!a[i].is_number()) return false;
    out[i] = a[i].get<float>();
  }
  return true;
}

std::optional<Value> FromJson(const json& j) {
  if (!j.is_object() || j.size() != 1) return std::nullopt;
  auto first = j.begin();
  const std::string& key = first.key();
  const json& val = first.value();
  if (key == "n" && val.is_null()) return Value{};
  if (key == "i" && val.is_number_integer()) {
    // The library keeps non-negative parsed integers as unsigned, so those are compared as
    // uint64_t; read as int64_t first, a huge one could turn negative and pass. 2147483647 is
    // accepted, 2147483648 is refused.
    if (val.is_number_unsigned() ? val.get<uint64_t>() > uint64_t(INT32_MAX)
                                 : (val.get<int64_t>() < INT32_MIN || val.get<int64_t>() > INT32_MAX))
      return std::nullopt;
    return Value{static_cast<int32_t>(val.get<int64_t>())};
  }
  // Any JSON number is accepted here, so {"f":5} reads as 5.0, while {"i":5.0} is refused above.
  if (key == "f" && val.is_number()) return Value{val.get<float>()};
  if (key == "b" && val.is_boolean()) return Value{val.get<bool>()};
  if (key == "s" && val.is_string()) return Value{val.get<std::string>()};
  float f[4];
  if (key == "v3" && Floats(val, 3, f)) return Value{Vec3{f[0], f[1], f[2]}};
  if (key == "q" && Floats(val, 4, f)) return Value{Quat{f[0], f[1], f[2], f[3]}};
  return std::nullopt;
}

json ToJson(const Args& args) {
  // Starts as an explicit array so that no arguments give [] and not null, which ArgsFromJson
  // would refuse.
  json a = json::array();
  for (const auto& v : args) a.push_back(ToJson(v));
  return a;
}

std::optional<Args> ArgsFromJson(const json& j) {
  if (!j.is_array()) return std::nullopt;
  Args out;
  out.reserve(j.size());
  for (const auto& e : j) {
    auto v = FromJson(e);
    // One bad element rejects the whole list, since skipping it would shift the later arguments to
    // wrong positions.
    if (!v) return std::nullopt;
    out.push_back(std::move(*v));
  }
  return out;
}

json PropToJson(const PropValue& v) {
  // PropValue orders its alternatives differently from Value: text is 0 here and 4 there, so the
  // case numbers cannot be shared.
  switch (v.index()) {
    case 0: return json{{"s", std::get<std::string>(v)}};
    case 1: return json{{"i", std::get<int32_t>(v)}};
    case 2: return json{{"b", std::get<bool>(v)}};
    default: return json{{"f", std::get<float>(v)}};
  }
}

std::optional<PropValue> PropFromJson(const json& j) {
  // Built in place: a temporary variant here draws a false "maybe uninitialized" from GCC 12.
  using Out = std::optional<PropValue>;
  std::optional<Value> v = FromJson(j);
  if (!v) return std::nullopt;
  if (auto* i = std::get_if<int32_t>(&*v)) return Out(std::in_place, std::in_place_type<int32_t>, *i);
  if (auto* f = std::get_if<float>(&*v)) return Out(std::in_place, std::in_place_type<float>, *f);
  if (auto* b = std::get_if<bool>(&*v)) return Out(std::in_place, std::in_place_type<bool>, *b);
  if (auto* s = std::get_if<std::string>(&*v)) return Out(std::in_place, std::in_place_type<std::string>, std::move(*s));
  // A null, Vec3 or Quat is a valid Value but not a property, and ends here.
  return std::nullopt;
}

json PropsToJson(const Props& props) {
  json o = json::object();
  for (const auto& [k, v] : props) o[k] = PropToJson(v);
  return o;
}

std::string Line(const json& j) {
  // Indent -1 keeps the dump on one line, and line breaks inside texts are escaped, so the newline
  // added below is the only one.
  std::string s = j.dump(-1, ' ', false, json::error_handler_t::replace);
  s.push_back('\n');
  return s;
}

}  // namespace realtime::wire
