/*
 * Runs a realtime session of lobby, room, RPCs and view streams as JSON lines over one
 * LineTransport. Operations check the session flags, send a request and mark it pending; the
 * server's reply, handled in ProcessLine(), clears the mark and changes the room, player and lobby
 * data. pump() drives connecting, reading, timeouts, pings and streams, and callbacks reach the
 * targets from there through Emit(). After the welcome, state_ is derived from the flags by
 * UpdateState(), so a flag change is followed by that call. A lost, kicked or closed session goes
 * through Lose(), which resets the session before telling the targets.
 */
#include "net/realtime/Client.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "net/realtime/Log.h"
#include "net/realtime/Wire.h"
#include "net/transport/LineTransport.h"

namespace realtime {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {
constexpr size_t kMaxLineBytes = 1 << 20;
constexpr size_t kMaxOutBytes = 64u << 20;
// The longest quiet time before a ping; pump() shortens it when the client timeout is small.
constexpr auto kPingAfter = std::chrono::seconds(1);

// Takes the sequence length from the lead byte, rebuilds the code point and rejects overlong
// forms, surrogates and values above U+10FFFF. The bytes C0 80 give n = 2 and cp = 0, which is
// below 0x80, so they fail. An empty string passes.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}
}  // namespace

// The socket side: the one line transport, moved forward by pump().
struct Client::Net {
  lineio::LineTransport link{lineio::LineTransport::Limits{kMaxLineBytes, kMaxOutBytes}};
  // The three flags follow one another: connecting until TCP is decided, connected once it is up,
  // and welcomed after the server's reply to the hello.
  bool connecting = false;
  bool connected = false;  // TCP established, hello sent
  bool welcomed = false;
  Clock::time_point started;
  Clock::time_point lastSend;
  Clock::time_point lastPing;
  DisconnectCause kickCause = DisconnectCause::None;

