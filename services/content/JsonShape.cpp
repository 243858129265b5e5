/*
 * Checks JSON text by streaming parser events, without building a document tree. The handler
 * writes nesting depth, top-level kind, repeated keys and any error straight into the result, and
 * returning false from an event ends the parse.
 */
#include "services/content/JsonShape.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace services {

namespace {

class ShapeSax final : public nlohmann::json_sax<nlohmann::json> {
 public:
  ShapeSax(JsonShape& out, size_t limit) : out_(out), limit_(limit) {}

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override {
    if (!Open(true)) return false;
    return true;
  }
  bool key(string_t& k) override {
    auto& keys = keys_.back();
    // Compares only within the innermost open object: {"a":1,"a":2} is flagged, {"a":{"a":1}} is
    // not. A repeat doesn't stop the parse.
    if (!keys.insert(k).second) out_.duplicateKeys = true;
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    out_.error = ex.what();
    return false;
  }

 private:
  bool Value() {
    // Only the first event describes the top level; later values must not overwrite it.
    if (first_) {
      first_ = false;
      out_.topIsObject = false;
    }
    return true;
  }
  bool Open(bool object) {
    if (first_) {
      first_ = false;
      out_.topIsObject = object;
    }
    ++depth_;
    // Recorded before the limit check, so a refused text reports limit + 1: with limit 2, "[[["
    // gives 3.
    if (depth_ > out_.maxDepth) out_.maxDepth = depth_;
    if (depth_ > limit_) {
      out_.error = "nesting deeper than " + std::to_string(limit_);
      return false;
    }
    // Arrays add no key set, so end_array must not pop one.
    if (object) keys_.emplace_back();
    return true;
  }

  JsonShape& out_;
  size_t limit_;
  size_t depth_ = 0;
  bool first_ = true;
  std::vector<std::set<std::string>> keys_;
};

}  // namespace

JsonShape InspectJson(const std::string& text, size_t depthLimit) {
  JsonShape out;
  ShapeSax sax(out, depthLimit);
  // The final true makes the parse strict: anything but whitespace after the first value makes the
  // text invalid.
  out.valid = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true);
  return out;
}

}  // namespace services
