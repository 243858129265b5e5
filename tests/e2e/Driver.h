#pragma once
// Plays the real main scene from a script, the way a player would (taps through the event system, typing
// into the focused field), and writes what it saw as JSON lines, one event a line:
//   {"event":"<kind>","t":<game seconds>,"frame":<n>, ...fields}
// Kinds: "start", "action" (a script line done), "text" (read), "rows" (a list read row by row), "answer"
// (correct or not; never which answer), "move" (a PlayerMove this device sent or received: player, to,
// jump, own), "finish" (this device's own finish: player, name, scores), "finish-list" (the finishing list
// as the board holds it), "positions" (every pin's block), "cpu" (the process's CPU seconds), "scene" (a
// scene was loaded: name), "error" (line, verb, message) and "end" (ok).
//
// A new action is one entry in Verbs(): it reads its arguments from the line, drives the scene through
// the Driver's helpers and throws ScriptError to fail the script.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/Script.h"
#include "support/SceneDriver.h"

namespace e2e {

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// JSON lines to a stream, flushed line by line so a reader (or a killed driver) loses nothing written.
class EventLog {
 public:
  explicit EventLog(std::FILE* out) : out_(out) {}
  void Emit(const std::string& kind, nlohmann::ordered_json fields = nlohmann::ordered_json::object());

 private:
  std::FILE* out_;
};

class Driver {
 public:
  using Action = std::function<void(Driver&, const ScriptLine&)>;

  // `paced`: frames follow the wall clock (at most 60 a second, game time scaled by the time scale), as
  // devices that talk to each other need; otherwise frames run as fast as they can (the manual clock).
  Driver(EventLog& log, bool paced);
  ~Driver();

  // Runs the lines in order and stops at the first that fails (after its "error" event). Ends with a
  // "positions" and an "end" event either way.
  bool Run(const std::vector<ScriptLine>& lines);
  // Where Run writes a picture of the screen when a line fails ("" = none).
  std::string shotOnError;

  static const std::map<std::string, Action>& Verbs();

  // ---- for actions ----
  support::SceneDriver& scene() { return scene_; }
  EventLog& log() { return log_; }
  // Frames until `done()`, at most `seconds` of wall time; the ScriptError names `what` when it runs out.
  void WaitUntil(const std::function<bool()>& done, double seconds, const std::string& what);
  // One frame.
  void Frame() { scene_.Frames(1); }
  // Taps the object at `path` where it can be seen (its centre, else an uncovered part); a ScriptError
  // when it is missing, inactive or covered all over.
  void TapOrFail(const std::string& path);
  // Emits "positions" with every pin's block (empty before a game).
  void EmitPositions();
  // Whether a log line holding `fragment` was written, or a scene was loaded, since the previous script
  // line began (so a wait after a tap also sees what the tap itself caused).
  bool LoggedSincePreviousLine(const std::string& fragment) const;
  bool LoadedSincePreviousLine() const { return sceneLoads_ > loadsAtPreviousLine_; }

 private:
  void Observe();
  void PaceFrame();

  EventLog& log_;
  bool paced_;
  support::SceneDriver scene_{1.0 / 60.0};
  std::vector<std::uint64_t> hooks_;
  std::chrono::steady_clock::time_point nextFrame_{};
  std::string lastFinishList_;
  // Log lines of the current and the previous script line.
  std::vector<std::string> previousLines_, currentLines_;
  int sceneLoads_ = 0, loadsAtPreviousLine_ = 0, loadsAtCurrentLine_ = 0;
  bool ownFinishSeen_ = false;
};

}  // namespace e2e