  // Leaves the flags as for a fresh object, so connectUsingSettings() can use the same Net again.
  void Close() {
    link.Close();
    connecting = connected = welcomed = false;
    kickCause = DisconnectCause::None;
  }
};

// ---- Room and LocalPlayer --------------------------------------------------------------------

int Room::playerCount() const { return static_cast<int>(client_->players_.size()); }

// Like the other room setters, this only sends a request. The local copy changes when a
// "roomProps" line arrives, so a read right after the call still gives the old value; true means
// the request was handed to Send().
bool Room::setCustomProperties(const Props& props) {
  if (!client_->inRoom_) return false;
  client_->Send(json{{"op", "setRoomProps"}, {"props", wire::PropsToJson(props)}});
  return true;
}

bool Room::removeCustomProperty(const std::string& key) {
  if (!client_->inRoom_) return false;
  // A null value under "n" marks the key for removal. On the way back, a property that
  // PropFromJson() cannot turn into a value is erased from room_.props_.
  client_->Send(json{{"op", "setRoomProps"}, {"props", {{key, {{"n", nullptr}}}}}});
  return true;
}

bool Room::setPropertiesListedInLobby(std::vector<std::string> keys) {
  if (!client_->inRoom_) return false;
  client_->Send(json{{"op", "setRoomProps"}, {"listed", keys}});
  return true;
}

bool Room::setOpen(bool open) {
  if (!client_->inRoom_) return false;
  client_->Send(json{{"op", "setRoomProps"}, {"isOpen", open}});
  return true;
}

bool Room::setVisible(bool visible) {
  if (!client_->inRoom_) return false;
  client_->Send(json{{"op", "setRoomProps"}, {"isVisible", visible}});
  return true;
}

void LocalPlayer::setNickName(std::string nick) {
  if (!ValidUtf8(nick)) {
    Log(LogLevel::Warning, "realtime: nickname is not valid UTF-8; kept the old one");
    return;
  }
  nickName_ = std::move(nick);
  // Before the welcome the name is only stored; the hello and each room request carry nickName_ as
  // it is at that moment.
  if (client_->Welcomed()) client_->Send(json{{"op", "setNick"}, {"nick", nickName_}});
}

// ---- Client ------------------------------------------------------------------------------------

Client::Client(ServerSettings settings) : settings_(std::move(settings)), net_(std::make_unique<Net>()) {
  // room_ and local_ reach the session through this raw pointer, so they must not be used after
  // the client is gone.
  room_.client_ = this;
  local_.client_ = this;
}

Client::~Client() {
  auto views = views_;  // Detach() unregisters, which edits views_
  for (auto& [id, view] : views) view->Detach();
  // No callbacks run here: the targets hear neither OnLeftRoom() nor OnDisconnected() when the
  // client is destroyed.
  if (net_->connected) {
    Send(json{{"op", "bye"}});  // written at once when the socket takes it
  }
  net_->Close();
}

bool Client::Welcomed() const { return net_->welcomed; }

// Also true while the connect is still under way, which is what lets disconnect() cancel an
// attempt.
bool Client::isConnected() const {
  return state_ != ClientState::Disconnected && state_ != ClientState::PeerCreated;
}

bool Client::isConnectedAndReady() const {
  return state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby ||
         state_ == ClientState::Joined;
}

// 0 means no seat in a room. Both numbers are 0 after a reset, so equality alone would not be
// enough.
bool Client::isMasterClient() const { return inRoom_ && masterSeq_ == localSeq_ && localSeq_ != 0; }

// The order of the tests is the priority. A client that asked to leave still has inRoom_ set, but
// leavePending_ is tested first and gives Leaving, not Joined.
void Client::UpdateState() {
  if (!net_->welcomed) return;  // transport states are set where they happen
  if (disconnecting_) state_ = ClientState::Disconnecting;
  else if (leavePending_ || backOnMasterPending_) state_ = ClientState::Leaving;
  else if (roomOpPending_) state_ = ClientState::Joining;
  else if (inRoom_) state_ = ClientState::Joined;
  else if (lobbyOpsPending_ > 0)
    state_ = lastLobbyOp_ == LobbyOp::Join ? ClientState::JoiningLobby : ClientState::LeavingLobby;
  else if (inLobby_) state_ = ClientState::JoinedLobby;
  else state_ = ClientState::ConnectedToMaster;
}

// Calls f on each target that is still registered and accepts callbacks at its turn. Flags and
// state_ must be up to date before the call, since targets may read them or start new operations.
template <class F>
void Client::Emit(F&& f) {
  // Over a snapshot: targets removed by an earlier callback are skipped, added ones wait.
  std::vector<CallbackTarget*> snapshot = targets_;
  // The membership test comes before the pointer is used, so a target that was removed and
  // destroyed by an earlier callback is not touched.
  for (CallbackTarget* t : snapshot)
    if (std::find(targets_.begin(), targets_.end(), t) != targets_.end() && t->acceptsCallbacks()) f(*t);
}

// Adding a target twice has no effect, so it gets each callback once.
void Client::AddCallbackTarget(CallbackTarget* target) {
  if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) targets_.push_back(target);
}

void Client::RemoveCallbackTarget(CallbackTarget* target) {
  targets_.erase(std::remove(targets_.begin(), targets_.end(), target), targets_.end());
}

void Client::RegisterView(ViewCore* view) {
  auto& slot = views_[view->viewId()];
  if (slot && slot != view)
    Log(LogLevel::Warning, "realtime: view id " + std::to_string(view->viewId()) + " registered twice; the newer wins");
  slot = view;
}

void Client::UnregisterView(ViewCore* view) {
  auto it = views_.find(view->viewId());
  // A view that lost its id to a newer one must not remove the newer one's entry.
  if (it != views_.end() && it->second == view) views_.erase(it);
}

ViewCore* Client::FindView(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second;
}

// ---- sending -------------------------------------------------------------------------------------

void Client::Send(const json& msg) {
  // Without a TCP connection the message is dropped silently; callers check the session flags
  // first.
  if (!net_->connected) return;
  std::string line = wire::Line(msg);
  // The transport is given the line without its terminator.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  net_->link.Send(line);
  net_->lastSend = Clock::now();
}

