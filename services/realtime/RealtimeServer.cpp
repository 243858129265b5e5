/*
 * Serves rooms and lobbies to clients that exchange JSON objects, one a line, over TCP. A
 * connection becomes a session with hello, which places it in the partition of its app id and game
 * version; from there it can watch the lobby or sit in one room, whose messages are relayed to the
 * other players. Handle takes each incoming line, Dispatch picks the operation, and answers leave
 * through Send, which may hold them back to imitate latency. All session state belongs to Impl and
 * is touched on the loop thread; calls from other threads reach it through OnLoop. Sessions end
 * through Close or FinalClose, and both unhook the connection from user table, lobby and room
 * before it is released.
 */
#include "services/realtime/RealtimeServer.h"
#include "services/realtime/RpcScan.h"

#include <boost/asio.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "services/daemon/Log.h"
#include "services/net/LineConnection.h"

namespace services {
namespace {

using boost::asio::ip::tcp;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using Line = std::shared_ptr<const std::string>;

// These go out as the code field of createFailed and joinFailed, so clients can tell the failures
// apart without reading the message text.
constexpr int kCodeNotAllowed = 32762;
constexpr int kCodeNameTaken = 32766;
constexpr int kCodeGameFull = 32765;
constexpr int kCodeGameClosed = 32764;
constexpr int kCodeGameMissing = 32758;

// Limits count bytes, not characters: 512 bytes hold 512 ASCII letters but just 256 two-byte ones.
constexpr size_t kMaxNameBytes = 512;
constexpr size_t kMaxNickBytes = 1024;
constexpr size_t kMaxIdBytes = 64;
constexpr size_t kMaxMethodBytes = 128;
constexpr size_t kMaxPropKeyBytes = 256;

// Thrown for input that breaks the protocol. Handle catches it and closes the connection with the
// message as reason, so code that throws it must not have changed shared state yet.
struct ProtocolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Serialises once into an immutable shared line, which a broadcast can then queue for many
// connections. dump escapes newlines inside strings, so the one added here is the sole line end.
Line MakeLine(const json& j) {
  auto s = std::make_shared<std::string>(j.dump());
  s->push_back('\n');
  return s;
}

// The result refers into j and is valid just as long as j is.
const json& Field(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) throw ProtocolError(std::string("missing field '") + key + "'");
  return *it;
}

std::string Text(const json& j, const char* key, size_t maxBytes) {
  const json& v = Field(j, key);
  if (!v.is_string()) throw ProtocolError(std::string("field '") + key + "' is not a text");
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() > maxBytes) throw ProtocolError(std::string("field '") + key + "' is too long");
  return s;
}

// Reads an integer within min and max, both included.
int64_t Integer(const json& j, const char* key, int64_t min, int64_t max) {
  const json& v = Field(j, key);
  if (!v.is_number_integer()) throw ProtocolError(std::string("field '") + key + "' is not an integer");
  // JSON numbers above INT64_MAX are stored unsigned and would wrap when read as signed. They are
  // clamped first: 18446744073709551615 becomes INT64_MAX rather than -1, and then fails the range
  // check of a field limited to 255.
  int64_t n = v.is_number_unsigned() ? (v.get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v.get<uint64_t>()))
                                     : v.get<int64_t>();
  if (n < min || n > max) throw ProtocolError(std::string("field '") + key + "' is out of range");
  return n;
}

// A missing field gives the fallback, but a present field of another type, null included, is an
// error.
bool OptionalBool(const json& j, const char* key, bool fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_boolean()) throw ProtocolError(std::string("field '") + key + "' is not a bool");
  return it->get<bool>();
}

bool IsNumberArray(const json& v, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (const auto& e : v)
    if (!e.is_number()) return false;
  return true;
}

// A typed value: {"i":5} {"f":1.5} {"b":true} {"s":"x"} {"n":null} {"v3":[..3]} {"q":[..4]}.
void CheckTyped(const json& v, bool allowVectors) {
  if (!v.is_object() || v.size() != 1) throw ProtocolError("a value is not a one-key typed object");
  auto first = v.begin();
  const std::string& key = first.key();
  const json& val = first.value();
  bool ok = false;
  if (key == "i") {
    // The last test catches large unsigned numbers that wrap in the signed reads:
    // 18446744073709551615 reads as -1 there and would pass as a 32-bit integer.
    ok = val.is_number_integer() && val.get<int64_t>() >= INT32_MIN && val.get<int64_t>() <= INT32_MAX &&
         !(val.is_number_unsigned() && val.get<uint64_t>() > uint64_t(INT32_MAX));
  } else if (key == "f") {
    ok = val.is_number();
  } else if (key == "b") {
    ok = val.is_boolean();
  } else if (key == "s") {
    ok = val.is_string();
  } else if (key == "n") {
    ok = val.is_null();
  } else if (allowVectors && key == "v3") {
    ok = IsNumberArray(val, 3);
  } else if (allowVectors && key == "q") {
    ok = IsNumberArray(val, 4);
  }
  if (!ok) throw ProtocolError("a value of kind '" + key + "' is wrongly typed");
}

// Checks every element before handing the list back, so callers can relay it without looking
// inside. Vectors and quaternions are allowed here, unlike in room properties.
const json& TypedArray(const json& j, const char* key) {
  const json& v = Field(j, key);
  if (!v.is_array()) throw ProtocolError(std::string("field '") + key + "' is not a list");
  for (const auto& e : v) CheckTyped(e, true);
  return v;
}

bool IsValidAppId(const std::string& id) {
  if (id.empty() || id.size() > kMaxIdBytes) return false;
  // The cast matters: isalnum is undefined for negative values, which bytes above 127 become where
  // char is signed.
  for (char ch : id)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.')) return false;
  return true;
}

// Accepts 8 to 12 lower-case hex digits. The ids made in Hello have 10 digits and so pass when a
// client offers its old one on reconnecting.
bool IsValidUserId(const std::string& id) {
  if (id.size() < 8 || id.size() > 12) return false;
  for (char ch : id)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  return true;
}

}  // namespace

struct Partition;
struct Room;

