#include "json/Json.h"

#include <charconv>
#include <cfloat>

namespace json {

Value FloatValue(float f) {
  if (!std::isfinite(f)) return Value(nullptr);
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
  double d = 0;
  std::from_chars(buf, end, d);
  // Dump prints a double as its shortest text, which for this double is the float's shortest text. For the two
  // floats whose shortest text reads back, through a double, as a neighbour (7.038531e-26 and its negative),
  // the exact value keeps the bits at the cost of a longer text.
  if (static_cast<float>(d) != f) d = static_cast<double>(f);
  return Value(d);
}

namespace {

// The library's own writer prints some doubles with 17 digits ("0.10082232000000001"); numbers are printed here
// as their shortest round-trip text, everything else as the library prints it.
void AppendNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";  // keep it visibly a float
}

void DumpInto(std::string& out, const Value& v, Layout layout, int depth) {
  const bool indented = layout == Layout::Indented;
  auto newline = [&](int level) {
    if (!indented) return;
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
  };
  switch (v.type()) {
    case Value::value_t::object:
    case Value::value_t::array: {
      const bool isObject = v.is_object();
      if (v.empty()) {
        out += isObject ? "{}" : "[]";
        return;
      }
      out += isObject ? '{' : '[';
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (it != v.begin()) out += ',';
        newline(depth + 1);
        if (isObject) {
          out += Value(it.key()).dump(-1, ' ', false, Value::error_handler_t::replace);
          out += indented ? ": " : ":";
        }
        DumpInto(out, *it, layout, depth + 1);
      }
      newline(depth);
      out += isObject ? '}' : ']';
      return;
    }
    case Value::value_t::number_float:
      AppendNumber(out, v.get<double>());
      return;
    default:
      out += v.dump(-1, ' ', false, Value::error_handler_t::replace);
      return;
  }
}

}  // namespace

std::string Dump(const Value& value, Layout layout) {
  std::string out;
  DumpInto(out, value, layout, 0);
  return out;
}

namespace {

// The library parses and frees nested values recursively: a hostile text of a million brackets would
// overflow the stack, so nesting is checked before parsing.
constexpr int kMaxDepth = 256;

bool NestingWithinLimit(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

Value Parse(std::string_view text) {
  if (!NestingWithinLimit(text)) throw ParseError("malformed JSON: nested deeper than " + std::to_string(kMaxDepth));
  try {
    return Value::parse(text);
  } catch (const Value::exception& e) {
    throw ParseError(std::string("malformed JSON: ") + e.what());
  }
}

namespace detail {

namespace {

std::string Render(const Path& path) {
  std::vector<const Path*> chain;
  for (const Path* p = &path; p && p->parent; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->index >= 0) {
      out += "[" + std::to_string((*it)->index) + "]";
    } else {
      if (!out.empty()) out += ".";
      out += (*it)->key;
    }
  }
  return out.empty() ? "(top level)" : out;
}

std::string Describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::object: return "an object";
    case Value::value_t::array: return "a list";
    case Value::value_t::string: return "a text";
    case Value::value_t::boolean: return "a boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: return "the integer " + v.dump();
    case Value::value_t::number_float: return "the number " + v.dump();
    default: return "a value of another kind";
  }
}

}  // namespace

void Fail(const Path& path, std::string_view expected, const Value& got) {
  throw ParseError(Render(path) + ": expected " + std::string(expected) + ", got " + Describe(got));
}

void FailRange(const Path& path, const Value& got) {
  throw ParseError(Render(path) + ": " + Describe(got) + " is out of range");
}

float ReadFloat(const Value& in, const Path& path) {
  if (!in.is_number()) Fail(path, "a number", in);
  double d = in.get<double>();
  // Up to half a unit past FLT_MAX still rounds to FLT_MAX (its shortest text reads as a slightly larger double).
  constexpr double kLimit = 0x1.ffffffp127;
  if (!(std::fabs(d) < kLimit)) FailRange(path, in);
  if (d > FLT_MAX) return FLT_MAX;
  if (d < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(d);
}

}  // namespace detail

}  // namespace json