// ---- operations ----------------------------------------------------------------------------------

bool Client::connectUsingSettings() {
  if (state_ != ClientState::Disconnected && state_ != ClientState::PeerCreated) return false;
  // Clears what the last session left behind, so old flags or players cannot leak into the new
  // one.
  net_->Close();
  ResetSession();
  disconnecting_ = false;
  lastCause_ = DisconnectCause::None;
  // Set directly, because UpdateState() does nothing before the welcome.
  state_ = ClientState::ConnectingToMaster;
  net_->connecting = true;
  net_->started = Clock::now();
  // The result is not checked here; the next pump() sees that the link is no longer connecting and
  // reports a failure through OnDisconnected().
  net_->link.Connect(settings_.host, static_cast<uint16_t>(settings_.port));
  return true;
}

// Only marks the wish. The next pump() closes the link and runs the callbacks, so they do not fire
// inside the caller's own code.
bool Client::disconnect() {
  if (!isConnected() || disconnecting_) return false;
  disconnecting_ = true;
  state_ = ClientState::Disconnecting;
  return true;
}

bool Client::joinLobby() {
  if (!net_->welcomed || disconnecting_ || inRoom_ || roomOpPending_ || leavePending_ || backOnMasterPending_)
    return false;
  // Only a repeat of the latest request is refused. In a lobby, leaveLobby() then joinLobby()
  // gives 2 pending and JoiningLobby; "leftLobby" lowers it to 1 with the state unchanged, and
  // "joinedLobby" to 0, which gives JoinedLobby.
  if (lobbyOpsPending_ > 0 && lastLobbyOp_ == LobbyOp::Join) return false;
  Send(json{{"op", "joinLobby"}});
  lobbyOpsPending_++;
  lastLobbyOp_ = LobbyOp::Join;
  UpdateState();
  return true;
}

bool Client::leaveLobby() {
  if (!net_->welcomed || disconnecting_ || !inLobby_) return false;
  if (lobbyOpsPending_ > 0 && lastLobbyOp_ == LobbyOp::Leave) return false;
  Send(json{{"op", "leaveLobby"}});
  lobbyOpsPending_++;
  lastLobbyOp_ = LobbyOp::Leave;
  UpdateState();
  return true;
}

// One room operation at a time: a pending join or leave, or the wait for the master after a leave,
// blocks the next. Pending lobby requests do not.
bool Client::CanEnterRoom() const {
  return net_->welcomed && !disconnecting_ && !inRoom_ && !roomOpPending_ && !leavePending_ &&
         !backOnMasterPending_;
}

// The limit of 512 counts bytes, not characters.
static bool ValidRoomName(const std::string& name) { return !name.empty() && name.size() <= 512 && ValidUtf8(name); }

// One room request: "createRoom", "joinRoom" or "joinOrCreate" (options only where a room may be made).
bool Client::RequestRoom(const char* op, const std::string& name, const RoomOptions* options) {
  if (!CanEnterRoom() || !ValidRoomName(name)) return false;
  json msg{{"op", op}, {"name", name}, {"nick", local_.nickName_}};
  if (options) {
    // Checked before Send() and before any flag changes, so a refusal leaves no trace.
    if (options->maxPlayers < 0 || options->maxPlayers > 255) return false;
    msg["maxPlayers"] = options->maxPlayers;
    msg["isOpen"] = options->isOpen;
    msg["isVisible"] = options->isVisible;
  }
  Send(msg);
  // Cleared by "joinedRoom", "createFailed" or "joinFailed", or by the reset when the session is
  // lost.
  roomOpPending_ = true;
  UpdateState();
  return true;
}

bool Client::createRoom(const std::string& name, RoomOptions options) {
  return RequestRoom("createRoom", name, &options);
}

bool Client::joinRoom(const std::string& name) { return RequestRoom("joinRoom", name, nullptr); }

