/*
 * Turns each log call into one timestamped line and sends it to a sink, or else to stderr and an
 * optional file. The destinations are function-local statics, built on first use. One mutex guards
 * them, both while writing and while a destination is changed.
 */
#include "services/daemon/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace services {
namespace {

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

LogLevel& TerminalLevel() {
  static LogLevel level = LogLevel::Info;
  return level;
}

std::FILE*& File() {
  static std::FILE* file = nullptr;
  return file;
}

void Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(LogMutex());
  // The sink takes the place of both stderr and the file. It runs with the log mutex held, so it
  // must not log or change log settings itself: the mutex is not recursive.
  if (Sink()) {
    Sink()(level, line);
    return;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  for (std::FILE* out : {level >= TerminalLevel() ? stderr : nullptr, File()}) {
    if (!out) continue;
    std::fprintf(out, "%s.%03dZ %s %.*s\n", stamp, static_cast<int>(ms), tag, static_cast<int>(line.size()),
                 line.data());
    std::fflush(out);
  }
}

}  // namespace

void LogInfo(std::string_view line) { Write(LogLevel::Info, line); }
void LogWarning(std::string_view line) { Write(LogLevel::Warning, line); }
void LogError(std::string_view line) { Write(LogLevel::Error, line); }

void SetTerminalLevel(LogLevel level) {
  std::lock_guard lock(LogMutex());
  TerminalLevel() = level;
}

bool SetLogFile(const std::string& path) {
  std::lock_guard lock(LogMutex());
  // The old file is closed first, so if the new path cannot be opened the result is false and no
  // file is in use.
  if (File()) std::fclose(File());
  File() = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
  return path.empty() || File();
}

void SetLogSink(LogSink sink) {
  std::lock_guard lock(LogMutex());
  Sink() = std::move(sink);
}

}  // namespace services
