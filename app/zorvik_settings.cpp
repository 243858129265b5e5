/*
 * Turns the command line, the environment and settings.json into one checked map of setting
 * values. ParseArgs fills an Options and checks setting flags at once, so a bad flag ends the
 * parse; LoadSettings then reads the file and hands everything to ResolveSettings, which takes the
 * first source holding a good value and drops bad ones with a warning. SettingSpecs is the one
 * table that parsing, the help text and resolving all walk, and CheckSetting is the one rule for
 * values from flags, environment and file. Fallbacks go in unchecked.
 */
#include "zorvik_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace zorvik::app {

// Built on the first call and kept until exit, so references into it stay valid. A new setting
// needs a row here and a line in SettingHelp; a key ending in "Port" gets the port check in
// CheckSetting without further code.
const std::vector<SettingSpec>& SettingSpecs() {
  static const std::vector<SettingSpec> specs = {
      {"contentHost", "--content-host", "ZORVIK_CONTENT_HOST", "http://127.0.0.1:8765"},
      {"realtimeHost", "--realtime-host", "ZORVIK_REALTIME_HOST", ""},
      {"realtimePort", "--realtime-port", "ZORVIK_REALTIME_PORT", ""},
      {"chatHost", "--chat-host", "ZORVIK_CHAT_HOST", ""},
      {"chatPort", "--chat-port", "ZORVIK_CHAT_PORT", ""},
      {"voiceHost", "--voice-host", "ZORVIK_VOICE_HOST", ""},
      {"voicePort", "--voice-port", "ZORVIK_VOICE_PORT", ""},
      {"voiceAppId", "--voice-app-id", "ZORVIK_VOICE_APP_ID", ""},
      {"voiceMicWav", "--voice-mic-wav", "ZORVIK_VOICE_MIC_WAV", ""},
      {"voiceSpeakerWav", "--voice-speaker-wav", "ZORVIK_VOICE_SPEAKER_WAV", ""},
      {"timeScale", "--time-scale", "ZORVIK_TIME_SCALE", "1"},
  };
  return specs;
}

namespace {

// The length test comes first: without it the unsigned subtraction would wrap for a key shorter
// than the tail.
bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Takes the whole string or nothing: from_chars accepts no leading blank or "+", and the end check
// turns away "80x". A number too large for long gives nullopt as well.
std::optional<long> ToInt(const std::string& s) {
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> CheckSetting(const std::string& key, const std::string& value) {
  if (EndsWith(key, "Port")) {
    const auto v = ToInt(value);
    if (!v || *v < 1 || *v > 65535) return std::nullopt;
    // Written back from the parsed number, so "08080" becomes "8080".
    return std::to_string(*v);
  }
  if (key == "timeScale") {
    double v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // from_chars also reads "inf" and "nan", hence isfinite. Both ends are allowed: 0 and 100
    // pass, 100.5 does not.
    if (ec != std::errc() || p != value.data() + value.size() || !std::isfinite(v) || v < 0 || v > 100)
      return std::nullopt;
    return value;
  }
  if (key == "contentHost") {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) return std::nullopt;
    std::string v = value;
    if (!v.empty() && v.back() == '/') v.pop_back();  // one trailing "/" only
    return v;
  }
  // Hosts, the app id and WAV paths end up here: a single blank, tab or line break refuses the
  // value.
  if (value.empty() || value.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  return value;
}

// Stops at the first error, with `out` already holding the options before it. --help does not end
// the parse, so a bad option after it still fails. A repeated option overwrites its earlier value.
bool ParseArgs(const std::vector<std::string>& args, Options& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop's own ++i then steps past it. `a` stays bound to the
    // flag, which keeps the error text right. The next argument is taken as it is, even when it
    // starts with "--".
    auto next = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--verbose") {
      out.verbose = true;
    } else if (a == "--data-dir") {
      if (!next(out.dataDir)) return false;
    } else if (a == "--frames") {
      if (!next(v)) return false;
      const auto n = ToInt(v);
      if (!n || *n < 1) {
        error = "--frames needs a positive number";
        return false;
      }
      out.frames = static_cast<int>(*n);
    } else if (a == "--quit-after") {
      if (!next(v)) return false;
      char* end = nullptr;
      const double s = std::strtod(v.c_str(), &end);
      // Refuses text without a number, text after the number ("5s"), and zero or less; written as
      // !(s > 0) so that NaN fails too.
      if (end == v.c_str() || *end || !(s > 0)) {
        error = "--quit-after needs a number of seconds";
        return false;
      }
      out.quitAfter = s;
    } else if (a == "--screenshot") {
      if (!next(out.screenshot)) return false;
    } else {
      bool known = false;
      for (const auto& setting : SettingSpecs()) {
        if (a != setting.flag) continue;
        known = true;
        if (!next(v)) return false;
        const auto ok = CheckSetting(setting.key, v);
        if (!ok) {
          error = "bad value for " + a + ": " + v;
          return false;
        }
        // Stores the normalised form, which is why ResolveSettings can use flag values without
        // checking them again.
        out.flagValues[setting.key] = *ok;
      }
      if (!known) {
        error = "unknown option " + a;
        return false;
      }
    }
  }
  return true;
}