bool Client::joinOrCreateRoom(const std::string& name, RoomOptions options) {
  return RequestRoom("joinOrCreate", name, &options);
}

bool Client::leaveRoom(bool becomeInactive) {
  if (!inRoom_ || leavePending_ || disconnecting_) return false;
  Send(json{{"op", "leaveRoom"}, {"becomeInactive", becomeInactive}});
  // inRoom_ stays set until "leftRoom" arrives, so room events that come in between are still
  // handled.
  leavePending_ = true;
  UpdateState();
  return true;
}

bool Client::rpcArgs(int viewId, std::string_view method, Target target, Args args) {
  if (!inRoom_ || !net_->welcomed) {
    Log(LogLevel::Warning, "realtime: RPC " + std::string(method) + " dropped: not in a room");
    return false;
  }
  // Target::All runs here and is also sent, with "local" true. Target::MasterClient runs here
  // without any sending if this client is the master, and is only sent otherwise. Other targets
  // are only sent.
  bool runsHere = target == Target::All || (target == Target::MasterClient && isMasterClient());
  bool remote = target != Target::MasterClient || !runsHere;
  // Sent before the local call, so RPCs made by the local handler follow this one on the wire.
  if (remote)
    Send(json{{"op", "rpc"}, {"view", viewId}, {"method", method}, {"target", ToString(target)},
              {"args", wire::ToJson(args)}, {"local", runsHere}});
  if (runsHere) {
    const Player* self = FindPlayer(localSeq_);
    // The local call runs inside rpcArgs(), not in the next pump(). The sender is passed as a
    // copy, because the handler may change players_.
    Deliver(viewId, std::string(method), args, self ? *self : Player{});
  }
  return true;
}

void Client::Deliver(int viewId, const std::string& method, const Args& args, const Player& sender) {
  ViewCore* view = FindView(viewId);
  if (!view) {
    Log(LogLevel::Error, "realtime: RPC " + method + " for view " + std::to_string(viewId) + " dropped: no such view");
    return;
  }
  // Invoke() returning 0 means nothing ran. The call is logged and dropped, and the session goes
  // on.
  if (view->Invoke(method, args, MessageInfo{sender}) == 0)
    Log(LogLevel::Error,
        "realtime: RPC " + method + " dropped: no method of that name on view " + std::to_string(viewId));
}

// ---- pump ------------------------------------------------------------------------------------------

void Client::ResetSession() {
  // Targets, views, nickname and user id are left alone: they outlive a session, and the kept user
  // id goes into the next hello.
  inLobby_ = inRoom_ = roomOpPending_ = leavePending_ = backOnMasterPending_ = false;
  lobbyOpsPending_ = 0;
  lastLobbyOp_ = LobbyOp::None;
  localSeq_ = masterSeq_ = 0;
  players_.clear();
  room_.name_.clear();
  room_.props_.clear();
  room_.listed_.clear();
}

// The cause is taken by value because the "kicked" branch passes net_->kickCause, which Close()
// resets.
void Client::Lose(DisconnectCause cause, const std::string& why) {
  // Read before ResetSession() clears it, as OnLeftRoom() is due only if there was a room.
  bool wasInRoom = inRoom_;
  if (net_->connected) {
    Send(json{{"op", "bye"}});
  }
  net_->Close();
  ResetSession();
  disconnecting_ = false;
  // The client is fully reset before the first callback, so a target may call
  // connectUsingSettings() from OnDisconnected().
  state_ = ClientState::Disconnected;
  lastCause_ = cause;
  Log(LogLevel::Info, "realtime: disconnected (" + std::string(ToString(cause)) + "): " + why);
  if (wasInRoom) Emit([](CallbackTarget& t) { t.OnLeftRoom(); });
  Emit([cause](CallbackTarget& t) { t.OnDisconnected(cause); });
}

