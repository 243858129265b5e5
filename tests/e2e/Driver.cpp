#include "e2e/Driver.h"

#include <algorithm>
#include <optional>
#include <any>
#include <thread>

#include <time.h>

#include "core/BoardPayloads.h"
#include "core/Bus.h"
#include "core/MSG_ID.h"
#include "core/RXMsg.h"
#include "engine/Engine.h"
#include "game/board/ClientManager.h"
#include "game/board/Game.h"
#include "game/quiz/QuizMngr.h"
#include "json/Json.h"
#include "net/realtime/Client.h"
#include "rx/MessageBroker.h"
#include "ui/Button.h"
#include "ui/EventSystem.h"
#include "ui/InputField.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

namespace e2e {

using Json = nlohmann::ordered_json;
using support::SceneDriver;
using Clock = std::chrono::steady_clock;

namespace {

// The board's own line for a move another device sent; the record's JSON follows it.
constexpr std::string_view kRemoteMoveLine = "Received player move update now sending to update the position of the PIN";

const std::string& Arg(const ScriptLine& l, std::size_t i, const char* name) {
  if (i >= l.args.size()) throw ScriptError(l.verb + ": missing " + name);
  return l.args[i];
}

double Number(const ScriptLine& l, std::size_t i, const char* name, double fallback) {
  if (i >= l.args.size()) return fallback;
  try {
    std::size_t used = 0;
    const double v = std::stod(l.args[i], &used);
    if (used == l.args[i].size() && v >= 0) return v;
  } catch (const std::exception&) {
  }
  throw ScriptError(l.verb + ": " + name + " must be a number of seconds, not \"" + l.args[i] + "\"");
}

// Whether a shown text at or below `go` holds `want` (an input field's value counts).
bool ShowsBelow(engine::GameObject& go, const std::string& want) {
  if (!go.activeInHierarchy()) return false;
  if (auto* f = go.GetComponent<ui::InputField>(); f && f->text().find(want) != std::string::npos) return true;
  for (ui::Text* t : go.GetComponentsInChildren<ui::Text>(false))
    if (t->text.find(want) != std::string::npos) return true;
  return false;
}

// `want` shows at or below the object at `path`, or anywhere in the scene for "*".
bool TextShows(const std::string& path, const std::string& want) {
  if (path != "*") {
    engine::GameObject* go = SceneDriver::Find(path);
    return go && ShowsBelow(*go, want);
  }
  for (engine::GameObject* root : engine::SceneRoots())
    if (root->IsAlive() && ShowsBelow(*root, want)) return true;
  return false;
}

// A point where a tap reaches the object, as a person taps the part of it they can see: its centre when
// nothing covers that, else the first uncovered point of a grid over its rect; none when it is hidden.
std::optional<ui::Vector2> VisiblePoint(engine::GameObject* go) {
  if (!go || !go->activeInHierarchy()) return std::nullopt;
  auto reaches = [go](ui::Vector2 p) {
    engine::GameObject* hit = SceneDriver::HitAt(p);
    return hit && hit->IsChildOf(go);
  };
  const ui::Vector2 centre = SceneDriver::CenterOf(*go);
  if (reaches(centre)) return centre;
  auto* rt = go->GetComponent<ui::RectTransform>();
  if (!rt) return std::nullopt;
  ui::Vector2 c[4];
  rt->GetWorldCorners(c);
  for (int i = 1; i < 8; ++i)
    for (int j = 1; j < 8; ++j) {
      const ui::Vector2 p{c[0].x + (c[2].x - c[0].x) * i / 8.0f, c[0].y + (c[2].y - c[0].y) * j / 8.0f};
      if (reaches(p)) return p;
    }
  return std::nullopt;
}

bool Tappable(engine::GameObject* go) { return VisiblePoint(go).has_value(); }

// Taps the object where it can be seen; false (and no tap) when it cannot.
bool TapVisible(support::SceneDriver& scene, engine::GameObject* go) {
  const auto p = VisiblePoint(go);
  if (!p) return false;
  scene.TapAt(*p);
  return true;
}

zorvik::Game* LiveGame() { return zorvik::Game::instance.get(); }

engine::GameObject* AnswerButton(int i) { return SceneDriver::Find("QuizCanvas/AnswerHolder/" + std::to_string(i)); }

std::string AnswerTextOf(int i) {
  engine::GameObject* b = AnswerButton(i);
  engine::GameObject* t = b ? b->FindChild("AnswerText") : nullptr;
  return t ? SceneDriver::TextOf(*t) : std::string();
}

// The answer button that shows an answer of the question up whose correctness is `correct`; null while
// no question is up or its answers are not clickable yet. Reads the quiz's own state, as a player reads
// the screen; the answer itself is never written out.
engine::GameObject* ButtonFor(bool correct) {
  zorvik::QuizMngr* quiz = zorvik::QuizMngr::Instance.get();
  if (!quiz || !quiz->currentAskedQuestion || quiz->answerBtnPressed || !SceneDriver::IsActive("QuizCanvas"))
    return nullptr;
  std::vector<std::string> wanted;
  for (const auto& a : quiz->currentAskedQuestion->answers)
    if (a.isCorrect == correct) wanted.push_back(a.answer.value_or(""));
  for (int i = 0; i < 4; ++i) {
    engine::GameObject* b = AnswerButton(i);
    auto* button = b && b->activeInHierarchy() ? b->GetComponent<ui::Button>() : nullptr;
    if (!button || !button->IsActiveAndInteractable() || !Tappable(b)) continue;
    if (std::find(wanted.begin(), wanted.end(), AnswerTextOf(i)) != wanted.end()) return b;
  }
  return nullptr;
}

// One player's turn step, when there is one to take: the rules panel closed, a question answered, the
// explanation closed, the lit own pin tapped, the free die rolled. Returns whether it did something.
bool TakeTurnStep(Driver& d, bool correct) {
  for (const char* close : {"MyKestoCanvas/RulesPanel/Panel/CloseBtn", "QuizCanvas/QuestionExplanationPopup/CloseButton"})
    if (TapVisible(d.scene(), SceneDriver::Find(close))) return true;
  if (engine::GameObject* b = ButtonFor(correct); TapVisible(d.scene(), b)) {
    d.log().Emit("answer", {{"correct", correct}});
    return true;
  }
  zorvik::Game* game = LiveGame();
  if (!game || game->isMyGameOver || SceneDriver::IsActive("QuizCanvas")) return false;
  const int own = game->OwnNumber();
  if (zorvik::PinPlayers* rec = game->Record(own - 1); rec && rec->pinToMove) {
    // The hand points at the own pin once a right answer earned the walk.
    engine::GameObject* hand = rec->pinToMove->FindChild("handPointer");
    if (hand && hand->activeInHierarchy() && game->moveEarned && TapVisible(d.scene(), rec->pinToMove.get()))
      return true;
  }
  engine::GameObject* die = SceneDriver::Find("MyKestoCanvas/SidePanel/DiceButton");
  auto* button = die && die->activeInHierarchy() ? die->GetComponent<ui::Button>() : nullptr;
  if (game->canBounceDice && !game->questionPending && game->localWalksRunning == 0 && button &&
      button->IsActiveAndInteractable() && TapVisible(d.scene(), die))
    return true;
  return false;
}

ui::Key KeyNamed(const std::string& name) {
  static const std::map<std::string, ui::Key> keys = {
      {"Backspace", ui::Key::Backspace}, {"Delete", ui::Key::Delete}, {"Return", ui::Key::Return},
      {"Enter", ui::Key::Return},         {"Escape", ui::Key::Escape}, {"Tab", ui::Key::Tab},
      {"Left", ui::Key::Left},           {"Right", ui::Key::Right},   {"Up", ui::Key::Up},
      {"Down", ui::Key::Down},           {"Home", ui::Key::Home},     {"End", ui::Key::End},
      {"Space", ui::Key::Space}};
  auto it = keys.find(name);
  if (it == keys.end()) throw ScriptError("key: no key named \"" + name + "\"");
  return it->second;
}

// ---------------------------------------------------------------- actions

void WaitObject(Driver& d, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "object path");
  d.WaitUntil([&] { return SceneDriver::IsActive(path); }, Number(l, 1, "timeout", 10), path + " to show");
}

void WaitGone(Driver& d, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "object path");
  d.WaitUntil([&] { return !SceneDriver::IsActive(path); }, Number(l, 1, "timeout", 10), path + " to go");
}

