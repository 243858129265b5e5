#pragma once
// Reading JSON that another device sent: capped in size and nesting before it reaches the parser, and never
// throwing. A refusal is logged with what was being read.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "json/Json.h"

namespace zorvik {

// Runs a handler of something received; whatever it throws is logged and the frame goes on.
template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string(what) + " failed: " + e.what());
  }
}

inline constexpr size_t kMaxReceivedJsonBytes = 1 << 20;
inline constexpr int kMaxReceivedJsonDepth = 32;

// Deepest nesting of arrays and objects, texts skipped; stops counting past `limit`.
inline int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

template <class T>
std::optional<T> ReadReceived(std::string_view text, std::string_view what) {
  if (text.size() > kMaxReceivedJsonBytes) {
    engine::Log::Error(std::string(what) + " ignored: " + std::to_string(text.size()) + " bytes is too long");
    return std::nullopt;
  }
  if (JsonNestingDepth(text, kMaxReceivedJsonDepth) > kMaxReceivedJsonDepth) {
    engine::Log::Error(std::string(what) + " ignored: nested too deep");
    return std::nullopt;
  }
  std::string error;
  auto value = json::TryRead<T>(text, &error);
  if (!value) engine::Log::Error(std::string(what) + " ignored: " + error);
  return value;
}

}  // namespace zorvik
