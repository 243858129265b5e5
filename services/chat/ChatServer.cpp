#include "services/chat/ChatServer.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "services/net/LineService.h"
#include "net/chat/TextRules.h"

using nlohmann::json;

namespace services {

namespace {
using Clock = std::chrono::steady_clock;

struct Held {
  std::string sender;
  std::string msg;
};

// Lives only as long as it has subscribers: onSub creates it and leaveChannel erases it with the
// last one, taking the holding flag and the held messages along.
struct Channel {
  std::vector<struct ChatConn*> subscribers;  // subscribe order
  bool holding = false;
  std::vector<Held> held;
};

struct ChatConn {
  std::shared_ptr<LineConnection> line;
  bool authed = false;
  std::string userId, appVersion;
  int64_t statusCode = 0;
  std::string statusMsg;
  std::vector<std::string> channels;  // subscribe order
  double tokens = 0;
  Clock::time_point lastRefill = Clock::now();
  std::chrono::system_clock::time_point connectedAt = std::chrono::system_clock::now();
  uint64_t id = 0;
};

// No indent keeps the output on one line, as the protocol needs. Invalid UTF-8 is replaced instead
// of making dump throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

struct ChatServer::Impl {
  ChatServerOptions opt;
  LineServiceRunner runner;
  std::unordered_map<uint64_t, std::unique_ptr<ChatConn>> conns;
  std::unordered_map<std::string, ChatConn*> sessions;  // userId -> live session
  std::map<std::string, Channel> channels;
  uint64_t nextId = 1;
  Clock::time_point refuseUntil{};
  bool stopping = false;

  void log(const std::string& s) {
    if (opt.log) opt.log(s);
    else std::cerr << s << "\n";
  }

  // The connection is put into conns before start, so the callbacks find it there. The close
  // callback carries the id, not the pointer, because onClosed looks the connection up and returns
  // if it is already gone.
  void adopt(std::shared_ptr<LineConnection> line) {
    auto c = std::make_unique<ChatConn>();
    c->id = nextId++;
    c->tokens = opt.publishBurst;
    c->line = std::move(line);
    ChatConn* raw = c.get();
    conns[raw->id] = std::move(c);
    uint64_t id = raw->id;
    raw->line->start([this, raw](std::string_view l) { onLine(*raw, l); },
                     [this, id](const std::string& reason) { onClosed(id, reason); });
  }

  void checkIdle() {
    auto now = Clock::now();
    // Gathered first and closed afterwards: onClosed erases from conns, which would upset the loop
    // if a close were reported at once. Connections silenced by the drop command are left out.
    std::vector<ChatConn*> idle;
    for (auto& [id, c] : conns)
      if (c->line->isOpen() && !c->line->silent() && now - c->line->lastReceived() > opt.idleTimeout)
        idle.push_back(c.get());
    for (auto* c : idle) closeConn(*c, "keep-alive timeout");
  }

  std::string who(const ChatConn& c) const { return c.authed ? c.userId : c.line->peer(); }

  // The reason is logged when the close is reported (onClosed), whoever started it.
  void closeConn(ChatConn& c, const std::string& reason) { c.line->close(reason); }

  void protocolError(ChatConn& c, const std::string& reason) { closeConn(c, reason); }

  // Called once per connection when its socket is gone, whatever the reason.
  void onClosed(uint64_t id, const std::string& reason) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    ChatConn& c = *it->second;
    if (reason != "closed by peer" && reason != "bye" && reason != "shutdown") log("chat: closing " + who(c) + ": " + reason);
    // Must come before the free, as the channels hold plain pointers to this connection.
    leaveAll(c);
    auto s = sessions.find(c.userId);
    // The user id may by now belong to a newer connection, so the entry goes only if it still
    // points to this one.
    if (c.authed && s != sessions.end() && s->second == &c) sessions.erase(s);
    // Defer the free: we may be inside this connection's own handler.
    auto owned = std::move(it->second);
    conns.erase(it);
    boost::asio::post(runner.io(), [o = std::shared_ptr<ChatConn>(std::move(owned))] {});
  }

  void send(ChatConn& c, const json& j) { c.line->send(Dump(j)); }

  void leaveAll(ChatConn& c) {
    // A copy, because leaveChannel erases from c.channels during the loop.
    auto chans = c.channels;
    for (auto& name : chans) leaveChannel(c, name);
    c.channels.clear();
  }