void WaitText(Driver& d, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "object path or *");
  const std::string& want = Arg(l, 1, "text");
  d.WaitUntil([&] { return TextShows(path, want); }, Number(l, 2, "timeout", 10),
              "\"" + want + "\" at " + path);
}

void Tap(Driver& d, const ScriptLine& l) { d.TapOrFail(Arg(l, 0, "object path")); }

void Type(Driver& d, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "input field path");
  const std::string& text = Arg(l, 1, "text");
  engine::GameObject* go = SceneDriver::Find(path);
  auto* field = go ? go->GetComponent<ui::InputField>() : nullptr;
  if (!field) throw ScriptError("type: no input field at " + path);
  d.TapOrFail(path);
  d.Frame();  // focus is taken in the next input phase
  if (!field->isFocused()) throw ScriptError("type: " + path + " does not take the focus");
  d.scene().Type(text);
}

void Key(Driver& d, const ScriptLine& l) { d.scene().PressKey(KeyNamed(Arg(l, 0, "key name"))); }

void Read(Driver& d, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "object path");
  if (!SceneDriver::Find(path)) throw ScriptError("read: no object at " + path);
  d.log().Emit("text", {{"path", path}, {"text", SceneDriver::TextOf(path)}, {"active", SceneDriver::IsActive(path)}});
}

