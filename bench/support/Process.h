#pragma once
// Process helpers for the load drivers: pin to a core, read a process's CPU time.
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Pins the calling thread (and what it starts later) to one core; a negative core leaves it.
inline void PinTo(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

// Keeps the calling thread off one core (the server's), if any other is left.
inline void AvoidCpu(int cpu) {
  cpu_set_t set;
  if (cpu < 0 || ::sched_getaffinity(0, sizeof set, &set) != 0) return;
  CPU_CLR(cpu, &set);
  if (CPU_COUNT(&set) > 0) ::sched_setaffinity(0, sizeof set, &set);
}

// User + system CPU seconds of a process, every thread of it.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');  // the name may hold blanks
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  const std::vector<std::string> fields((std::istream_iterator<std::string>(rest)), std::istream_iterator<std::string>());
  if (fields.size() < 13) return 0;
  return double(std::stoll(fields[11]) + std::stoll(fields[12])) / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace bench
