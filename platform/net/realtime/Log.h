#pragma once
// Where the realtime client writes its log lines. The engine bridge routes them to engine::Log;
// without it they go to stderr.
#include <functional>
#include <string_view>

namespace realtime {

enum class LogLevel { Info, Warning, Error };
using LogHandler = std::function<void(LogLevel, std::string_view)>;
void SetLogHandler(LogHandler handler);
void Log(LogLevel level, std::string_view text);

}  // namespace realtime
