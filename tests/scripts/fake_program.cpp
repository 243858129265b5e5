// Stands in for zorvik and zorvik-services when scripts/run is tested: named by the link it is started
// through, it notes its pid, and on INT or TERM notes the signal and ends, as the real programs do.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t g_signal = 0;
void OnSignal(int s) { g_signal = s; }

void Note(const std::string& path, const std::string& text) {
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = std::getenv("FAKE_PROGRAM_DIR");
  if (!dir) return 2;
  std::string role = argv[0];
  if (auto slash = role.rfind('/'); slash != std::string::npos) role = role.substr(slash + 1);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("usage: fake program");
      return 0;
    }
  // Installed over whatever was inherited (a background job starts with INT ignored).
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  const std::string base = std::string(dir) + "/" + role;
  Note(base + ".pid", std::to_string(getpid()));
  // The game may end by itself (FAKE_GAME_SECONDS); otherwise 30 s at most.
  const char* seconds = role == "zorvik" ? std::getenv("FAKE_GAME_SECONDS") : nullptr;
  const int ticks = seconds ? static_cast<int>(std::atof(seconds) * 100) : 3000;
  for (int i = 0; i < ticks && !g_signal; ++i) usleep(10000);
  Note(base + ".signal", g_signal == SIGINT ? "INT" : g_signal == SIGTERM ? "TERM" : "none");
  return g_signal ? 0 : 3;
}