// Each shown row of a list: the texts shown in it, in order, and (given a MARK) whether its child of that
// name shows, such as a medal.
void ReadRows(Driver& d, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "list path");
  const std::string mark = l.args.size() > 1 ? l.args[1] : "";
  engine::GameObject* list = SceneDriver::Find(path);
  if (!list) throw ScriptError("read-rows: no object at " + path);
  Json rows = Json::array();
  for (engine::GameObject* row : list->children()) {
    if (!row->IsAlive() || !row->activeSelf()) continue;
    Json texts = Json::array();
    // A text made clear or switched off (the source of a right-to-left copy) is not shown.
    for (ui::Text* t : row->GetComponentsInChildren<ui::Text>(false))
      if (t->enabled() && t->color.a > 0) texts.push_back(t->text);
    Json r = {{"texts", texts}};
    if (!mark.empty()) {
      engine::GameObject* m = row->FindChild(mark);
      if (!m)
        for (engine::GameObject* c : row->children())
          if ((m = c->FindChild(mark))) break;
      r["mark"] = m && m->activeInHierarchy();
    }
    rows.push_back(r);
  }
  d.log().Emit("rows", {{"path", path}, {"rows", rows}, {"active", list->activeInHierarchy()}});
}

void ExpectText(Driver&, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "object path");
  const std::string& want = Arg(l, 1, "text");
  if (!SceneDriver::Find(path)) throw ScriptError("expect-text: no object at " + path);
  const std::string shown = SceneDriver::TextOf(path);
  if (shown != want) throw ScriptError("expect-text: " + path + " shows \"" + shown + "\", not \"" + want + "\"");
}

bool WantCorrect(const ScriptLine& l, std::size_t i) {
  const std::string how = i < l.args.size() ? l.args[i] : "correct";
  if (how == "correct") return true;
  if (how == "wrong") return false;
  throw ScriptError(l.verb + ": say correct or wrong, not \"" + how + "\"");
}