// State of one client. Impl::conns owns it; the raw Conn pointers in users, lobbies and rooms do
// not, so RemoveSession has to clear those before the entry in conns goes.
struct Conn {
  explicit Conn(boost::asio::io_context& io) : timer(io), closeTimer(io) {}
  uint64_t id = 0;
  std::shared_ptr<LineConnection> line;  // the line core: framing, gathered writes, output caps
  boost::asio::steady_timer timer;       // latency hold-back of outgoing lines
  boost::asio::steady_timer closeTimer;  // bounds the flush before a close
  std::string peer;
  struct Out {
    Line line;
    Clock::time_point due;
  };
  std::deque<Out> held;  // lines waiting out the injected latency
  // One wait at a time is outstanding on timer; re-arming it would cancel the running one.
  bool timerArmed = false;
  bool open = true;      // socket open
  bool closing = false;  // session gone, no more input or output except a final flush
  bool silent = false;

  // True while a session exists: userId is then in users, part is set and the connection is
  // counted in part->clients.
  bool hello = false;
  std::string userId;
  std::string nick;
  // Points into Impl::partitions. Map nodes do not move, and the map is cleared only in DoStop,
  // after the connections are closed.
  Partition* part = nullptr;
  bool inLobby = false;
  Room* room = nullptr;
  // The player number within the room; 0 outside one, since rooms number from 1.
  int seq = 0;
  bool lobbyStats = false;
  Clock::time_point lastStats;
};
using ConnPtr = std::shared_ptr<Conn>;

// A room exists as long as it has players: CreateOrJoin makes it with its first one, and LeaveRoom
// erases it with the last.
struct Room {
  std::string name;
  // 0 means no limit.
  int maxPlayers = 0;
  bool open = true;
  bool visible = true;
  json props = json::object();
  // Names of the properties that lobby entries show; the others are seen just inside the room.
  std::vector<std::string> listed;
  // Ordered by seq, so the first entry is the player who has been in the room longest.
  std::map<int, Conn*> players;
  // Numbers are not reused: if player 2 leaves, the next to join becomes 3, and a late message
  // from 2 cannot be taken for the newcomer's.
  int nextSeq = 1;
  int masterSeq = 0;
};

// Clients see the rooms of their own partition, that is, of the same app id and game version. An
// empty partition stays until DoStop.
struct Partition {
  std::string appId;
  std::string version;
  std::set<Conn*> lobby;
  std::map<std::string, Room> rooms;
  size_t clients = 0;
};

// Has no locks: once the loop runs, its members may be used on the loop thread alone. Pending
// handlers hold it by shared_ptr, so it must be created as one for shared_from_this to work.
struct RealtimeServer::Impl : std::enable_shared_from_this<RealtimeServer::Impl> {
  Impl(LoopThread& loop, RealtimeConfig cfg)
      : loop(loop), io(loop.io()), config(std::move(cfg)), acceptor(io), tickTimer(io), rng(std::random_device{}()) {}

  LoopThread& loop;
  boost::asio::io_context& io;
  RealtimeConfig config;
  tcp::acceptor acceptor;
  boost::asio::steady_timer tickTimer;
  std::mt19937_64 rng;
  std::map<uint64_t, ConnPtr> conns;
  std::unordered_map<std::string, Conn*> users;
  std::map<std::string, Partition> partitions;
  std::chrono::milliseconds latency{0};
  uint64_t nextId = 0;
  // Set once by CloseAcceptors. From then on Send drops everything and the accept and tick chains
  // end.
  bool stopped = false;
  std::function<void()> onShutdown;

  template <class F>
  auto OnLoop(F f) -> decltype(f()) {
    // On the loop thread, waiting for a posted task would block the very thread meant to run it.
    // Without a running loop nobody else uses the state, so the call can be made directly as well.
    if (loop.onLoopThread() || !loop.running()) return f();
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    // The task lives on this stack and is captured by reference; get keeps the frame in place
    // until the task has run, and rethrows here what f threw.
    boost::asio::post(io, [&task] { task(); });
    return result.get();
  }

  // ---- connections ----------------------------------------------------------------------------

  void Accept() {
    // Keeps one accept pending by calling itself from the handler. An ordinary accept error is
    // logged and accepting goes on; only a stop or a cancelled accept ends the chain.
    auto self = shared_from_this();
    acceptor.async_accept([self](const boost::system::error_code& ec, tcp::socket sock) {
      if (self->stopped || ec == boost::asio::error::operation_aborted) return;
      if (!ec) self->NewConn(std::move(sock));
      else LogWarning("realtime: accept failed: " + ec.message());
      self->Accept();
    });
  }

  void NewConn(tcp::socket sock) {
    auto c = std::make_shared<Conn>(io);
    c->id = ++nextId;
    LineConnection::Limits limits;
    limits.maxLine = config.maxLineBytes;
    limits.maxQueued = config.maxPendingWriteBytes;
    c->line = std::make_shared<LineConnection>(std::move(sock), limits);
    c->peer = c->line->peer();
    // The map takes ownership before reading starts, so Ptr can find the connection from its first
    // line on.
    conns[c->id] = c;
    LogInfo("realtime: connection " + std::to_string(c->id) + " from " + c->peer);
    // The handlers belong to the line, which belongs to the Conn. Strong pointers in them would
    // form a cycle and the connection would not be freed.
    std::weak_ptr<Impl> weakSelf = shared_from_this();
    std::weak_ptr<Conn> weakConn = c;
    c->line->start(
        [weakSelf, weakConn](std::string_view text) {
          auto self = weakSelf.lock();
          auto conn = weakConn.lock();
          if (self && conn && !conn->closing && !conn->silent) self->Handle(conn, text);
        },
        [weakSelf, weakConn](const std::string& reason) {
          auto self = weakSelf.lock();
          if (!self) return;
          // The core may close inside a send, in the middle of room and lobby updates: end the session
          // from the loop.
          boost::asio::post(self->io, [weakSelf, weakConn, reason] {
            auto self = weakSelf.lock();
            auto conn = weakConn.lock();
            if (!self || !conn) return;
            // A session already closing was waiting for its last lines, and the core closing means
            // that wait is over. Otherwise the peer or the core ended it, and the session still
            // has to leave its room and lobby.
            if (conn->closing) {
              self->FinalClose(conn);
            } else {
              self->Close(conn, self->CloseReason(reason), false);
            }
          });
        });
  }

