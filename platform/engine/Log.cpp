// Log with levels, stderr echo, an optional file and the capture sink tests read.
#include "engine/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

namespace engine {

namespace {

// Takes log lines from threads at three levels and hands them on to a capture list, stderr and an
// optional file. Info, Warning and Error pass through Write, which stores the line before it
// applies the terminal filter, so lines hidden from the terminal can still be searched with
// Contains and Count. State lives in one Sink behind one mutex, which the setters and readers lock
// too. Once the capture list is over this limit, the oldest line is dropped.
constexpr std::size_t kCaptureLimit = 200000;

struct Sink {
  // Not recursive: code that holds it must not call back into a Log method that locks.
  std::mutex mu;
  std::deque<LogLine> captured;
  bool echo = true;
  LogLevel terminalLevel = LogLevel::Info;
  std::ofstream file;
  // Set only while a file is open, so the condensed terminal text never points to a file that was
  // not opened.
  std::string filePath;
};

Sink& S() {
  static Sink s;
  return s;
}

const char* LevelTag(LogLevel l) {
  switch (l) {
    case LogLevel::Info:
      return "I";
    case LogLevel::Warning:
      return "W";
    default:
      return "E";
  }
}

std::string Timestamp() {
  auto now = std::chrono::system_clock::now();
  auto t = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps just the part below one second: 1700000000123 ms gives 123.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// A line written by the game's own code rather than by the platform layers, the program or the services
// (their sources sit in folders named platform, app and services).
bool GameTrace(std::string_view file) {
  // Compares whole path parts, so "src/platform/x.cpp" gives false at its second part, while a
  // folder called "platforms" would not match.
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t slash = file.find('/', at);
    const std::string_view part = file.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (part == "platform" || part == "app" || part == "services") return false;
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return true;
}

// A many-line text (a whole file logged with its name) as one terminal line.
std::string Condensed(std::string_view text, const std::string& filePath) {
  const auto nl = text.find('\n');
  if (nl == std::string_view::npos) return std::string(text);
  std::size_t more = 0;
  // A newline that ends the text starts no further line and is not counted: "a\nb\nc\n" gives 2,
  // shown as "a ... (2 more lines)".
  for (std::size_t i = nl; i < text.size(); ++i) more += text[i] == '\n' && i + 1 < text.size();
  std::string out(text.substr(0, nl));
  out += " ... (" + std::to_string(more) + " more lines";
  out += filePath.empty() ? std::string(")") : " in " + filePath + ")";
  return out;
}

}  // namespace

void Log::Info(std::string_view text, std::source_location where) { Write(LogLevel::Info, text, where); }
void Log::Warning(std::string_view text, std::source_location where) { Write(LogLevel::Warning, text, where); }
void Log::Error(std::string_view text, std::source_location where) { Write(LogLevel::Error, text, where); }

void Log::Write(LogLevel level, std::string_view text, std::source_location where) {
  Sink& s = S();
  std::lock_guard lock(s.mu);
  s.captured.push_back({level, std::string(text)});
  if (s.captured.size() > kCaptureLimit) s.captured.pop_front();
  // At Info the origin of a line does not matter. Above Info, a trace line is held back from the
  // terminal even when it is an error.
  if (s.echo && level >= s.terminalLevel && (s.terminalLevel == LogLevel::Info || !GameTrace(where.file_name()))) {
    if (s.terminalLevel == LogLevel::Info) std::cerr << '[' << LevelTag(level) << "] " << text << '\n';
    else std::cerr << '[' << LevelTag(level) << "] " << Condensed(text, s.filePath) << '\n';
  }
  // std::endl flushes after the line, so it has left the stream's buffer if the process dies next.
  if (s.file.is_open()) s.file << Timestamp() << ' ' << LevelTag(level) << ' ' << text << std::endl;
}

std::vector<LogLine> Log::Captured() {
  std::lock_guard lock(S().mu);
  return {S().captured.begin(), S().captured.end()};
}

void Log::ClearCaptured() {
  std::lock_guard lock(S().mu);
  S().captured.clear();
}

// Takes no lock itself, because Count locks the same mutex.
bool Log::Contains(std::string_view fragment) { return Count(fragment) > 0; }

bool Log::Contains(LogLevel level, std::string_view fragment) {
  std::lock_guard lock(S().mu);
  for (auto& l : S().captured)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

std::size_t Log::Count(std::string_view fragment) {
  std::lock_guard lock(S().mu);
  std::size_t n = 0;
  for (auto& l : S().captured)
    if (l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void Log::SetEcho(bool on) {
  std::lock_guard lock(S().mu);
  S().echo = on;
}

void Log::SetTerminalLevel(LogLevel level) {
  std::lock_guard lock(S().mu);
  S().terminalLevel = level;
}

bool Log::SetFile(const std::string& path, std::size_t rotateBytes) {
  std::lock_guard lock(S().mu);
  if (S().file.is_open()) S().file.close();
  S().filePath.clear();
  if (path.empty()) return true;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is looked at here, when the file is set, not during writes. A missing file sets ec
  // and skips the move. If the move fails, the open below goes on appending to the old file.
  if (!ec && size > rotateBytes) std::filesystem::rename(path, path + ".1", ec);
  S().file.open(path, std::ios::app);
  if (S().file.is_open()) S().filePath = path;
  return S().file.is_open();
}

}  // namespace engine
