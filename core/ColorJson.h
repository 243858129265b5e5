#pragma once
// The JSON form of a colour: an object of its four floats r, g, b, a. Include this (and define it nowhere
// else) wherever a record holds a colour.

#include <tuple>

#include "json/Fields.h"
#include "text/Color.h"

template <>
struct json::ExternalFields<text::Color> {
  static auto Get() {
    return std::make_tuple(json::field("r", &text::Color::r), json::field("g", &text::Color::g),
                           json::field("b", &text::Color::b), json::field("a", &text::Color::a));
  }
};