  // Adds the configured limit to the core's terse reason: with maxLineBytes at 65536 the log says
  // "line over 65536 bytes".
  std::string CloseReason(const std::string& core) const {
    if (core == "line too long") return "line over " + std::to_string(config.maxLineBytes) + " bytes";
    return core;
  }

  std::string Who(const Conn& c) const {
    std::string s = "connection " + std::to_string(c.id);
    if (!c.userId.empty()) s += " (user " + c.userId + ")";
    return s;
  }

  void Send(Conn* c, const Line& line) {
    if (!c->open || c->closing || c->silent || stopped) return;
    // Lines still held force new ones to queue behind them even after latency is set to 0, or they
    // would overtake. A line due at 1000 ms thus also delays one sent at 200 ms with no latency.
    if (latency.count() > 0 || !c->held.empty()) {
      c->held.push_back({line, Clock::now() + latency});
      ReleaseHeld(Ptr(c));
      return;
    }
    c->line->send(line);
  }
  void Send(Conn* c, const json& j) { Send(c, MakeLine(j)); }

  // Turns a raw pointer into an owning one; null when the connection has already left conns. The
  // pointer must still be valid, as its id is read.
  ConnPtr Ptr(Conn* c) {
    auto it = conns.find(c->id);
    return it == conns.end() ? ConnPtr() : it->second;
  }

  // Hands the held lines whose time has come to the core, and waits for the next one.
  void ReleaseHeld(const ConnPtr& c) {
    if (!c || !c->open) return;
    const auto now = Clock::now();
    // Only the front is tested, which keeps the sending order when a lowered latency gives a later
    // line an earlier due time.
    while (!c->held.empty() && c->held.front().due <= now) {
      c->line->send(c->held.front().line);
      c->held.pop_front();
    }
    if (c->held.empty() || c->timerArmed) return;
    c->timerArmed = true;
    c->timer.expires_at(c->held.front().due);
    auto self = shared_from_this();
    // The error code can be ignored: after FinalClose cancels the timer, the next call returns at
    // the open test. Capturing c keeps the timer's owner alive during the wait.
    c->timer.async_wait([self, c](const boost::system::error_code&) {
      c->timerArmed = false;
      self->ReleaseHeld(c);
    });
  }

  // Ends the session at once (room and lobby see it leave); with flush the queued lines still go out.
  void Close(const ConnPtr& c, const std::string& reason, bool flush) {
    if (!c || c->closing || !c->open) return;
    LogInfo("realtime: " + Who(*c) + " closed: " + reason);
    // Comes before closing is set and before anything is flushed, so the others learn of the
    // departure without waiting up to two seconds for a slow peer.
    RemoveSession(*c);
    c->closing = true;
    if (flush && !c->silent) {
      // Held lines go straight to the core, since Send refuses a closing connection. They skip the
      // rest of their latency, so a kick notice still gets out.
      for (auto& h : c->held) c->line->send(h.line);
      c->held.clear();
      // A peer that stops reading would keep the flush from finishing; after two seconds it is cut
      // off. Cancelling the timer gives an error code and skips the cut.
      c->closeTimer.expires_after(std::chrono::seconds(2));
      auto self = shared_from_this();
      c->closeTimer.async_wait([self, c](const boost::system::error_code& ec) {
        if (!ec) self->FinalClose(c);
      });
      c->line->closeAfterFlush(reason);
      return;
    }
    FinalClose(c);
  }

  // The last step for a connection, reached from Close, the core's close handler, the flush timer
  // or DoStop; open makes repeated calls harmless. Callers must pass a pointer of their own, not
  // the element in conns, because the erase at the end drops that one.
  void FinalClose(const ConnPtr& c) {
    if (!c->open) return;
    if (!c->closing) RemoveSession(*c);
    c->closing = true;
    c->open = false;
    c->line->close("");
    c->held.clear();
    c->timer.cancel();
    c->closeTimer.cancel();
    conns.erase(c->id);
  }

  // Undoes Hello, JoinLobby and Enter. hello is cleared first so that a second call does nothing
  // and clients is not lowered twice; userId stays for the log. LeaveRoom must run while part is
  // still valid.
  void RemoveSession(Conn& c) {
    if (!c.hello) return;
    c.hello = false;
    users.erase(c.userId);
    if (c.room) LeaveRoom(c);
    if (c.inLobby) {
      c.part->lobby.erase(&c);
      c.inLobby = false;
    }
    c.part->clients--;
  }

  // ---- lobby --------------------------------------------------------------------------------

  static json LobbyEntry(const Room& r, bool removed) {
    json props = json::object();
    for (const auto& key : r.listed)
      if (auto it = r.props.find(key); it != r.props.end()) props[key] = *it;
    return json{{"name", r.name},         {"maxPlayers", r.maxPlayers}, {"playerCount", r.players.size()},
                {"isOpen", r.open},       {"isVisible", r.visible},     {"removed", removed},
                {"props", std::move(props)}};
  }

  // Hidden rooms are left out here, although the countOfRooms sent along with the list includes
  // them.
  json FullList(const Partition& p) const {
    json rooms = json::array();
    for (const auto& [name, r] : p.rooms)
      if (r.visible) rooms.push_back(LobbyEntry(r, false));
    return rooms;
  }

  // Sends a list of one entry, the room that changed, to everyone in the lobby. With nobody there,
  // the message is not even built.
  void BroadcastLobby(Partition& p, json entry) {
    if (p.lobby.empty()) return;
    json msg{{"op", "roomList"}, {"rooms", json::array({std::move(entry)})}, {"countOfRooms", p.rooms.size()}};
    Line line = MakeLine(msg);
    for (const ConnPtr& m : Snapshot(p.lobby)) Send(m.get(), line);
  }

