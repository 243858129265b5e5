#pragma once
// Daemon log: one line per event on stderr, with a UTC timestamp. Safe from any thread.
#include <functional>
#include <string>
#include <string_view>

namespace services {

enum class LogLevel { Info, Warning, Error };

void LogInfo(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);

// Tests capture lines here; the sink replaces stderr output while set. Pass nullptr to restore.
using LogSink = std::function<void(LogLevel, std::string_view)>;
void SetLogSink(LogSink sink);

}  // namespace services