void Answer(Driver& d, const ScriptLine& l) {
  const bool correct = WantCorrect(l, 0);
  engine::GameObject* button = nullptr;
  d.WaitUntil([&] { return (button = ButtonFor(correct)) != nullptr; }, Number(l, 1, "timeout", 30),
              std::string("a question with a ") + (correct ? "correct" : "wrong") + " answer to tap");
  if (!TapVisible(d.scene(), button)) throw ScriptError("answer: the answer button is covered");
  d.log().Emit("answer", {{"correct", correct}});
}

void Step(Driver& d, const ScriptLine& l) {
  const double seconds = Number(l, 0, "seconds", 0);
  const double end = engine::Time::timeAsDouble() + seconds;
  while (engine::Time::timeAsDouble() + 1e-9 < end) d.Frame();
}

void Frames(Driver& d, const ScriptLine& l) {
  const int n = static_cast<int>(Number(l, 0, "frame count", 1));
  for (int i = 0; i < n; ++i) d.Frame();
}

void Screenshot(Driver&, const ScriptLine& l) {
  std::string error;
  if (!SceneDriver::Screenshot(Arg(l, 0, "file"), &error)) throw ScriptError("screenshot: " + error);
}

// A game of this device alone, started the way the room starts one: a room of one player on the realtime
// service, then the board set up for the room's players. For single-device scripts while the lobby
// screens are not there to host a room.
void StartLocalGame(Driver& d, const ScriptLine& l) {
  const std::string& name = Arg(l, 0, "player name");
  const double timeout = Number(l, 1, "timeout", 15);
  auto& client = realtime::Client::Default();
  if (!client.isConnected() && !client.connectUsingSettings())
    throw ScriptError("start-local-game: the realtime client does not start connecting");
  const std::string room = "e2e_local_";
  d.WaitUntil(
      [&] {
        if (client.inRoom()) return true;
        if (client.isConnectedAndReady() && !client.localPlayer().userId().empty()) {
          client.localPlayer().setNickName(name + "_" + client.localPlayer().userId());
          realtime::RoomOptions options;
          options.maxPlayers = 1;
          client.createRoom(room + client.localPlayer().userId(), options);  // refused while a request is open
        }
        return false;
      },
      timeout, "a room of one on the realtime service");
  auto* quiz = zorvik::QuizMngr::Instance.get();
  auto* cm = zorvik::ClientManager::Instance.get();
  if (!quiz || !cm) throw ScriptError("start-local-game: the main scene has no quiz or room component");
  // The registration's record, handed to the quiz as the lobby hands it over.
  auto user = std::make_shared<zorvik::User>(name, name + "@example.org", 0);
  user->userInternalName = client.localPlayer().nickName();
  zorvik::PublishBus<zorvik::MSG_ID::SET_USER_STATS_ATSTART>(nullptr, user);
  cm->InGamePlayersList.clear();
  for (const auto& p : client.playerList()) cm->InGamePlayersList.push_back(p.nickName);
  cm->SetupBoardGameData(std::any(static_cast<int>(cm->InGamePlayersList.size())));
  d.WaitUntil([] { return LiveGame() && LiveGame()->OwnNumber() > 0; }, timeout, "the board to set up");
}