  // A visible room is listed; a room that just turned invisible gets a removal notice.
  void RoomChanged(Partition& p, const Room& r, bool wasVisible) {
    if (r.visible) BroadcastLobby(p, LobbyEntry(r, false));
    else if (wasVisible) BroadcastLobby(p, LobbyEntry(r, true));
  }

  // playerCount covers every client of the partition, in rooms or not. Setting lastStats here
  // restarts the interval for Tick, whichever caller sent the numbers.
  void SendLobbyStats(Conn& c) {
    size_t roomCount = c.part->rooms.size();
    json lobbies = json::array({json{{"name", ""}, {"type", "Default"}, {"roomCount", roomCount},
                                     {"playerCount", c.part->clients}}});
    Send(&c, json{{"op", "lobbyStats"}, {"lobbies", std::move(lobbies)}});
    c.lastStats = Clock::now();
  }

  // ---- rooms --------------------------------------------------------------------------------

  static json PlayerJson(const Conn& c) { return json{{"seq", c.seq}, {"userId", c.userId}, {"nick", c.nick}}; }

  static json RoomState(const Room& r) {
    return json{{"name", r.name},  {"maxPlayers", r.maxPlayers}, {"isOpen", r.open},
                {"isVisible", r.visible}, {"props", r.props},    {"listed", r.listed}};
  }

  // Sending can close a slow reader, which changes rooms and lobbies: loops run over owned copies.
  std::vector<ConnPtr> Snapshot(const std::set<Conn*>& set) {
    std::vector<ConnPtr> out;
    for (Conn* m : set)
      if (ConnPtr p = Ptr(m)) out.push_back(std::move(p));
    return out;
  }
  std::vector<ConnPtr> Members(const Room& r, const Conn* except) {
    std::vector<ConnPtr> out;
    for (const auto& [seq, m] : r.players)
      if (m != except)
        if (ConnPtr p = Ptr(m)) out.push_back(std::move(p));
    return out;
  }

  // Pass nullptr as except to include the sender, which is how room property and nick changes
  // reach the client that made them.
  void BroadcastRoom(Room& r, const json& msg, const Conn* except) {
    Line line = MakeLine(msg);
    for (const ConnPtr& m : Members(r, except)) Send(m.get(), line);
  }

  void Enter(Conn& c, Room& r, bool created) {
    // Leaving the lobby first spares the player the lobby update about its own arrival at the end.
    if (c.inLobby) {
      c.part->lobby.erase(&c);
      c.inLobby = false;
    }
    c.seq = r.nextSeq++;
    c.room = &r;
    if (created) r.masterSeq = c.seq;
    // The others are told before the newcomer is added; the newcomer instead gets joinedRoom, with
    // the whole room and a player list that includes itself.
    BroadcastRoom(r, json{{"op", "playerEntered"}, {"player", PlayerJson(c)}}, &c);
    r.players[c.seq] = &c;
    json players = json::array();
    for (auto& [seq, m] : r.players) players.push_back(PlayerJson(*m));
    Send(&c, json{{"op", "joinedRoom"}, {"created", created}, {"room", RoomState(r)}, {"players", std::move(players)},
                  {"masterSeq", r.masterSeq}, {"localSeq", c.seq}});
    // The player count has changed, so the lobby needs a new entry. Passing the current visibility
    // as the old one means a hidden room sends nothing.
    RoomChanged(*c.part, r, r.visible);
  }

  void LeaveRoom(Conn& c) {
    Room& r = *c.room;
    Partition& p = *c.part;
    // The leaver is taken out and its seq saved before any message goes out, so playerLeft does
    // not reach it and still names its old number.
    r.players.erase(c.seq);
    c.room = nullptr;
    int leaverSeq = c.seq;
    c.seq = 0;
    if (r.players.empty()) {
      // The notice is built from r, which the erase below destroys; r must not be used after that.
      BroadcastLobby(p, LobbyEntry(r, true));
      p.rooms.erase(r.name);
      return;
    }
    // The lowest remaining number takes over: if master 1 leaves players 3 and 4 behind, 3 becomes
    // master. playerLeft carries the result, so clients need not work it out.
    if (r.masterSeq == leaverSeq) r.masterSeq = r.players.begin()->first;
    BroadcastRoom(r, json{{"op", "playerLeft"}, {"seq", leaverSeq}, {"masterSeq", r.masterSeq}}, nullptr);
    RoomChanged(p, r, r.visible);
  }

  // ---- operations ---------------------------------------------------------------------------

  void Handle(const ConnPtr& c, std::string_view text) {
    // Relayed calls are most lines: routed from their fields in place, the arguments passed on as bytes.
    if (c->hello) {
      // Tried only after hello, so an early rpc falls through to Dispatch and is refused there.
      // Lines the scan does not take go through the full parse and its checks.
      if (auto rpc = ScanRpc(text, kMaxMethodBytes)) {
        std::string quoted;
        quoted.reserve(rpc->method.size() + 2);
        // Relay expects the method as JSON text, so it gets its quotes back: Fire becomes "Fire",
        // quotes included.
        quoted.append("\"").append(rpc->method).append("\"");
        return Relay(*c, rpc->view, quoted, rpc->target, rpc->args, rpc->local);
      }
    }
    try {
      json j = json::parse(text);
      if (!j.is_object()) throw ProtocolError("not a JSON object");
      std::string op = Text(j, "op", 32);
      Dispatch(*c, op, j);
    } catch (const json::parse_error& e) {
      Close(c, std::string("malformed line: ") + e.what(), false);
    } catch (const ProtocolError& e) {
      Close(c, e.what(), false);
    } catch (const json::exception& e) {
      Close(c, std::string("wrongly typed field: ") + e.what(), false);
    }
  }

  // The notice must be queued before Close, which marks the connection as closing and so makes
  // Send drop whatever follows.
  void Kick(Conn& c, const std::string& cause, const std::string& reason) {
    Send(&c, json{{"op", "kicked"}, {"cause", cause}});
    Close(Ptr(&c), reason, true);
  }

