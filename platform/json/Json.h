#pragma once
// Records to JSON text and back.
//
// Writing: every field of the record's table becomes a key, in table order; empty optionals are written as null;
// floats as the shortest text that reads back to the same float ("2631.579"; a float that is not finite has no
// JSON form and is written as null); enums as their integer value;
// UTF-8 is written as it is (bytes that are not valid UTF-8 become U+FFFD rather than failing).
//
// Reading starts from a default-constructed record, so a missing key keeps the constructor's value; unknown
// keys are ignored; an explicit null list reads as an empty list. Anything of the wrong kind (a text where an
// int belongs, null for a non-optional field, an int out of range, malformed JSON) is a ParseError naming the
// path of the offending value; so is a text nested deeper than 256 levels. Read throws it; TryRead returns
// nullopt and fills the error text.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/Fields.h"

namespace json {

using Value = nlohmann::ordered_json;

enum class Layout { Compact, Indented };

class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The double whose shortest text is the shortest text of f; null when f is not finite.
Value FloatValue(float f);
// Dumps a value in the given layout (2-space indent), UTF-8 unescaped.
std::string Dump(const Value& value, Layout layout = Layout::Compact);
// Parses JSON text; malformed text is a ParseError.
Value Parse(std::string_view text);

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class>
inline constexpr bool kUnsupported = false;

// Where a value sits in the document; rendered only when something is wrong.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;
  std::ptrdiff_t index = -1;
};

[[noreturn]] void Fail(const Path& path, std::string_view expected, const Value& got);
[[noreturn]] void FailRange(const Path& path, const Value& got);
float ReadFloat(const Value& in, const Path& path);

}  // namespace detail

template <class T>
Value ToValue(const T& v) {
  if constexpr (std::is_same_v<T, Value>) {
    return v;
  } else if constexpr (Record<T>) {
    Value obj = Value::object();
    std::apply([&](const auto&... f) { ((obj[std::string(f.name)] = ToValue(v.*(f.member))), ...); },
               FieldsOf<T>());
    return obj;
  } else if constexpr (std::is_same_v<T, bool>) {
    return Value(v);
  } else if constexpr (std::is_enum_v<T>) {
    return Value(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_same_v<T, float>) {
    return FloatValue(v);
  } else if constexpr (std::is_integral_v<T> || std::is_same_v<T, double>) {
    return Value(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Value(v);
  } else if constexpr (detail::IsOptional<T>::value) {
    return v ? ToValue(*v) : Value(nullptr);
  } else if constexpr (detail::IsVector<T>::value) {
    Value arr = Value::array();
    for (const auto& e : v) arr.push_back(ToValue(static_cast<const typename T::value_type&>(e)));
    return arr;
  } else {
    static_assert(detail::kUnsupported<T>, "no JSON form for this type");
  }
}

namespace detail {

template <class T>
void ReadValue(const Value& in, T& out, const Path& path);

template <class Rec, class F>
void ReadField(const Value& obj, Rec& out, const F& f, const Path& path) {
  auto it = obj.find(std::string(f.name));
  if (it == obj.end()) return;
  ReadValue(*it, out.*(f.member), Path{&path, f.name, -1});
}

template <class I>
I ReadInteger(const Value& in, const Path& path) {
  if (!in.is_number_integer()) Fail(path, "an integer", in);
  if (in.is_number_unsigned()) {
    auto u = in.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) FailRange(path, in);
    return static_cast<I>(u);
  }
  auto s = in.get<std::int64_t>();
  if constexpr (std::is_unsigned_v<I>) {
    if (s < 0 || static_cast<std::uint64_t>(s) > std::numeric_limits<I>::max()) FailRange(path, in);
  } else {
    if (s < std::numeric_limits<I>::min() || s > std::numeric_limits<I>::max()) FailRange(path, in);
  }
  return static_cast<I>(s);
}

template <class T>
void ReadValue(const Value& in, T& out, const Path& path) {
  if constexpr (std::is_same_v<T, Value>) {
    out = in;
  } else if constexpr (Record<T>) {
    if (!in.is_object()) Fail(path, "an object", in);
    std::apply([&](const auto&... f) { (ReadField(in, out, f, path), ...); }, FieldsOf<T>());
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!in.is_boolean()) Fail(path, "true or false", in);
    out = in.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    out = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(in, path));
  } else if constexpr (std::is_same_v<T, float>) {
    out = ReadFloat(in, path);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!in.is_number()) Fail(path, "a number", in);
    out = in.get<double>();
  } else if constexpr (std::is_integral_v<T>) {
    out = ReadInteger<T>(in, path);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!in.is_string()) Fail(path, "a text", in);
    out = in.get<std::string>();
  } else if constexpr (IsOptional<T>::value) {
    if (in.is_null()) {
      out.reset();
    } else {
      typename T::value_type v{};
      ReadValue(in, v, path);
      out = std::move(v);
    }
  } else if constexpr (IsVector<T>::value) {
    if (in.is_null()) {
      out.clear();
      return;
    }
    if (!in.is_array()) Fail(path, "a list", in);
    T list;
    list.reserve(in.size());
    std::ptrdiff_t i = 0;
    for (const auto& e : in) {
      typename T::value_type v{};
      ReadValue(e, v, Path{&path, {}, i++});
      list.push_back(std::move(v));
    }
    out = std::move(list);
  } else {
    static_assert(kUnsupported<T>, "no JSON form for this type");
  }
}

}  // namespace detail

// Reads a value over `out`: keys present replace fields, missing keys leave them. On failure `out` is unchanged.
template <class T>
void ReadInto(const Value& in, T& out) {
  T copy = out;
  detail::ReadValue(in, copy, detail::Path{});
  out = std::move(copy);
}

template <class T>
T FromValue(const Value& in) {
  T out{};
  detail::ReadValue(in, out, detail::Path{});
  return out;
}

template <class T>
std::string Write(const T& v, Layout layout = Layout::Compact) {
  return Dump(ToValue(v), layout);
}

// Throws ParseError.
template <class T>
T Read(std::string_view text) {
  return FromValue<T>(Parse(text));
}

template <class T>
std::optional<T> TryRead(std::string_view text, std::string* error = nullptr) {
  try {
    return Read<T>(text);
  } catch (const ParseError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace json
