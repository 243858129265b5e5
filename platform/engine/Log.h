#pragma once
// Engine log: three levels, echoed to stderr (and optionally a file), every line kept in a capture sink.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Capture sink (thread-safe). Holds the most recent lines (bounded).
  static std::vector<LogLine> Captured();
  static void ClearCaptured();
  // True when a captured line of that level (any level when omitted) contains `fragment`.
  static bool Contains(std::string_view fragment);
  static bool Contains(LogLevel level, std::string_view fragment);
  static std::size_t Count(std::string_view fragment);

  // stderr echo is on by default; tests may switch it off to keep output short.
  static void SetEcho(bool on);
  // Also append every line, with a UTC timestamp and level, to this file ("" stops it).
  static bool SetFile(const std::string& path);
};

}  // namespace engine