  void Dispatch(Conn& c, const std::string& op, const json& j) {
    // ping, bye and hello come before the session check and so work without one. bye closes
    // without a flush, dropping lines still queued.
    if (op == "ping") return Send(&c, json{{"op", "pong"}});
    if (op == "bye") return Close(Ptr(&c), "client said bye", false);
    if (op == "hello") return Hello(c, j);
    // A new operation needs its name in this set as well as a branch below; without the name it is
    // refused as unknown, and without the branch it is ignored.
    static const std::set<std::string> known{"joinLobby", "leaveLobby", "createRoom",   "joinRoom", "joinOrCreate",
                                             "leaveRoom", "setRoomProps", "setNick", "rpc",      "stream"};
    if (!known.count(op)) throw ProtocolError("unknown operation '" + op.substr(0, 32) + "'");
    if (!c.hello) throw ProtocolError("'" + op + "' before hello");
    if (op == "joinLobby") return JoinLobby(c);
    if (op == "leaveLobby") return LeaveLobby(c);
    if (op == "createRoom") return CreateOrJoin(c, j, true, false);
    if (op == "joinRoom") return CreateOrJoin(c, j, false, true);
    if (op == "joinOrCreate") return CreateOrJoin(c, j, true, true);
    if (op == "leaveRoom") {
      OptionalBool(j, "becomeInactive", true);  // accepted; player TTL 0 makes it a plain leave
      // leftRoom is answered even when the client was in no room, so a repeated leave still gets
      // its reply.
      if (c.room) LeaveRoom(c);
      Send(&c, json{{"op", "leftRoom"}});
      if (c.lobbyStats) SendLobbyStats(c);  // the client is back on the master server
      return;
    }
    if (op == "setRoomProps") return SetRoomProps(c, j);
    if (op == "setNick") {
      c.nick = Text(j, "nick", kMaxNickBytes);
      if (c.room) BroadcastRoom(*c.room, json{{"op", "playerProps"}, {"seq", c.seq}, {"nick", c.nick}}, nullptr);
      return;
    }
    if (op == "rpc") return Rpc(c, j);
    if (op == "stream") return Stream(c, j);
  }

