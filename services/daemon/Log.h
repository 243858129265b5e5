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

// The terminal (stderr) shows lines at or above this level (Info until set; the daemon sets Warning unless
// --verbose). The log file, when set, gets every line. "" closes it.
void SetTerminalLevel(LogLevel level);
bool SetLogFile(const std::string& path);

// Tests capture lines here; the sink replaces stderr output while set. Pass nullptr to restore.
using LogSink = std::function<void(LogLevel, std::string_view)>;
void SetLogSink(LogSink sink);

}  // namespace services