// What the own turn waits for, for the message of a game that stopped moving.
std::string TurnState() {
  zorvik::Game* game = LiveGame();
  if (!game) return "no board";
  auto flag = [](const char* name, bool on) { return std::string(name) + (on ? " yes" : " no"); };
  std::string s = flag("die free", game->canBounceDice) + ", " + flag("question pending", game->questionPending) +
                  ", " + flag("move earned", game->moveEarned) + ", walks " + std::to_string(game->localWalksRunning) +
                  ", " + flag("quiz shown", SceneDriver::IsActive("QuizCanvas"));
  if (zorvik::PinPlayers* rec = game->Record(game->OwnNumber() - 1); rec && rec->pinToMove) {
    engine::GameObject* hand = rec->pinToMove->FindChild("handPointer");
    s += ", " + flag("hand shown", hand && hand->activeInHierarchy());
    engine::GameObject* hit = SceneDriver::HitAt(SceneDriver::CenterOf(*rec->pinToMove));
    s += ", a tap on the pin hits " + (hit ? "\"" + hit->name() + "\"" : std::string("nothing"));
  }
  if (engine::GameObject* die = SceneDriver::Find("MyKestoCanvas/SidePanel/DiceButton")) {
    engine::GameObject* hit = SceneDriver::HitAt(SceneDriver::CenterOf(*die));
    s += ", a tap on the die hits " + (hit ? "\"" + hit->name() + "\"" : std::string("nothing"));
  }
  return s;
}

// Plays this device's turns (answering `correct` or `wrong`) until `done()`.
void PlayUntil(Driver& d, bool correct, const std::function<bool()>& done, double timeout, const std::string& what) {
  try {
    d.WaitUntil(
        [&] {
          if (done()) return true;
          TakeTurnStep(d, correct);
          return false;
        },
        timeout, what);
  } catch (const ScriptError& e) {
    throw ScriptError(std::string(e.what()) + " (" + TurnState() + ")");
  }
}

void PlayToFinish(Driver& d, const ScriptLine& l) {
  PlayUntil(d, WantCorrect(l, 0), [] { return LiveGame() && LiveGame()->isMyGameOver; }, Number(l, 1, "timeout", 120),
            "the own game to end");
}

void PlayUntilShown(Driver& d, const ScriptLine& l) {
  const std::string& path = Arg(l, 0, "object path");
  PlayUntil(d, true, [&] { return SceneDriver::IsActive(path); }, Number(l, 1, "timeout", 120), path + " to show");
}

void Positions(Driver& d, const ScriptLine&) { d.EmitPositions(); }

// The process's CPU time so far, for benchmarks that time a stretch of frames between two of these.
void Cpu(Driver& d, const ScriptLine&) {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  d.log().Emit("cpu", {{"seconds", static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9}});
}

// The row of a list that shows a text, by a button of its own: rows are made at run time under one name.
void TapRow(Driver& d, const ScriptLine& l) {
  const std::string& list = Arg(l, 0, "list path");
  const std::string& text = Arg(l, 1, "row text");
  const std::string& child = Arg(l, 2, "child to tap");
  engine::GameObject* target = nullptr;
  d.WaitUntil(
      [&] {
        engine::GameObject* parent = SceneDriver::Find(list);
        if (!parent) return false;
        for (engine::GameObject* row : parent->children())
          if (row->IsAlive() && ShowsBelow(*row, text))
            if (engine::GameObject* c = row->FindChild(child); Tappable(c)) {
              target = c;
              return true;
            }
        return false;
      },
      Number(l, 3, "timeout", 10), "a row of " + list + " showing \"" + text + "\"");
  if (!TapVisible(d.scene(), target)) throw ScriptError("tap-row: the row's " + child + " cannot be tapped");
}

void WaitLog(Driver& d, const ScriptLine& l) {
  const std::string& fragment = Arg(l, 0, "log text");
  d.WaitUntil([&] { return d.LoggedSincePreviousLine(fragment); }, Number(l, 1, "timeout", 10),
              "the log line \"" + fragment + "\"");
}

void WaitReload(Driver& d, const ScriptLine& l) {
  d.WaitUntil([&] { return d.LoadedSincePreviousLine(); }, Number(l, 0, "timeout", 10), "the scene to load again");
}

}  // namespace