void Client::pump() {
  if (pumping_) return;
  pumping_ = true;
  // Clears pumping_ on every return path. It writes to the client at the end, so the client must
  // outlive the call.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{pumping_};
  Net& net = *net_;
  auto now = Clock::now();

  if (disconnecting_) {
    Lose(DisconnectCause::DisconnectByClientLogic, "disconnect() called");
    return;
  }
  // Second half of leaving a room: OnLeftRoom() ran in an earlier pump, and only now may a new
  // room be requested.
  if (backOnMasterPending_ && net.welcomed) {
    backOnMasterPending_ = false;
    UpdateState();
    Emit([](CallbackTarget& t) { t.OnConnectedToMaster(); });
    // A callback may have called disconnect(), which the next pump carries out.
    if (!net.welcomed || disconnecting_) return;
  }

  net.link.Poll();
  // The connect has been decided one way or the other. Success sends the hello; failure ends the
  // attempt with the transport's error text.
  if (net.connecting && net.link.status() != lineio::LineTransport::Status::Connecting) {
    net.connecting = false;
    if (!net.link.open()) {
      Lose(DisconnectCause::ExceptionOnConnect,
           "cannot connect to " + settings_.host + ":" + std::to_string(settings_.port) + ": " + net.link.error());
      return;
    }
    net.connected = true;
    json hello{{"op", "hello"},
               {"appId", settings_.appId},
               {"gameVersion", gameVersion},
               {"nick", local_.nickName_},
               {"lobbyStats", settings_.enableLobbyStatistics}};
    // Sent only when known; after a reconnect this is the id from the last welcome.
    if (!local_.userId_.empty()) hello["userId"] = local_.userId_;
    Send(hello);
  }

  auto timeout = std::chrono::milliseconds(settings_.clientTimeoutMs);
  if (net.connecting) {
    // A connect that never completes (a silent host, a full listen queue) ends at the client timeout.
    if (now - net.started > timeout) Lose(DisconnectCause::ExceptionOnConnect, "connect timed out");
    return;
  }

  // Complete lines, in arrival order. A left-room ends this pump's processing so that the
  // back-on-master state comes no earlier than the next pump.
  std::string line;
  while (net.connected && !backOnMasterPending_ && net.link.NextLine(line)) {
    ProcessLine(line);
    // Also right if a callback has already started a new connect: connected is false until that
    // one succeeds.
    if (!net.connected) return;  // lost inside a callback or by a kick
  }
  if (!net.connected) return;
  // Tested after the lines were read, so a "kicked" line sent just before the close is reported
  // with its own cause.
  if (!net.link.open()) {
    Lose(DisconnectCause::Exception, net.link.lineTooLong() ? "server line over 1 MiB"
                                                            : net.link.error() == "closed by the peer"
                                                                  ? "connection closed by the server"
                                                                  : net.link.error());
    return;
  }
  if (net.connected && now - net.link.lastReceived() > timeout) {
    Lose(DisconnectCause::ServerTimeout, "no data from the server for " + std::to_string(settings_.clientTimeoutMs) + " ms");
    return;
  }
  // Ping when either side is quiet, often enough that a short client timeout still sees the replies: a
  // client that sends all the time gets nothing back unless it asks.
  auto pingAfter = std::min<Clock::duration>(kPingAfter, timeout / 4);
  // The lastPing test limits the rate; without it a silent server would draw a ping on every pump.
  if (net.connected && (now - net.lastSend >= pingAfter || now - net.link.lastReceived() >= pingAfter) &&
      now - net.lastPing >= pingAfter) {
    Send(json{{"op", "ping"}});
    net.lastPing = now;
  }
  if (inRoom_ && isMasterClient()) SendStreams();
}