  // Takes c off the list before telling the rest, so the leaver gets no userUnsub. name must not
  // refer into c.channels, whose entry is erased here while name is still needed.
  void leaveChannel(ChatConn& c, const std::string& name) {
    auto it = channels.find(name);
    std::erase(c.channels, name);
    if (it == channels.end()) return;
    std::erase(it->second.subscribers, &c);
    for (auto* o : it->second.subscribers) send(*o, {{"t", "userUnsub"}, {"channel", name}, {"user", c.userId}});
    if (it->second.subscribers.empty()) channels.erase(it);
  }

  void onLine(ChatConn& c, std::string_view text) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return protocolError(c, "malformed line");
    auto t = j.find("t");
    if (t == j.end() || !t->is_string()) return protocolError(c, "missing type");
    const std::string type = t->get<std::string>();
    if (!c.authed) {
      if (type != "hello") return protocolError(c, "expected hello, got " + type.substr(0, 32));
      return onHello(c, j);
    }
    if (type == "sub") return onSub(c, j);
    if (type == "unsub") return onUnsub(c, j);
    if (type == "pub") return onPub(c, j);
    if (type == "status") return onStatus(c, j);
    if (type == "ping") return send(c, {{"t", "pong"}});
    if (type == "bye") {
      // Others learn of the departure now, not when the socket closes; the later leaveAll in
      // onClosed then finds nothing left.
      leaveAll(c);
      return c.line->closeAfterFlush("bye");
    }
    if (type == "hello") return protocolError(c, "second hello");
    protocolError(c, "unknown type " + type.substr(0, 32));
  }