  void Hello(Conn& c, const json& j) {
    // userId outlives the session, so this also refuses a hello on a connection whose session has
    // ended.
    if (c.hello || !c.userId.empty()) throw ProtocolError("hello sent twice");
    // All fields are read before anything changes, so a malformed hello leaves no half-made
    // session behind.
    std::string appId = Text(j, "appId", 4096);
    std::string version = Text(j, "gameVersion", kMaxIdBytes);
    std::string nick = j.contains("nick") ? Text(j, "nick", kMaxNickBytes) : std::string();
    // A null userId counts as absent. contains has to come first, because operator[] on a const
    // object must not be given a missing key.
    std::string offered = j.contains("userId") && !j["userId"].is_null() ? Text(j, "userId", kMaxIdBytes) : "";
    bool stats = OptionalBool(j, "lobbyStats", false);
    bool allowed = IsValidAppId(appId);
    // An empty appIds list lets in every well-formed app id.
    if (allowed && !config.appIds.empty())
      allowed = std::find(config.appIds.begin(), config.appIds.end(), appId) != config.appIds.end();
    if (!allowed) return Kick(c, "InvalidAuthentication", "app id refused");
    if (users.size() >= config.maxClients) return Kick(c, "MaxCcuReached", "client limit reached");

    // An offered id still held by a live connection is not taken over: ids stay unique.
    std::string id = offered;
    // An empty offer fails the format check and so gets a generated id too.
    if (!IsValidUserId(id) || users.count(id)) {
      do {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rng()));
        // Keeps the first 10 of 16 hex digits, that is the top 40 bits: 0123456789abcdef gives
        // 0123456789. The loop draws again until no live session has the id.
        id.assign(hex, 10);
      } while (users.count(id));
    }
    c.hello = true;
    c.userId = id;
    c.nick = nick;
    c.lobbyStats = stats;
    users[id] = &c;
    // A valid app id cannot contain a newline, so the first one in the key ends it and two
    // different pairs cannot share a partition.
    Partition& p = partitions[appId + '\n' + version];
    p.appId = appId;
    p.version = version;
    p.clients++;
    c.part = &p;
    LogInfo("realtime: " + Who(c) + " hello app " + appId + " version " + version);
    // welcome precedes the statistics, so the client knows its id before any other message of the
    // session.
    Send(&c, json{{"op", "welcome"}, {"userId", id}});
    if (stats) SendLobbyStats(c);
  }

  void JoinLobby(Conn& c) {
    if (c.room) return;  // the client refuses this itself
    c.inLobby = true;
    // Joining twice adds nothing to the set but sends the full list again. Later changes arrive as
    // single entries from BroadcastLobby.
    c.part->lobby.insert(&c);
    Send(&c, json{{"op", "joinedLobby"}, {"rooms", FullList(*c.part)}, {"countOfRooms", c.part->rooms.size()}});
  }

  void LeaveLobby(Conn& c) {
    if (c.inLobby) {
      c.part->lobby.erase(&c);
      c.inLobby = false;
    }
    Send(&c, json{{"op", "leftLobby"}});
  }

  // Serves three operations: create alone, join alone, or join with creation as the fallback.
  // Failures are answered and leave the connection open, whereas malformed fields throw and close
  // it.
  void CreateOrJoin(Conn& c, const json& j, bool mayCreate, bool mayJoin) {
    std::string name = Text(j, "name", kMaxNameBytes);
    int maxPlayers = 0;
    bool isOpen = true, isVisible = true;
    // A plain join does not look at the creation options, so even badly typed ones in it are
    // ignored.
    if (mayCreate) {
      maxPlayers = static_cast<int>(j.contains("maxPlayers") ? Integer(j, "maxPlayers", 0, 255) : 0);
      isOpen = OptionalBool(j, "isOpen", true);
      isVisible = OptionalBool(j, "isVisible", true);
    }
    const char* failOp = mayJoin && !mayCreate ? "joinFailed" : "createFailed";
    // failOp is captured by reference, so the assignments further down change what this sends:
    // joinOrCreate starts with createFailed and switches to joinFailed once an existing room turns
    // the player away.
    auto fail = [&](int code, const char* msg) { Send(&c, json{{"op", failOp}, {"code", code}, {"msg", msg}}); };
    // The new nick stays even if the request fails below.
    if (j.contains("nick")) c.nick = Text(j, "nick", kMaxNickBytes);
    if (c.room) return fail(kCodeNotAllowed, "Already in a game");
    if (name.empty()) return fail(kCodeNotAllowed, "Invalid game name");
    auto& rooms = c.part->rooms;
    // References into rooms stay valid when other rooms come and go, which is why a Conn can keep
    // a pointer to its room.
    auto it = rooms.find(name);
    if (it == rooms.end()) {
      if (!mayCreate) return fail(kCodeGameMissing, "Game does not exist");
      Room& r = rooms[name];
      r.name = name;
      r.maxPlayers = maxPlayers;
      r.open = isOpen;
      r.visible = isVisible;
      return Enter(c, r, true);
    }
    if (!mayJoin) return fail(kCodeNameTaken, "A game with the specified id already exist.");
    Room& r = it->second;
    // With maxPlayers 4, the fourth player enters while the size is 3 and the fifth is refused at
    // 4.
    if (r.maxPlayers > 0 && static_cast<int>(r.players.size()) >= r.maxPlayers) {
      failOp = "joinFailed";
      return fail(kCodeGameFull, "Game full");
    }
    if (!r.open) {
      failOp = "joinFailed";
      return fail(kCodeGameClosed, "Game closed");
    }
    Enter(c, r, false);
  }

  // Works in two passes: the first checks the whole message, the second applies it. A bad field
  // therefore throws before the room is touched, and the room never holds half an update.
  void SetRoomProps(Conn& c, const json& j) {
    json echo{{"op", "roomProps"}};
    std::vector<std::pair<std::string, json>> props;
    if (auto it = j.find("props"); it != j.end()) {
      if (!it->is_object()) throw ProtocolError("field 'props' is not an object");
      for (const auto& [key, val] : it->items()) {
        if (key.size() > kMaxPropKeyBytes) throw ProtocolError("a property name is too long");
        CheckTyped(val, false);
        props.emplace_back(key, val);
      }
    }
    std::optional<std::vector<std::string>> listed;
    if (auto it = j.find("listed"); it != j.end()) {
      if (!it->is_array()) throw ProtocolError("field 'listed' is not a list");
      listed.emplace();
      for (const auto& k : *it) {
        if (!k.is_string() || k.get_ref<const std::string&>().size() > kMaxPropKeyBytes)
          throw ProtocolError("field 'listed' holds a bad name");
        listed->push_back(k.get<std::string>());
      }
    }
    std::optional<bool> isOpen, isVisible;
    if (j.contains("isOpen")) isOpen = OptionalBool(j, "isOpen", true);
    if (j.contains("isVisible")) isVisible = OptionalBool(j, "isVisible", true);
    if (!c.room) return;  // a late set after leaving; nothing to apply

    Room& r = *c.room;
    // Kept from before the change, so that RoomChanged can tell a room that was just hidden from
    // one that was hidden all along.
    bool wasVisible = r.visible;
    bool lobbyChange = false;
    auto isListed = [&](const std::string& key) {
      return std::find(r.listed.begin(), r.listed.end(), key) != r.listed.end();
    };
    if (!props.empty()) {
      json changed = json::object();
      for (auto& [key, val] : props) {
        // A value of kind n deletes the property. It is still echoed, so that clients delete it
        // too.
        if (val.contains("n")) r.props.erase(key);
        else r.props[key] = val;
        changed[key] = val;
      }
      echo["props"] = std::move(changed);
    }
    if (listed) {
      lobbyChange = lobbyChange || r.listed != *listed;
      r.listed = *listed;
      echo["listed"] = r.listed;
    }
    // Runs after the new list is in place, so it asks whether the lobby shows the property now.
    // Names just added or removed were already caught by comparing the lists.
    for (auto& [key, val] : props) lobbyChange = lobbyChange || isListed(key);
    if (isOpen) {
      lobbyChange = lobbyChange || r.open != *isOpen;
      r.open = *isOpen;
      echo["isOpen"] = r.open;
    }
    if (isVisible) {
      lobbyChange = lobbyChange || r.visible != *isVisible;
      r.visible = *isVisible;
      echo["isVisible"] = r.visible;
    }
    // The sender is included: the echo tells it that the change was applied, in the same order as
    // everyone else sees it.
    BroadcastRoom(r, echo, nullptr);
    // Changes to unlisted properties do not reach the lobby. Hiding a visible room does: visible
    // is now false and wasVisible true, so a removal notice goes out.
    if (lobbyChange) RoomChanged(*c.part, r, wasVisible);
  }

  // The full-parse route for calls that ScanRpc did not take. Every field is checked here, then
  // method and arguments are turned back into JSON text for Relay.
  void Rpc(Conn& c, const json& j) {
    int64_t view = Integer(j, "view", INT32_MIN, INT32_MAX);
    std::string method = Text(j, "method", kMaxMethodBytes);
    std::string target = Text(j, "target", 16);
    const json& args = TypedArray(j, "args");
    bool ranLocally = OptionalBool(j, "local", false);
    if (method.empty()) throw ProtocolError("empty method name");
    if (target != "All" && target != "Others" && target != "MasterClient")
      throw ProtocolError("unknown target '" + target + "'");
    Relay(c, view, json(method).dump(), target, args.dump(), ranLocally);
  }

  // Written out directly: the hottest line of the server. `quotedMethod` and `args` are JSON text.
  void Relay(Conn& c, int64_t view, std::string_view quotedMethod, std::string_view target, std::string_view args,
             bool ranLocally) {
    if (!c.room) return;  // sent after a leave crossed it; nobody to deliver to
    Room& r = *c.room;
    std::string text;
    // The fixed text takes 47 bytes, leaving 17 for the two numbers. A view of -2147483648 uses 11
    // and leaves room for a six-digit seq; longer ones just make the string grow.
    text.reserve(args.size() + quotedMethod.size() + 64);
    // Keys are written in sorted order, as dump would do. Player 2 calling Fire on view 7 gives
    // {"args":[],"from":2,"method":"Fire","op":"rpc","view":7}.
    text.append(R"({"args":)").append(args).append(R"(,"from":)").append(std::to_string(c.seq));
    text.append(R"(,"method":)").append(quotedMethod);
    text.append(R"(,"op":"rpc","view":)").append(std::to_string(view)).append("}\n");
    Line line = std::make_shared<const std::string>(std::move(text));
    if (target == "MasterClient") {
      Conn* master = r.players.count(r.masterSeq) ? r.players[r.masterSeq] : nullptr;
      // A master calling itself gets its own message back unless it says it already ran the call
      // locally; otherwise the call would run twice.
      if (master && !(master == &c && ranLocally)) Send(master, line);
      return;
    }
    // Sending never closes a session on the spot (the core's close is posted), so the players stay put.
    for (const auto& [seq, m] : r.players)
      if (m != &c) Send(m, line);
  }

  void Stream(Conn& c, const json& j) {
    int64_t view = Integer(j, "view", INT32_MIN, INT32_MAX);
    const json& values = TypedArray(j, "values");
    // The fields are checked first, so a malformed stream closes the connection even outside a
    // room, while a well-formed one is dropped quietly.
    if (!c.room) return;
    BroadcastRoom(*c.room, json{{"op", "stream"}, {"from", c.seq}, {"view", view}, {"values", values}}, &c);
  }

  // ---- periodic work ------------------------------------------------------------------------

  void Tick() {
    // Re-armed after the work of each round, so rounds cannot overlap and the real period is the
    // tick plus that work.
    tickTimer.expires_after(config.tick);
    auto self = shared_from_this();
    tickTimer.async_wait([self](const boost::system::error_code& ec) {
      if (ec || self->stopped) return;
      auto now = Clock::now();
      std::vector<ConnPtr> all;
      // A copy, because Close can erase from conns while the loop runs.
      for (auto& [id, c] : self->conns) all.push_back(c);
      for (auto& c : all) {
        // These are already bounded by closeTimer; timing them out here would add nothing.
        if (c->closing) continue;
        if (now - c->line->lastReceived() > self->config.clientTimeout) {
          self->Close(c, "timeout: no data for " + std::to_string(self->config.clientTimeout.count()) + " ms", false);
          continue;
        }
        // Clients inside a room get no statistics; Dispatch sends them at once on leaving.
        if (c->hello && c->lobbyStats && !c->room && now - c->lastStats >= self->config.lobbyStatsInterval)
          self->SendLobbyStats(*c);
      }
      self->Tick();
    });
  }

  // ---- admin --------------------------------------------------------------------------------

  json Dump() const {
    json parts = json::array();
    for (const auto& [key, p] : partitions) {
      json lobby = json::array();
      for (Conn* m : p.lobby) lobby.push_back(m->userId);
      json rooms = json::array();
      for (const auto& [name, r] : p.rooms) {
        json players = json::array();
        for (const auto& [seq, m] : r.players) players.push_back(PlayerJson(*m));
        rooms.push_back(json{{"name", r.name},           {"maxPlayers", r.maxPlayers}, {"isOpen", r.open},
                             {"isVisible", r.visible},   {"props", r.props},           {"listed", r.listed},
                             {"masterSeq", r.masterSeq}, {"nextSeq", r.nextSeq},       {"players", std::move(players)}});
      }
      parts.push_back(json{{"appId", p.appId}, {"gameVersion", p.version}, {"clients", p.clients},
                           {"lobby", std::move(lobby)}, {"rooms", std::move(rooms)}});
    }
    return json{{"connections", conns.size()}, {"latencyMs", latency.count()}, {"partitions", std::move(parts)}};
  }

  // Reads up to three blank-separated words and ignores the rest. Failures come back as text
  // starting with error, not as exceptions.
  std::string AdminCommand(const std::string& lineText) {
    std::istringstream in(lineText);
    std::string cmd, arg, arg2;
    in >> cmd >> arg >> arg2;
    if (cmd == "dump") return Dump().dump();
    if (cmd == "kick" && !arg.empty()) {
      auto it = users.find(arg);
      if (it == users.end()) return "error: no such user";
      Kick(*it->second, arg2.empty() ? "DisconnectByServerLogic" : arg2, "kicked by admin");
      return "ok";
    }
    if (cmd == "drop" && !arg.empty()) return DropUser(arg) ? "ok" : "error: no such user";
    if (cmd == "latency" && !arg.empty()) {
      try {
        long ms = std::stol(arg);
        // Up to one minute. The value applies to lines sent from now on; those already held keep
        // their due time.
        if (ms < 0 || ms > 60000) return "error: latency out of range";
        latency = std::chrono::milliseconds(ms);
        return "ok";
      } catch (const std::exception&) {
        return "error: latency is not a number";
      }
    }
    if (cmd == "shutdown") {
      DoShutdown();
      return "ok";
    }
    return "error: commands are kick <userId> [cause], drop <userId>, latency <ms>, dump, shutdown";
  }

  // Makes a client look dead without closing it. The session stays in users and its room, so the
  // other players see it as present until Tick finds that nothing has been received for
  // clientTimeout.
  bool DropUser(const std::string& userId) {
    auto it = users.find(userId);
    if (it == users.end()) return false;
    Conn& c = *it->second;
    c.silent = true;
    c.held.clear();
    c.line->goSilent();
    LogInfo("realtime: " + Who(c) + " silenced by admin");
    return true;
  }

  void DoShutdown() {
    if (stopped) return;
    LogInfo("realtime: shutting down");
    // Owned copies, since closing a silent connection skips the flush and erases it from conns at
    // once.
    std::vector<ConnPtr> all;
    for (auto& [id, c] : conns) all.push_back(c);
    // Everyone hears the shutdown first; the room leaves that follow are not sent.
    Line notice = MakeLine(json{{"op", "kicked"}, {"cause", "DisconnectByServerReasons"}});
    for (auto& c : all)
      if (c->hello) Send(c.get(), notice);
    // Sets stopped, which is what keeps the room leaves below from being sent. Moving this above
    // the notice would silence the notice as well.
    CloseAcceptors();
    for (auto& c : all) Close(c, "server shutdown", true);
    AfterFlush(std::make_shared<boost::asio::steady_timer>(io), Clock::now() + std::chrono::seconds(2));
  }

  // Calls onShutdown once the notices are out (every connection closed) or the time is up.
  void AfterFlush(std::shared_ptr<boost::asio::steady_timer> timer, Clock::time_point deadline) {
    // Each finished flush removes its connection from conns, so an empty map means that all of
    // them are done.
    if (conns.empty() || Clock::now() >= deadline) {
      if (onShutdown) onShutdown();
      return;
    }
    timer->expires_after(std::chrono::milliseconds(10));
    auto self = shared_from_this();
    // The handler holds the timer, which has no other owner between polls.
    timer->async_wait([self, timer, deadline](const boost::system::error_code& ec) {
      if (!ec) self->AfterFlush(timer, deadline);
    });
  }

  void CloseAcceptors() {
    stopped = true;
    boost::system::error_code ec;
    // Closing cancels the pending accept, whose handler then returns without starting another. The
    // error code keeps close from throwing when the acceptor is already closed.
    acceptor.close(ec);
    tickTimer.cancel();
  }

  void DoStop(bool notify) {
    CloseAcceptors();
    std::vector<ConnPtr> all;
    for (auto& [id, c] : conns) all.push_back(c);
    // With notice: a client with nothing queued gets the shutdown line written at once (it fits
    // the socket buffer); the others just see the socket close.
    std::string notice = *MakeLine(json{{"op", "kicked"}, {"cause", "DisconnectByServerReasons"}});
    // FinalClose erases from conns, hence the copy made above. With stopped set, the room leaves
    // it triggers send nothing.
    for (auto& c : all) {
      if (notify && c->open && c->hello && !c->silent) c->line->tryWriteNow(notice);
      FinalClose(c);
    }
    // Has to come after the closes, because each Conn points into its partition and room until it
    // has left them.
    partitions.clear();
    users.clear();
  }
};