namespace {

// What each service setting is for, by settings key.
const char* SettingHelp(const std::string& key) {
  if (key == "contentHost") return "web content service base URL (campaigns, pictures, videos, reports)";
  if (key == "realtimeHost") return "realtime room service host";
  if (key == "realtimePort") return "realtime room service port";
  if (key == "chatHost") return "chat service host";
  if (key == "chatPort") return "chat service port";
  if (key == "voiceHost") return "voice service host";
  if (key == "voicePort") return "voice service port";
  if (key == "voiceAppId") return "app id sent to the voice service";
  if (key == "voiceMicWav") return "a WAV file played as the microphone (tests)";
  if (key == "voiceSpeakerWav") return "a WAV file that records what the speaker plays (tests)";
  if (key == "timeScale") return "game-time speed factor, 0..100 (test-only: speeds up timers)";
  return "";
}

}  // namespace

std::string Usage() {
  std::string u =
      "usage: zorvik [options]\n"
      "zorvik, the multiplayer quiz board race: opens a window (or runs headless without a display), loads\n"
      "the main scene and plays against the services given below (zorvik-services on this machine by\n"
      "default). Terminal: warnings and errors; every line also goes to zorvik.log in the data folder.\n"
      "\n"
      "  -h, --help             show this text and exit\n"
      "  --verbose              show every log line on the terminal, not only warnings and errors\n"
      "  --headless             no window: nothing is drawn, the game and its timers run as usual\n"
      "  --data-dir DIR         data folder (preferences, downloaded content, zorvik.log); else\n"
      "                         ZORVIK_DATA_DIR, else $XDG_DATA_HOME/zorvik or ~/.local/share/zorvik\n"
      "  --frames N             (test-only) stop after N frames\n"
      "  --quit-after SECONDS   (test-only) stop after this many seconds\n"
      "  --screenshot FILE.png  (test-only) write the last frame to FILE.png at exit\n"
      "\n"
      "Service settings: the flag, else the environment variable, else the key in settings.json in the data\n"
      "folder, else the default.\n";
  for (const auto& s : SettingSpecs()) {
    // The text column starts at 25: "  --chat-port VALUE" has 19 characters and is padded, "
    // --voice-speaker-wav VALUE" has 27 and wraps.
    std::string flag = "  " + std::string(s.flag) + " VALUE";
    // A flag too long for its column puts its text on the next line.
    if (flag.size() < 25) flag.resize(25, ' ');
    else flag += "\n" + std::string(25, ' ');
    u += flag + SettingHelp(s.key) + "\n";
    u += std::string(25, ' ') + "env " + s.env + ", key \"" + s.key + "\"";
    if (*s.fallback) u += ", default " + std::string(s.fallback);
    u += "\n";
  }
  return u;
}

// A setting with no good value and an empty fallback gets no entry at all, so callers must expect
// a missing key. contentHost and timeScale have fallbacks and are in every result.
std::map<std::string, Resolved> ResolveSettings(const Options& options,
                                                const std::function<std::optional<std::string>(const char*)>& getenv,
                                                const std::string& fileText, std::vector<std::string>& warnings) {
  nlohmann::json file = nlohmann::json::object();
  if (!fileText.empty()) {
    // The false turns parse exceptions off: broken text gives a discarded value, which is no
    // object and so gets the same warning as a top-level array.
    file = nlohmann::json::parse(fileText, nullptr, false);
    if (!file.is_object()) {
      warnings.push_back("settings file is not a JSON object; ignored");
      file = nlohmann::json::object();
    }
  }
  std::map<std::string, Resolved> out;
  for (const auto& setting : SettingSpecs()) {
    if (auto it = options.flagValues.find(setting.key); it != options.flagValues.end()) {
      out[setting.key] = {it->second, "flag"};
      continue;
    }
    // An empty variable counts as unset, without a warning. A bad one warns and falls through:
    // ZORVIK_CHAT_PORT=0 with "chatPort": 9000 in the file gives 9000 from "settings file".
    if (auto e = getenv(setting.env); e && !e->empty()) {
      if (auto ok = CheckSetting(setting.key, *e)) {
        out[setting.key] = {*ok, "environment"};
        continue;
      }
      warnings.push_back(std::string("ignoring bad ") + setting.env + ": " + *e);
    }
    if (file.contains(setting.key)) {
      const auto& j = file[setting.key];
      // Both 9000 and "9000" work for a port. Other JSON types become "", which every check
      // refuses, so they end in the warning below.
      std::string text = j.is_string() ? j.get<std::string>() : j.is_number() ? j.dump() : "";
      if (auto ok = CheckSetting(setting.key, text)) {
        out[setting.key] = {*ok, "settings file"};
        continue;
      }
      warnings.push_back(std::string("ignoring bad settings file value for \"") + setting.key + "\"");
    }
    if (*setting.fallback) out[setting.key] = {setting.fallback, "default"};
  }
  return out;
}

std::map<std::string, Resolved> LoadSettings(const Options& options, const std::string& dataDir,
                                             std::vector<std::string>& warnings) {
  std::ifstream in(dataDir + "/settings.json", std::ios::binary);
  // A file that cannot be opened reads as empty text, which ResolveSettings takes as no file,
  // without a warning.
  const std::string fileText = in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
  return ResolveSettings(
      options,
      [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
      },
      fileText, warnings);
}

}  // namespace zorvik::app
