/*
 * Hands each log line to the one installed handler, or prints it to stderr while none is set.
 */
#include "net/realtime/Log.h"

#include <cstdio>

namespace realtime {
namespace {
LogHandler& Handler() {
  static LogHandler h;
  return h;
}
}  // namespace

void SetLogHandler(LogHandler handler) { Handler() = std::move(handler); }

void Log(LogLevel level, std::string_view text) {
  if (Handler()) {
    Handler()(level, text);
    return;
  }
  const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  // string_view text need not end in a null, so the precision bounds the read.
  std::fprintf(stderr, "%s %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

}  // namespace realtime