// Called only on the master client, which sends the views' values to the room at most sendRate
// times a second.
void Client::SendStreams() {
  auto now = Clock::now();
  // A sendRate of 20 gives 50000 microseconds, or 50 ms. The max() guards the division, so 0 or
  // less means one round a second.
  auto interval = std::chrono::microseconds(1000000 / std::max(1, settings_.sendRate));
  if (now - lastStream_ < interval) return;
  lastStream_ = now;
  const Player* self = FindPlayer(localSeq_);
  MessageInfo info{self ? *self : Player{}};
  // Collected first because Serialize() runs view code that may register or unregister views, and
  // that would disturb a loop over views_.
  std::vector<ViewCore*> views;
  for (auto& [id, v] : views_)
    if (v->hasObservers()) views.push_back(v);
  for (ViewCore* v : views) {
    if (FindView(v->viewId()) != v) continue;
    Args values = v->Serialize(info);
    // A view with nothing to report costs no message.
    if (values.empty()) continue;
    Send(json{{"op", "stream"}, {"view", v->viewId()}, {"values", wire::ToJson(values)}});
  }
}

// A missing or mistyped field throws, and ProcessLine() turns that into a lost session.
Player Client::MakePlayer(const json& j) const {
  Player p;
  p.seq = j.at("seq").get<int>();
  p.userId = j.at("userId").get<std::string>();
  p.nickName = j.at("nick").get<std::string>();
  p.isLocal = p.seq == localSeq_;
  p.isMasterClient = p.seq == masterSeq_;
  return p;
}

// Keeps players_ in ascending seq and recomputes both flags, so it has to run after a change to
// the list or to masterSeq_. It moves elements, which makes pointers from FindPlayer() stale.
void Client::SortPlayers() {
  std::sort(players_.begin(), players_.end(), [](const Player& a, const Player& b) { return a.seq < b.seq; });
  for (auto& p : players_) {
    p.isMasterClient = p.seq == masterSeq_;
    p.isLocal = p.seq == localSeq_;
  }
}

// The pointer goes into players_ and holds only until the list changes; callers copy the player
// before running callbacks.
const Player* Client::FindPlayer(int seq) const {
  for (const auto& p : players_)
    if (p.seq == seq) return &p;
  return nullptr;
}

static std::vector<RoomInfo> ParseRoomList(const json& rooms) {
  std::vector<RoomInfo> out;
  for (const auto& r : rooms) {
    RoomInfo info;
    info.name = r.at("name").get<std::string>();
    info.maxPlayers = r.at("maxPlayers").get<int>();
    info.playerCount = r.at("playerCount").get<int>();
    info.isOpen = r.at("isOpen").get<bool>();
    info.isVisible = r.at("isVisible").get<bool>();
    info.removedFromList = r.value("removed", false);
    // Properties are optional, and one that does not convert is left out while the room itself is
    // kept.
    if (auto it = r.find("props"); it != r.end())
      for (const auto& [k, v] : it->items())
        if (auto pv = wire::PropFromJson(v)) info.customProperties[k] = *pv;
    out.push_back(std::move(info));
  }
  return out;
}

