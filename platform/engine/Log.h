#pragma once
// Engine log: three levels, echoed to stderr (and optionally a file), every line kept in a capture sink.
#include <cstddef>
#include <source_location>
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
  // `where` tells the game's own trace lines (logged from its subsystem folders, at the levels its design
  // gives them, mostly error) from the program's: below Info the terminal leaves the trace to the log file.
  static void Info(std::string_view text, std::source_location where = std::source_location::current());
  static void Warning(std::string_view text, std::source_location where = std::source_location::current());
  static void Error(std::string_view text, std::source_location where = std::source_location::current());
  static void Write(LogLevel level, std::string_view text,
                    std::source_location where = std::source_location::current());

  // Capture sink (thread-safe). Holds the most recent lines (bounded).
  static std::vector<LogLine> Captured();
  static void ClearCaptured();
  // True when a captured line of that level (any level when omitted) contains `fragment`.
  static bool Contains(std::string_view fragment);
  static bool Contains(LogLevel level, std::string_view fragment);
  static std::size_t Count(std::string_view fragment);

  // stderr echo is on by default; tests may switch it off to keep output short.
  static void SetEcho(bool on);
  // The terminal shows lines at or above this level (all by default; the game shows warnings and errors
  // unless --verbose). Above Info it leaves out the game's trace lines (they stay in the capture sink and
  // the file) and shows a many-line text as its first line and a count of the rest.
  static void SetTerminalLevel(LogLevel level);
  // Also append every line, with a UTC timestamp and level, to this file ("" stops it). A file grown past
  // `rotateBytes` is moved to "<path>.1" first, so the log never grows without end.
  static bool SetFile(const std::string& path, std::size_t rotateBytes = 8u << 20);
};

}  // namespace engine