// Impl keeps references to the loop and its io_context, so the loop must be built first and
// destroyed last.
RealtimeServer::RealtimeServer(RealtimeConfig config)
    : loop_(std::make_unique<LoopThread>()), impl_(std::make_shared<Impl>(*loop_, std::move(config))) {}

RealtimeServer::~RealtimeServer() {
  Stop();
  // Handlers still queued hold the Impl; they go with the loop.
  impl_.reset();
  loop_.reset();
}

void RealtimeServer::Start() {
  auto& impl = *impl_;
  const auto fail = [&](const std::string& why) { throw std::runtime_error("realtime: " + why); };
  boost::system::error_code ec;
  auto addr = boost::asio::ip::make_address(impl.config.address, ec);
  if (ec) fail("bad address '" + impl.config.address + "'");
  tcp::endpoint ep(addr, impl.config.port);
  impl.acceptor.open(ep.protocol(), ec);
  // Each step runs only if the earlier ones succeeded, so ec still holds the first failure when it
  // is reported.
  if (!ec) impl.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl.acceptor.bind(ep, ec);
  if (!ec) impl.acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    impl.acceptor.close(ignored);
    fail("cannot listen on " + impl.config.address + ":" + std::to_string(impl.config.port) + ": " + ec.message());
  }
  // Read back from the socket, since with a configured port of 0 the system picks the number.
  port_ = impl.acceptor.local_endpoint().port();
  impl.onShutdown = [this] {
    if (onShutdown) onShutdown();
  };
  // The first accept and tick are queued before the loop thread starts, so nothing can run at the
  // same time as this setup.
  impl.Accept();
  impl.Tick();
  loop_->start();
  LogInfo("realtime: listening on " + impl.config.address + ":" + std::to_string(port_));
}