const std::map<std::string, Driver::Action>& Driver::Verbs() {
  static const std::map<std::string, Action> verbs = {
      {"wait-object", WaitObject},       // PATH [TIMEOUT]: until the object is active
      {"wait-gone", WaitGone},           // PATH [TIMEOUT]: until it is absent or inactive
      {"wait-text", WaitText},           // PATH|* TEXT [TIMEOUT]: until a text at or below PATH (or anywhere) holds it
      {"tap", Tap},                      // PATH
      {"type", Type},                    // PATH TEXT: focus the field by a tap, then type
      {"key", Key},                      // NAME: Return, Tab, Backspace, Escape, ...
      {"read", Read},                    // PATH: a "text" event
      {"read-rows", ReadRows},           // LIST [MARK]: a "rows" event (each row's texts, MARK child shown)
      {"expect-text", ExpectText},       // PATH TEXT: fails unless the object shows exactly that
      {"answer", Answer},                // correct|wrong [TIMEOUT]: the question that is up
      {"step", Step},                    // SECONDS of game time
      {"frames", Frames},                // N
      {"screenshot", Screenshot},        // FILE.png
      {"start-local-game", StartLocalGame},  // NAME [TIMEOUT]
      {"play-to-finish", PlayToFinish},  // [correct|wrong] [TIMEOUT]: the own turns until the own game is over
      {"play-until", PlayUntilShown},    // PATH [TIMEOUT]: the own turns (answered right) until PATH shows
      {"positions", Positions},
      {"cpu", Cpu},                      // a "cpu" event: the process's CPU seconds so far
      {"tap-row", TapRow},               // LIST TEXT CHILD [TIMEOUT]: CHILD of the row of LIST showing TEXT
      {"wait-log", WaitLog},             // TEXT [TIMEOUT]: a log line holding it, since the previous line began
      {"wait-reload", WaitReload},       // [TIMEOUT]: a scene load since the previous line began
  };
  return verbs;
}

// ---------------------------------------------------------------- driver

void EventLog::Emit(const std::string& kind, Json fields) {
  Json line = {{"event", kind}, {"t", engine::Time::timeAsDouble()}, {"frame", engine::Time::frameCount()}};
  for (auto& [k, v] : fields.items()) line[k] = v;
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

Driver::Driver(EventLog& log, bool paced) : log_(log), paced_(paced) {
  hooks_.push_back(engine::AddFrameHook(engine::Phase::EndOfFrame, [this] { Observe(); }));
  if (paced_) hooks_.push_back(engine::AddFrameHook(engine::Phase::Cleanup, [this] { PaceFrame(); }));
  engine::SceneManager::sceneLoaded().Subscribe([this](const std::string& name) {
    ++sceneLoads_;
    log_.Emit("scene", {{"name", name}});
  });
  // What this device sends: its own moves and its own finish.
  rx::MessageBroker::Default().Receive<zorvik::RXMsg>().Subscribe([this](const zorvik::RXMsg& m) {
    if (m.msgID() == zorvik::MSG_ID::CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES) {
      if (auto move = m.data().As<zorvik::PlayerMove>())
        log_.Emit("move", {{"player", move->playerID}, {"to", move->startMoveIndex}, {"jump", move->isJump},
                           {"own", true}});
    } else if (m.msgID() == zorvik::MSG_ID::CC_SEND_GAMEOVER_MESSAGE) {
      if (auto win = m.data().As<zorvik::WinPlayerData>())
        log_.Emit("finish", {{"player", win->winnnerID}, {"name", win->winnerName.value_or("")},
                             {"left", win->isGameLeft}, {"scores", win->scores}});
    }
  });
}

bool Driver::LoggedSincePreviousLine(const std::string& fragment) const {
  for (const auto* lines : {&previousLines_, &currentLines_})
    for (const auto& text : *lines)
      if (text.find(fragment) != std::string::npos) return true;
  return false;
}

Driver::~Driver() {
  for (auto id : hooks_) engine::RemoveFrameHook(id);
}

void Driver::Observe() {
  // Moves from the other devices, as the board logs them when they arrive.
  for (const auto& line : engine::Log::Captured()) {
    if (currentLines_.size() < 100000) currentLines_.push_back(line.text);
    if (line.text.rfind(kRemoteMoveLine, 0) != 0) continue;
    std::string error;
    auto move = json::TryRead<zorvik::PlayerMove>(std::string_view(line.text).substr(kRemoteMoveLine.size()), &error);
    if (move)
      log_.Emit("move",
                {{"player", move->playerID}, {"to", move->startMoveIndex}, {"jump", move->isJump}, {"own", false}});
    else
      log_.Emit("move", {{"unreadable", line.text}});
  }
  engine::Log::ClearCaptured();
  if (auto* cm = zorvik::ClientManager::Instance.get()) {
    const std::string list = json::Write(cm->winPlayerFinishList);
    if (list != lastFinishList_) {
      lastFinishList_ = list;
      if (!cm->winPlayerFinishList.playerData.empty() || cm->winPlayerFinishList.IsGameSessionEnded)
        log_.Emit("finish-list", {{"list", json::ToValue(cm->winPlayerFinishList)}});
    }
  }
}

void Driver::PaceFrame() {
  // At most 60 frames a wall-clock second: game time then runs at the time scale, never ahead of the
  // other devices' messages. A slow frame is not made up for.
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
  const auto now = Clock::now();
  if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
  nextFrame_ = std::max(nextFrame_, now) + frame;
}

void Driver::WaitUntil(const std::function<bool()>& done, double seconds, const std::string& what) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!done()) {
    if (Clock::now() >= end) throw ScriptError("gave up waiting for " + what);
    Frame();
  }
}

