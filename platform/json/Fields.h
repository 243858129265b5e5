#pragma once
// A record lists its fields once, in declaration order, and gets both JSON directions:
//
//   struct PlayerMove {
//     int playerID = 0;
//     bool isJump = false;
//     ZORVIK_JSON_FIELDS(PlayerMove, playerID, isJump)
//   };
//
// The key of each field is its member name. A record whose keys differ from its member names writes the table
// itself:  static auto JsonFields() { return std::make_tuple(json::field("id", &Campaign::campaignId)); }

#include <string_view>
#include <tuple>

namespace json {

template <class C, class M>
struct Field {
  std::string_view name;
  M C::*member;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view name, M C::*member) {
  return {name, member};
}

// The field table of a type that cannot carry one itself (a platform value such as a colour): specialise
//   template <> struct json::ExternalFields<text::Color> { static auto Get() { return std::make_tuple(...); } };
// once, next to the records that need it.
template <class T>
struct ExternalFields {};

// A type is a record when it has a field table.
template <class T>
concept Record = requires { T::JsonFields(); } || requires { ExternalFields<T>::Get(); };

template <Record T>
auto FieldsOf() {
  if constexpr (requires { T::JsonFields(); })
    return T::JsonFields();
  else
    return ExternalFields<T>::Get();
}

}  // namespace json

// One expansion step per level: 4^4 = 256 rescans, enough for any record.
#define ZORVIK_JSON_PARENS ()
#define ZORVIK_JSON_EXPAND(...) ZORVIK_JSON_EXPAND3(ZORVIK_JSON_EXPAND3(ZORVIK_JSON_EXPAND3(ZORVIK_JSON_EXPAND3(__VA_ARGS__))))
#define ZORVIK_JSON_EXPAND3(...) ZORVIK_JSON_EXPAND2(ZORVIK_JSON_EXPAND2(ZORVIK_JSON_EXPAND2(ZORVIK_JSON_EXPAND2(__VA_ARGS__))))
#define ZORVIK_JSON_EXPAND2(...) ZORVIK_JSON_EXPAND1(ZORVIK_JSON_EXPAND1(ZORVIK_JSON_EXPAND1(ZORVIK_JSON_EXPAND1(__VA_ARGS__))))
#define ZORVIK_JSON_EXPAND1(...) __VA_ARGS__
#define ZORVIK_JSON_FIELD_LIST(Type, ...) __VA_OPT__(ZORVIK_JSON_EXPAND(ZORVIK_JSON_FIELD_STEP(Type, __VA_ARGS__)))
#define ZORVIK_JSON_FIELD_STEP(Type, m, ...) \
  ::json::field(#m, &Type::m) __VA_OPT__(, ZORVIK_JSON_FIELD_AGAIN ZORVIK_JSON_PARENS(Type, __VA_ARGS__))
#define ZORVIK_JSON_FIELD_AGAIN() ZORVIK_JSON_FIELD_STEP

// Declares the record's field table; put it in the public part of the class.
#define ZORVIK_JSON_FIELDS(Type, ...) \
  static auto JsonFields() { return std::make_tuple(ZORVIK_JSON_FIELD_LIST(Type, __VA_ARGS__)); }