void Client::ProcessLine(std::string_view text) {
  json j;
  std::string op;
  // Two try blocks, so that the second can name the op in its error. Either one ends the session,
  // as does a json exception escaping from a callback.
  try {
    j = json::parse(text);
    op = j.at("op").get<std::string>();
  } catch (const json::exception& e) {
    Lose(DisconnectCause::Exception, std::string("malformed line from the server: ") + e.what());
    return;
  }
  try {
    if (op == "pong") return;
    if (op == "welcome") {
      net_->welcomed = true;
      // The server's answer decides the id, even if the hello asked for one.
      local_.userId_ = j.at("userId").get<std::string>();
      UpdateState();
      Log(LogLevel::Info, "realtime: connected to " + settings_.host + ":" + std::to_string(settings_.port) +
                              " as " + local_.userId_);
      Emit([](CallbackTarget& t) { t.OnConnectedToMaster(); });
    } else if (op == "kicked") {
      auto cause = DisconnectCauseFromString(j.value("cause", ""));
      // A missing or unknown cause string falls back to DisconnectByServerLogic.
      net_->kickCause = cause.value_or(DisconnectCause::DisconnectByServerLogic);
      Lose(net_->kickCause, "closed by the server");
    } else if (op == "lobbyStats") {
      std::vector<LobbyStats> stats;
      for (const auto& l : j.at("lobbies"))
        stats.push_back({l.at("name").get<std::string>(), l.at("type").get<std::string>(), l.at("roomCount").get<int>(),
                         l.at("playerCount").get<int>()});
      Emit([&](CallbackTarget& t) { t.OnLobbyStatisticsUpdate(stats); });
    } else if (op == "joinedLobby") {
      if (lobbyOpsPending_ > 0) lobbyOpsPending_--;
      inLobby_ = true;
      countOfRooms_ = j.at("countOfRooms").get<int>();
      // Parsed before the first callback, so a malformed list ends the session without an
      // OnJoinedLobby().
      auto rooms = ParseRoomList(j.at("rooms"));
      UpdateState();
      Emit([](CallbackTarget& t) { t.OnJoinedLobby(); });
      if (inLobby_) Emit([&](CallbackTarget& t) { t.OnRoomListUpdate(rooms); });
    } else if (op == "leftLobby") {
      if (lobbyOpsPending_ > 0) lobbyOpsPending_--;
      inLobby_ = false;
      UpdateState();
      Emit([](CallbackTarget& t) { t.OnLeftLobby(); });
    } else if (op == "roomList") {
      countOfRooms_ = j.at("countOfRooms").get<int>();
      // The room count is kept even outside a lobby; the list is then ignored.
      if (!inLobby_) return;
      auto rooms = ParseRoomList(j.at("rooms"));
      Emit([&](CallbackTarget& t) { t.OnRoomListUpdate(rooms); });
    } else if (op == "joinedRoom") {
      const json& r = j.at("room");
      roomOpPending_ = false;
      // Entering a room ends the lobby stay without an OnLeftLobby().
      inLobby_ = false;
      inRoom_ = true;
      // Set before the players are built, as MakePlayer() compares against both numbers.
      localSeq_ = j.at("localSeq").get<int>();
      masterSeq_ = j.at("masterSeq").get<int>();
      room_.name_ = r.at("name").get<std::string>();
      room_.maxPlayers_ = r.at("maxPlayers").get<int>();
      room_.isOpen_ = r.at("isOpen").get<bool>();
      room_.isVisible_ = r.at("isVisible").get<bool>();
      room_.props_.clear();
      for (const auto& [k, v] : r.at("props").items())
        if (auto pv = wire::PropFromJson(v)) room_.props_[k] = *pv;
      room_.listed_ = r.at("listed").get<std::vector<std::string>>();
      players_.clear();
      for (const auto& p : j.at("players")) players_.push_back(MakePlayer(p));
      SortPlayers();
      UpdateState();
      // A room this client made gives OnCreatedRoom() first and then OnJoinedRoom().
      if (j.value("created", false)) Emit([](CallbackTarget& t) { t.OnCreatedRoom(); });
      if (inRoom_) Emit([](CallbackTarget& t) { t.OnJoinedRoom(); });
    } else if (op == "createFailed" || op == "joinFailed") {
      roomOpPending_ = false;
      UpdateState();
      int code = j.at("code").get<int>();
      std::string msg = j.at("msg").get<std::string>();
      if (op == "createFailed") Emit([&](CallbackTarget& t) { t.OnCreateRoomFailed(code, msg); });
      else Emit([&](CallbackTarget& t) { t.OnJoinRoomFailed(code, msg); });
    } else if (op == "playerEntered") {
      if (!inRoom_) return;
      Player p = MakePlayer(j.at("player"));
      players_.push_back(p);
      SortPlayers();
      Emit([&](CallbackTarget& t) { t.OnPlayerEnteredRoom(p); });
    } else if (op == "playerLeft") {
      if (!inRoom_) return;
      int seq = j.at("seq").get<int>();
      int newMaster = j.at("masterSeq").get<int>();
      const Player* found = FindPlayer(seq);
      // Copied before the erase, with the flags it had. If master 1 leaves players 1, 2, 3 and 2
      // takes over, the list is already 2, 3 when OnMasterClientSwitched(2) runs, and
      // OnPlayerLeftRoom(1) follows with player 1 still marked as master.
      Player leaver = found ? *found : Player{seq, "", "", false, false};
      players_.erase(std::remove_if(players_.begin(), players_.end(), [&](const Player& p) { return p.seq == seq; }),
                     players_.end());
      bool switched = newMaster != masterSeq_;
      masterSeq_ = newMaster;
      SortPlayers();
      if (switched) {
        const Player* m = FindPlayer(newMaster);
        Player master = m ? *m : Player{newMaster, "", "", true, false};
        Emit([&](CallbackTarget& t) { t.OnMasterClientSwitched(master); });
      }
      if (inRoom_) Emit([&](CallbackTarget& t) { t.OnPlayerLeftRoom(leaver); });
    } else if (op == "roomProps") {
      if (!inRoom_) return;
      Props changed;
      if (auto it = j.find("props"); it != j.end())
        for (const auto& [k, v] : it->items()) {
          if (auto pv = wire::PropFromJson(v)) {
            room_.props_[k] = *pv;
            changed[k] = *pv;
          } else {
            // An erased key is not put into changed, so targets find only the keys with a new
            // value there.
            room_.props_.erase(k);
          }
        }
      // These fields are optional; one that is absent keeps its current value.
      if (j.contains("listed")) room_.listed_ = j.at("listed").get<std::vector<std::string>>();
      if (j.contains("isOpen")) room_.isOpen_ = j.at("isOpen").get<bool>();
      if (j.contains("isVisible")) room_.isVisible_ = j.at("isVisible").get<bool>();
      Emit([&](CallbackTarget& t) { t.OnRoomPropertiesUpdate(changed); });
    } else if (op == "playerProps") {
      if (!inRoom_) return;
      int seq = j.at("seq").get<int>();
      for (auto& p : players_)
        if (p.seq == seq) {
          p.nickName = j.at("nick").get<std::string>();
          Player copy = p;
          Emit([&](CallbackTarget& t) { t.OnPlayerPropertiesUpdate(copy); });
          break;
        }
    } else if (op == "leftRoom") {
      bool wasInRoom = inRoom_;
      leavePending_ = false;
      inRoom_ = false;
      localSeq_ = masterSeq_ = 0;
      players_.clear();
      room_.props_.clear();
      room_.listed_.clear();
      // Stops the line loop in pump() and keeps the state at Leaving, so a room request made from
      // OnLeftRoom() is refused; OnConnectedToMaster() is the place for it.
      backOnMasterPending_ = true;
      UpdateState();
      if (wasInRoom) Emit([](CallbackTarget& t) { t.OnLeftRoom(); });
    } else if (op == "rpc") {
      if (!inRoom_) return;
      auto args = wire::ArgsFromJson(j.at("args"));
      std::string method = j.at("method").get<std::string>();
      // Bad arguments cost only this call, unlike a missing field, which throws and ends the
      // session.
      if (!args) {
        Log(LogLevel::Error, "realtime: RPC " + method + " dropped: malformed arguments");
        return;
      }
      const Player* from = FindPlayer(j.at("from").get<int>());
      // The sender may no longer be in the list; the handler then gets a Player with just the seq
      // filled in.
      Player sender = from ? *from : Player{j.at("from").get<int>(), "", "", false, false};
      Deliver(j.at("view").get<int>(), method, *args, sender);
    } else if (op == "stream") {
      if (!inRoom_) return;
      auto values = wire::ArgsFromJson(j.at("values"));
      ViewCore* view = FindView(j.at("view").get<int>());
      // Values for a view that is not registered here are dropped without a log line.
      if (!values || !view) return;
      const Player* from = FindPlayer(j.at("from").get<int>());
      view->Deserialize(*values, MessageInfo{from ? *from : Player{}});
    } else {
      // An unknown op is skipped, while a known one with bad fields ends the session.
      Log(LogLevel::Warning, "realtime: unknown message '" + op + "' from the server ignored");
    }
  } catch (const json::exception& e) {
    Lose(DisconnectCause::Exception, "bad '" + op + "' from the server: " + e.what());
  }
}

}  // namespace realtime