void Driver::TapOrFail(const std::string& path) {
  engine::GameObject* go = SceneDriver::Find(path);
  if (!go) throw ScriptError("no object at " + path);
  if (!go->activeInHierarchy()) throw ScriptError(path + " is not shown");
  if (!TapVisible(scene_, go)) {
    engine::GameObject* hit = SceneDriver::HitAt(SceneDriver::CenterOf(*go));
    throw ScriptError(path + " cannot be tapped: " + (hit ? "\"" + hit->name() + "\" covers it" : "nothing there takes a tap"));
  }
}

void Driver::EmitPositions() {
  Json pins = Json::array();
  if (zorvik::Game* game = LiveGame())
    for (std::size_t i = 0; i < game->pinPlayerData.size(); ++i)
      pins.push_back({{"player", static_cast<int>(i) + 1}, {"block", game->pinPlayerData[i].pinIndex},
                      {"name", game->pinPlayerData[i].playerName.value_or("")}});
  log_.Emit("positions", {{"pins", pins}});
}

bool Driver::Run(const std::vector<ScriptLine>& lines) {
  bool ok = true;
  for (const auto& line : lines) {
    previousLines_ = std::move(currentLines_);
    currentLines_.clear();
    loadsAtPreviousLine_ = loadsAtCurrentLine_;
    loadsAtCurrentLine_ = sceneLoads_;
    auto it = Verbs().find(line.verb);
    try {
      if (it == Verbs().end()) throw ScriptError("no action named \"" + line.verb + "\"");
      it->second(*this, line);
      log_.Emit("action", {{"line", line.number}, {"verb", line.verb}});
    } catch (const std::exception& e) {
      log_.Emit("error", {{"line", line.number}, {"verb", line.verb}, {"message", e.what()}});
      std::fprintf(stderr, "the scene has:\n%szorvik-e2e-driver: line %d (%s): %s\n", SceneDriver::Dump().c_str(),
                   line.number, line.verb.c_str(), e.what());
      if (!shotOnError.empty()) SceneDriver::Screenshot(shotOnError);
      ok = false;
      break;
    }
  }
  EmitPositions();
  log_.Emit("end", {{"ok", ok}});
  return ok;
}

}  // namespace e2e