  static bool str(const json& j, const char* k, std::string& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  }
  static bool strList(const json& j, const char* k, std::vector<std::string>& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_array()) return false;
    for (auto& v : *it) {
      if (!v.is_string()) return false;
      out.push_back(v.get<std::string>());
    }
    return true;
  }

  void deny(ChatConn& c, const std::string& reason) {
    send(c, {{"t", "denied"}, {"reason", reason}});
    c.line->closeAfterFlush("denied " + reason);
  }

  void onHello(ChatConn& c, const json& j) {
    std::string appId, version, userId;
    if (!str(j, "appId", appId) || !str(j, "appVersion", version) || !str(j, "userId", userId))
      return protocolError(c, "bad hello fields");
    if (Clock::now() < refuseUntil) return deny(c, "Refused");
    if (appId != opt.appId) return deny(c, "InvalidAuthentication");
    if (!chatnet::IsValidUserId(userId)) return deny(c, "InvalidUserId");
    // The newer login wins. The old connection leaves its channels first, so its userUnsub notices
    // go out before the new session can subscribe.
    auto old = sessions.find(userId);
    if (old != sessions.end()) {
      ChatConn& o = *old->second;
      send(o, {{"t", "kicked"}, {"reason", "Replaced"}});
      leaveAll(o);
      sessions.erase(old);
      o.authed = false;  // its close must not touch the new session
      o.line->closeAfterFlush("replaced by a newer session");
    }
    c.authed = true;
    c.userId = userId;
    c.appVersion = version;
    sessions[userId] = &c;
    send(c, {{"t", "welcome"}, {"userId", userId}});
  }

  void onSub(ChatConn& c, const json& j) {
    std::vector<std::string> names;
    if (!strList(j, "channels", names)) return protocolError(c, "bad sub fields");
    json results = json::array();
    std::vector<std::string> fresh;
    for (auto& n : names) {
      // Names accepted earlier in the same request already count, towards both the limit and the
      // duplicate test. With one slot left, the new valid names a, b, a give true, false, true,
      // and a is joined once.
      bool have = std::find(c.channels.begin(), c.channels.end(), n) != c.channels.end();
      bool ok = chatnet::IsValidChannelName(n) && (have || c.channels.size() < chatnet::kMaxChannelsPerSession);
      results.push_back(ok);
      if (ok && !have) {
        c.channels.push_back(n);
        fresh.push_back(n);
      }
    }
    // Answered before joining, so the client sees the subbed line ahead of traffic from the new
    // channels.
    send(c, {{"t", "subbed"}, {"channels", names}, {"results", results}});
    for (auto& n : fresh) {
      auto& ch = channels[n];
      for (auto* o : ch.subscribers) send(*o, {{"t", "userSub"}, {"channel", n}, {"user", c.userId}});
      ch.subscribers.push_back(&c);
    }
  }

  void onUnsub(ChatConn& c, const json& j) {
    std::vector<std::string> names;
    if (!strList(j, "channels", names)) return protocolError(c, "bad unsub fields");
    // The membership test matters: leaveChannel would announce a userUnsub even for a user who
    // never joined. Names skipped here are still listed in the reply.
    for (auto& n : names)
      if (std::find(c.channels.begin(), c.channels.end(), n) != c.channels.end()) leaveChannel(c, n);
    send(c, {{"t", "unsubbed"}, {"channels", names}});
  }

  // Token bucket refilled from the time since the last call. With the default rate of 10 and burst
  // of 20, an empty bucket holds 2.5 tokens after 0.25 s: two publishes pass, 0.5 remains and a
  // third at once is refused. A long pause fills it to 20 at most, and a refusal keeps the
  // fraction.
  bool takeToken(ChatConn& c) {
    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - c.lastRefill).count();
    c.lastRefill = now;
    c.tokens = std::min(opt.publishBurst, c.tokens + dt * opt.publishRate);
    if (c.tokens < 1.0) return false;
    c.tokens -= 1.0;
    return true;
  }

  // Serialises once and shares the string among the subscribers, the publisher included. The line
  // end is added here, unlike in send. senders and msgs run in parallel: entry i of one belongs to
  // entry i of the other.
  void fanOut(Channel& ch, const std::string& name, const json& senders, const json& msgs) {
    auto line = std::make_shared<const std::string>(
        Dump({{"t", "msgs"}, {"channel", name}, {"senders", senders}, {"msgs", msgs}}) + "\n");
    for (auto* o : ch.subscribers) o->line->send(line);
  }

  void onPub(ChatConn& c, const json& j) {
    std::string name, msg;
    if (!str(j, "channel", name) || !str(j, "msg", msg)) return protocolError(c, "bad pub fields");
    if (!chatnet::IsValidMessage(msg)) return send(c, {{"t", "error"}, {"code", "MessageTooLong"}, {"channel", name}});
    auto it = channels.find(name);
    if (it == channels.end() || std::find(c.channels.begin(), c.channels.end(), name) == c.channels.end())
      return send(c, {{"t", "error"}, {"code", "NotSubscribed"}, {"channel", name}});
    // Taken last, so a publish refused for length or subscription costs no token. These refusals
    // leave the connection open, unlike bad fields.
    if (!takeToken(c)) return send(c, {{"t", "error"}, {"code", "RateLimited"}, {"channel", name}});
    publish(it->second, name, c.userId, msg);
  }

  void publish(Channel& ch, const std::string& name, const std::string& sender, const std::string& msg) {
    if (ch.holding) {
      ch.held.push_back({sender, msg});
      return;
    }
    fanOut(ch, name, json::array({sender}), json::array({msg}));
  }

  void onStatus(ChatConn& c, const json& j) {
    auto code = j.find("code");
    std::string msg;
    if (code == j.end() || !code->is_number_integer() || !str(j, "msg", msg)) return protocolError(c, "bad status fields");
    c.statusCode = code->get<int64_t>();
    c.statusMsg = msg;
  }

  json dump() const {
    json s = json::array();
    for (auto& [uid, c] : sessions) {
      auto t = std::chrono::duration_cast<std::chrono::seconds>(c->connectedAt.time_since_epoch()).count();
      s.push_back({{"userId", uid}, {"appVersion", c->appVersion}, {"connectedAt", t},
                   {"status", {{"code", c->statusCode}, {"msg", c->statusMsg}}}, {"channels", c->channels}});
    }
    json ch = json::array();
    for (auto& [name, c] : channels) {
      json subs = json::array();
      for (auto* o : c.subscribers) subs.push_back(o->userId);
      ch.push_back({{"name", name}, {"subscribers", subs}, {"held", c.held.size()}, {"holding", c.holding}});
    }
    return {{"ok", true}, {"sessions", s}, {"channels", ch}};
  }

  json command(const std::vector<std::string>& w) {
    auto err = [](const std::string& e) { return json{{"ok", false}, {"error", e}}; };
    if (w.empty()) return err("empty command");
    const std::string& cmd = w[0];
    auto session = [&](const std::string& uid) -> ChatConn* {
      auto it = sessions.find(uid);
      return it == sessions.end() ? nullptr : it->second;
    };
    if (cmd == "dump") return dump();
    if (cmd == "kill" || cmd == "drop" || cmd == "kick") {
      if (w.size() < 2) return err("usage: chat " + cmd + " <userId>");
      ChatConn* c = session(w[1]);
      if (!c) return err("no session " + w[1]);
      // kill closes without a farewell, drop leaves the connection in place but silent, and kick
      // sends a notice, leaves the channels and closes after the flush.
      if (cmd == "kill") closeConn(*c, "killed by admin");
      else if (cmd == "drop") c->line->goSilent();
      else {
        send(*c, {{"t", "kicked"}, {"reason", w.size() > 2 ? w[2] : "Kick"}});
        leaveAll(*c);
        c->line->closeAfterFlush("kicked");
      }
      return {{"ok", true}};
    }
    if (cmd == "refuse") {
      if (w.size() < 2) return err("usage: chat refuse <seconds>");
      // 1.5 becomes 1500 ms. Text that is no number reads as 0, which ends a running refusal just
      // as 0 does; existing sessions are not touched.
      double secs = std::atof(w[1].c_str());
      refuseUntil = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(secs * 1000));
      return {{"ok", true}};
    }
    if (cmd == "hold" || cmd == "release") {
      if (w.size() < 2) return err("usage: chat " + cmd + " <channel>");
      auto it = channels.find(w[1]);
      if (it == channels.end()) return err("no channel " + w[1]);
      Channel& ch = it->second;
      if (cmd == "hold") {
        ch.holding = true;
        return {{"ok", true}};
      }
      ch.holding = false;
      // Back to back, in as few lines as fit the line limit.
      size_t i = 0, released = ch.held.size();
      while (i < ch.held.size()) {
        json senders = json::array(), msgs = json::array();
        // Estimates the line's length generously: a byte may grow to six as a JSON escape, and 8
        // covers the quotes and commas of a pair. For channel lobby it starts at 105, and sender
        // ann with a 10 byte message adds 60 + 18 + 8 = 86, making 191.
        size_t bytes = 100 + w[1].size();
        // The empty test lets one pair through whatever its size, so i advances on each pass of
        // the outer loop.
        while (i < ch.held.size() && (senders.empty() || bytes + ch.held[i].msg.size() * 6 + ch.held[i].sender.size() * 6 + 8 < chatnet::kMaxLineBytes)) {
          bytes += ch.held[i].msg.size() * 6 + ch.held[i].sender.size() * 6 + 8;
          senders.push_back(ch.held[i].sender);
          msgs.push_back(ch.held[i].msg);
          ++i;
        }
        fanOut(ch, w[1], senders, msgs);
      }
      ch.held.clear();
      return {{"ok", true}, {"released", released}};
    }
    if (cmd == "inject") {
      if (w.size() < 4) return err("usage: chat inject <channel> <senderId> <text>");
      auto it = channels.find(w[1]);
      if (it == channels.end()) return err("no channel " + w[1]);
      std::string text = w[3];
      for (size_t k = 4; k < w.size(); ++k) text += " " + w[k];
      // Goes straight to publish, past the subscription, length and rate checks, but is still
      // queued while the channel is holding.
      publish(it->second, w[1], w[2], text);
      return {{"ok", true}};
    }
    if (cmd == "status") {
      if (w.size() < 4) return err("usage: chat status <toUserId> <ofUserId> <code> [message]");
      ChatConn* c = session(w[1]);
      if (!c) return err("no session " + w[1]);
      std::string msg;
      for (size_t k = 4; k < w.size(); ++k) msg += (k > 4 ? " " : "") + w[k];
      send(*c, {{"t", "statusUpd"}, {"user", w[2]}, {"code", std::atoi(w[3].c_str())}, {"gotMsg", w.size() > 4}, {"msg", msg}});
      return {{"ok", true}};
    }
    return err("unknown command " + cmd);
  }

  void shutdown() {
    stopping = true;
    CloseAllForShutdown(conns, [this](ChatConn& c) { send(c, {{"t", "kicked"}, {"reason", "Shutdown"}}); });
  }
};

ChatServer::ChatServer(ChatServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->opt = std::move(options); }

ChatServer::~ChatServer() { Stop(); }

void ChatServer::Start() {
  auto& d = *impl_;
  d.runner.start(
      LineConfigFrom("chat", d.opt, chatnet::kMaxLineBytes), [&d](std::shared_ptr<LineConnection> l) { d.adopt(std::move(l)); }, [&d] { d.checkIdle(); },
      [&d](const std::vector<std::string>& words) { return Dump(d.command(words)); });
}

void ChatServer::Stop() {
  auto& d = *impl_;
  if (!d.runner.running()) return;
  d.runner.stop([&d] { d.shutdown(); }, [&d] {
    for (auto& [id, c] : d.conns)
      if (c->line->isOpen() || c->line->queuedBytes() > 0) return true;
    return false;
  });
  d.conns.clear();
  d.sessions.clear();
  d.channels.clear();
}

uint16_t ChatServer::port() const { return impl_->runner.port(); }
double ChatServer::loopCpuSeconds() const { return impl_->runner.cpuSeconds(); }
std::string ChatServer::admin(const std::string& command) { return impl_->runner.admin(command); }

}  // namespace services
