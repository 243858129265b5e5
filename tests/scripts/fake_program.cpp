// Stands in for zorvik and zorvik-services when scripts/run is tested: named by the link it is started
// through, it notes its pid (and the WAV microphone it was given), and on INT or TERM notes the signal and ends, as the real programs do. The notes
// go to $FAKE_PROGRAM_DIR and, when it is given one, into its --data-dir.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
  // With a data folder the notes also go there, so games started side by side can be told apart.
  std::string dataDir, micWav = "none";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0) dataDir = argv[i + 1];
    if (std::strcmp(argv[i], "--voice-mic-wav") == 0) micWav = argv[i + 1];
  }
  if (!dataDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);  // as the game makes its data folder
    Note(dataDir + "/" + role + ".mic", micWav);
    Note(dataDir + "/" + role + ".pid", std::to_string(getpid()));
  }
  // The game may end by itself (FAKE_GAME_SECONDS); otherwise 30 s at most.
  const char* seconds = role == "zorvik" ? std::getenv("FAKE_GAME_SECONDS") : nullptr;
  const int ticks = seconds ? static_cast<int>(std::atof(seconds) * 100) : 3000;
  for (int i = 0; i < ticks && !g_signal; ++i) usleep(10000);
  const char* how = g_signal == SIGINT ? "INT" : g_signal == SIGTERM ? "TERM" : "none";
  Note(base + ".signal", how);
  if (!dataDir.empty()) Note(dataDir + "/" + role + ".signal", how);
  return g_signal ? 0 : 3;
}