double RealtimeServer::loopCpuSeconds() const { return loop_->cpuSeconds(); }

void RealtimeServer::Post(std::function<void()> fn) { boost::asio::post(loop_->io(), std::move(fn)); }

// True means the user was found and the kick begun; the notice may still be on its way out when
// this returns.
bool RealtimeServer::Kick(const std::string& userId, const std::string& cause) {
  return impl_->OnLoop([&] {
    auto it = impl_->users.find(userId);
    if (it == impl_->users.end()) return false;
    impl_->Kick(*it->second, cause, "kicked by admin");
    return true;
  });
}

bool RealtimeServer::Drop(const std::string& userId) {
  return impl_->OnLoop([&] { return impl_->DropUser(userId); });
}

void RealtimeServer::SetLatency(std::chrono::milliseconds latency) {
  impl_->OnLoop([&] { impl_->latency = latency; });
}

std::string RealtimeServer::Admin(const std::string& line) {
  return impl_->OnLoop([&] { return impl_->AdminCommand(line); });
}

std::string RealtimeServer::DumpJson() {
  return impl_->OnLoop([&] { return impl_->Dump().dump(); });
}

size_t RealtimeServer::ConnectionCount() {
  return impl_->OnLoop([&] { return impl_->conns.size(); });
}

// Returns once the notices are queued. The end is reported later through onShutdown, and the loop
// keeps running until Stop.
void RealtimeServer::Shutdown() {
  impl_->OnLoop([&] { impl_->DoShutdown(); });
}

void RealtimeServer::Stop(bool notifyClients) {
  if (!impl_) return;
  impl_->OnLoop([&] {
    // Cleared on the loop, so an AfterFlush poll still pending from Shutdown cannot call back into
    // a server that is stopping.
    impl_->onShutdown = nullptr;
    impl_->DoStop(notifyClients);
  });
  // Comes last, since the work above needs the running loop. On a second call the loop is down and
  // OnLoop does that work on the caller's thread, finding no connections left.
  loop_->stop();
}

}  // namespace services
