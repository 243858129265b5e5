/*
 * Runs one chat session as JSON objects, one per line, over a LineTransport. The request methods
 * check their input, queue a line and return; what comes of it reaches the listener later as
 * Pending entries. service() drives everything: it polls the socket, feeds received lines to
 * handleLine(), applies the time limits, sends pings and finally lets deliver() call the listener.
 * A lost, refused or finished session goes through fail(), which closes the link and queues the
 * closing callbacks. connect() works only before the first session or after one has reached
 * Disconnected.
 */
#include "net/chat/ChatClient.h"


#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "engine/Log.h"
#include "net/chat/TextRules.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace chatnet {

const char* ToString(ChatState s) {
  switch (s) {
    case ChatState::Uninitialized: return "Uninitialized";
    case ChatState::Connecting: return "Connecting";
    case ChatState::Authenticating: return "Authenticating";
    case ChatState::Connected: return "Connected";
    case ChatState::Disconnecting: return "Disconnecting";
    case ChatState::Disconnected: return "Disconnected";
  }
  // Reached only for a value outside the enum. The switch has no default, so a compiler that
  // checks enum switches can point out a state added later.
  return "?";
}

const char* ToString(ChatDisconnectCause c) {
  switch (c) {
    case ChatDisconnectCause::None: return "None";
    case ChatDisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
    case ChatDisconnectCause::Exception: return "Exception";
    case ChatDisconnectCause::ServerTimeout: return "ServerTimeout";
    case ChatDisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
    case ChatDisconnectCause::DisconnectByServerReasons: return "DisconnectByServerReasons";
    case ChatDisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case ChatDisconnectCause::InvalidAuthentication: return "InvalidAuthentication";
    case ChatDisconnectCause::SessionReplaced: return "SessionReplaced";
  }
  return "?";
}

// Built on the first call and shared by reference without a lock. connect() reads host and port
// from it and service() reads the time limits on each call, so a changed limit applies from the
// next service().
ChatSettings& Settings() {
  static ChatSettings s;
  return s;
}

namespace {
std::mutex gLogMutex;
std::function<void(int, std::string_view)> gLogSink;
}  // namespace

// An empty function brings back engine::Log as the output.
void SetLogSink(std::function<void(int, std::string_view)> sink) {
  std::lock_guard lock(gLogMutex);
  gLogSink = std::move(sink);
}

// The sink runs with gLogMutex held and std::mutex is not recursive, so a sink must not call Log()
// or SetLogSink() itself.
void Log(int level, std::string_view text) {
  std::lock_guard lock(gLogMutex);
  if (gLogSink) gLogSink(level, text);
  else engine::Log::Write(level == 0 ? engine::LogLevel::Info : level == 1 ? engine::LogLevel::Warning : engine::LogLevel::Error, text);
}

// One callback waiting for the next service(); `gen` ties it to the attempt that caused it.
struct ChatClient::Pending {
  // Has no default value: whoever creates an entry must set it before the push, as deliver() picks
  // the callback and the fields to read by it.
  enum Kind { State, Connected, Disconnected, Msgs, Subbed, Unsubbed, UserSub, UserUnsub, Status, Debug } kind;
  uint64_t gen = 0;
  ChatState state{};
  std::string channel, user, text;
  // Msgs keeps senders in list and their texts in list2, paired by index. Subbed and Unsubbed keep
  // channel names in list, and Subbed adds one entry in results per channel.
  std::vector<std::string> list, list2;
  std::vector<bool> results;
  int code = 0;
  bool flag = false;
};

ChatClient::ChatClient(ChatListener* listener) : listener_(listener) {}

ChatClient::~ChatClient() { link_.Close(); }

// state_ changes at once but the callback waits, so state() can be ahead of the last
// onChatStateChange() the listener saw.
void ChatClient::setState(ChatState s) {
  state_ = s;
  auto p = std::make_shared<Pending>();
  p->kind = Pending::State;
  p->gen = generation_;
  p->state = s;
  pending_.push_back(std::move(p));
}

// False means refused with nothing changed. True means only that the attempt began; its outcome
// arrives through service().
bool ChatClient::connect(const std::string& appId, const std::string& appVersion, const std::string& userId) {
  if (state_ != ChatState::Uninitialized && state_ != ChatState::Disconnected) return false;
  if (appId.empty() || !IsValidUserId(userId)) return false;
  // Inside a callback deliver() is still walking its batch, and the new number makes it drop the
  // rest, which belongs to the old session. This must come before setState(), so that the
  // Connecting entry carries the new number.
  if (inService_) ++generation_;
  appId_ = appId;
  appVersion_ = appVersion;
  userId_ = userId;
  subscribed_.clear();
  cause_ = ChatDisconnectCause::None;
  link_.Close();
  connectStarted_ = lastSent_ = Clock::now();
  setState(ChatState::Connecting);

  const ChatSettings& cfg = Settings();
  link_.Connect(cfg.host, cfg.port);
  // An immediate failure is only noted here, so the listener still sees Connecting first and
  // Disconnected after it.
  if (!link_.live()) connectFailed_ = true;
  return true;
}

void ChatClient::queueLine(std::string line) {
  link_.Send(line);
  lastSent_ = Clock::now();
}

// The state check makes this safe to reach twice for one session: the second call does nothing, so
// onDisconnected() is queued once.
void ChatClient::fail(ChatDisconnectCause cause) {
  if (state_ == ChatState::Disconnected || state_ == ChatState::Uninitialized) return;
  link_.Close();
  // Set before the entries are delivered, so onDisconnected() can read disconnectCause().
  cause_ = cause;
  Log(0, std::string("Chat disconnected: ") + ToString(cause));
  setState(ChatState::Disconnected);
  auto p = std::make_shared<Pending>();
  p->kind = Pending::Disconnected;
  p->gen = generation_;
  pending_.push_back(std::move(p));
}

bool ChatClient::subscribe(const std::vector<std::string>& channels) {
  if (state_ != ChatState::Connected || channels.empty()) return false;
  // All names are checked before the first change, so one bad name leaves both the list and the
  // server untouched.
  for (auto& c : channels)
    if (!IsValidChannelName(c)) return false;
  // Added before the server answers, which lets publishMessage() work right after subscribe(). A
  // refusal in the "subbed" reply takes the channel out again.
  for (auto& c : channels)
    if (std::find(subscribed_.begin(), subscribed_.end(), c) == subscribed_.end()) subscribed_.push_back(c);
  queueLine(json{{"t", "sub"}, {"channels", channels}}.dump());
  return true;
}

bool ChatClient::unsubscribe(const std::vector<std::string>& channels) {
  if (state_ != ChatState::Connected) return false;
  // Only the encoding matters here, since json::dump() throws on invalid UTF-8; a name that breaks
  // the other channel rules is simply not in the list.
  for (auto& c : channels)
    if (!IsValidUtf8(c)) return false;
  for (auto& c : channels) std::erase(subscribed_, c);
  queueLine(json{{"t", "unsub"}, {"channels", channels}}.dump());
  return true;
}

bool ChatClient::publishMessage(const std::string& channel, const std::string& message, bool) {
  if (state_ != ChatState::Connected || !IsValidChannelName(channel) || !IsValidMessage(message)) return false;
  if (std::find(subscribed_.begin(), subscribed_.end(), channel) == subscribed_.end()) return false;
  queueLine(json{{"t", "pub"}, {"channel", channel}, {"msg", message}}.dump());
  return true;
}

bool ChatClient::setOnlineStatus(int code, const std::string& message) {
  if (state_ != ChatState::Connected || !IsValidMessage(message)) return false;
  queueLine(json{{"t", "status"}, {"code", code}, {"msg", message}}.dump());
  return true;
}

void ChatClient::disconnect() {
  if (state_ != ChatState::Connecting && state_ != ChatState::Authenticating && state_ != ChatState::Connected) return;
  // Called from a callback, this drops the rest of the batch, so nothing older is delivered after
  // the Disconnecting change.
  if (inService_) ++generation_;
  bool tcpUp = state_ != ChatState::Connecting;
  setState(ChatState::Disconnecting);
  // With TCP up the server gets a "bye" and byeWait to close its side. Otherwise the link closes
  // now, and the next service() finds it dead and finishes the disconnect.
  if (tcpUp && link_.live()) {
    queueLine(json{{"t", "bye"}}.dump());
  } else {
    link_.Close();
  }
  byeSent_ = Clock::now();
}

namespace {
bool GetStr(const json& j, const char* k, std::string& out) {
  auto it = j.find(k);
  if (it == j.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}
// On false, out may already hold the strings before the bad element, so the caller has to discard
// it.
bool GetList(const json& j, const char* k, std::vector<std::string>& out) {
  auto it = j.find(k);
  if (it == j.end() || !it->is_array()) return false;
  for (auto& v : *it) {
    if (!v.is_string()) return false;
    out.push_back(v.get<std::string>());
  }
  return true;
}
}  // namespace

// Turns one server line into pending callbacks. False = the line is bad (the caller closes).
bool ChatClient::handleLine(std::string_view text) {
  // The last argument turns exceptions off: bad JSON comes back as a discarded value, which is
  // tested next.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  std::string t;
  if (!GetStr(j, "t", t)) return false;
  auto p = std::make_shared<Pending>();
  p->gen = generation_;
  if (t == "pong") return true;
  if (t == "welcome") {
    // A late welcome, for example after disconnect() was called, must not bring the state back to
    // Connected.
    if (state_ != ChatState::Authenticating) return true;
    // Queues the state change first; the Connected entry is pushed at the end, so
    // onChatStateChange() precedes onConnected().
    setState(ChatState::Connected);
    p->kind = Pending::Connected;
  } else if (t == "denied") {
    std::string reason;
    GetStr(j, "reason", reason);
    // fail() queues its own entries, so p is dropped and the line still counts as good.
    fail(reason == "Refused" ? ChatDisconnectCause::ExceptionOnConnect : ChatDisconnectCause::InvalidAuthentication);
    return true;
  } else if (t == "kicked") {
    std::string reason;
    GetStr(j, "reason", reason);
    fail(reason == "Replaced"   ? ChatDisconnectCause::SessionReplaced
         : reason == "Shutdown" ? ChatDisconnectCause::DisconnectByServerReasons
                                : ChatDisconnectCause::DisconnectByServerLogic);
    return true;
  } else if (t == "msgs") {
    p->kind = Pending::Msgs;
    if (!GetStr(j, "channel", p->channel) || !GetList(j, "senders", p->list) || !GetList(j, "msgs", p->list2) ||
        p->list.size() != p->list2.size())
      return false;
  } else if (t == "subbed") {
    p->kind = Pending::Subbed;
    auto r = j.find("results");
    if (!GetList(j, "channels", p->list) || r == j.end() || !r->is_array() || r->size() != p->list.size()) return false;
    for (auto& v : *r) {
      if (!v.is_boolean()) return false;
      p->results.push_back(v.get<bool>());
    }
    // Channels the server refused leave the local list: channels a, b with results true, false
    // keep a and erase b.
    for (size_t i = 0; i < p->list.size(); ++i)
      if (!p->results[i]) std::erase(subscribed_, p->list[i]);
  } else if (t == "unsubbed") {
    p->kind = Pending::Unsubbed;
    if (!GetList(j, "channels", p->list)) return false;
  } else if (t == "userSub" || t == "userUnsub") {
    p->kind = t == "userSub" ? Pending::UserSub : Pending::UserUnsub;
    if (!GetStr(j, "channel", p->channel) || !GetStr(j, "user", p->user)) return false;
  } else if (t == "statusUpd") {
    p->kind = Pending::Status;
    auto code = j.find("code");
    auto got = j.find("gotMsg");
    if (!GetStr(j, "user", p->user) || code == j.end() || !code->is_number_integer() || got == j.end() ||
        !got->is_boolean() || !GetStr(j, "msg", p->text))
      return false;
    p->code = code->get<int>();
    p->flag = got->get<bool>();
  } else if (t == "error") {
    p->kind = Pending::Debug;
    std::string code, channel;
    GetStr(j, "code", code);
    GetStr(j, "channel", channel);
    // The level handed to debugReturn(). A server error is only reported and does not end the
    // session.
    p->code = 1;
    p->text = "server error " + code + (channel.empty() ? "" : " on " + channel);
  } else {
    return false;
  }
  pending_.push_back(std::move(p));
  return true;
}

void ChatClient::service() {
  auto self = weak_from_this().lock();  // a callback may release the last owner
  if (inService_) return;               // no nested pumps from inside a callback
  // Also tells connect() and disconnect() that they are being called from a callback.
  inService_ = true;
  auto now = Clock::now();
  const ChatSettings& cfg = Settings();

  if (state_ == ChatState::Connecting && !connectFailed_ && link_.live()) {
    link_.Poll();
    if (link_.open()) {
      // The hello goes out in the same call that sees TCP open, and the later block then polls
      // again for an early answer.
      setState(ChatState::Authenticating);
      queueLine(json{{"t", "hello"}, {"appId", appId_}, {"appVersion", appVersion_}, {"userId", userId_}}.dump());
    } else if (!link_.live() || now - connectStarted_ > cfg.timeout) {
      connectFailed_ = true;
    }
  }
  if (state_ == ChatState::Connecting && connectFailed_) {
    connectFailed_ = false;
    fail(ChatDisconnectCause::ExceptionOnConnect);
  }
  if (state_ == ChatState::Disconnecting && !link_.live()) {
    // Disconnected before TCP was up.
    fail(ChatDisconnectCause::DisconnectByClientLogic);
  }

  if (link_.live() && state_ != ChatState::Connecting) {
    link_.Poll();
    bool bad = false;
    std::string line;
    // A "denied" or "kicked" line closes the link inside handleLine(), which ends this loop.
    // state_ is then Disconnected, so the loss check below stays quiet.
    while (link_.open() && link_.NextLine(line)) {
      if (line.empty()) continue;
      if (!handleLine(line)) {
        bad = true;
        break;
      }
    }
    // The transport closed by itself only once every line before the close was taken.
    const bool lost = state_ != ChatState::Disconnected && !link_.live();
    if (bad || (lost && link_.lineTooLong())) {
      Log(1, "Chat: bad line from the server");
      fail(ChatDisconnectCause::Exception);
    } else if (lost) {
      // The state says what the close means: after a "bye" it is the expected end, before the
      // welcome a failed connect, and later a broken session.
      fail(state_ == ChatState::Disconnecting ? ChatDisconnectCause::DisconnectByClientLogic
           : state_ == ChatState::Authenticating ? ChatDisconnectCause::ExceptionOnConnect
                                                  : ChatDisconnectCause::Exception);
    }
  }

  // Skipped once fail() has closed the link. A ping depends on the last line sent, so with a 1000
  // ms interval a client sending every 400 ms sends no pings.
  if (link_.live()) {
    if (state_ == ChatState::Disconnecting && now - byeSent_ > cfg.byeWait) {
      fail(ChatDisconnectCause::DisconnectByClientLogic);
    } else if ((state_ == ChatState::Connected || state_ == ChatState::Authenticating) &&
               now - link_.lastReceived() > cfg.timeout) {
      fail(ChatDisconnectCause::ServerTimeout);
    } else if (state_ == ChatState::Connected && now - lastSent_ >= cfg.pingInterval) {
      queueLine(json{{"t", "ping"}}.dump());
    }
  }
  link_.Flush();

  deliver(self);
  // Touches the object after the callbacks ran, which is why self must live until here.
  inService_ = false;
}

void ChatClient::deliver(const std::shared_ptr<ChatClient>& self) {
  // Entries queued by callbacks land in the emptied pending_ and wait for the next service().
  auto batch = std::move(pending_);
  pending_.clear();
  std::weak_ptr<ChatClient> weak = self;
  for (size_t i = 0; i < batch.size(); ++i) {
    Pending& p = *batch[i];
    if (p.gen != generation_) break;  // a call inside a callback started something new
    // A count of 1 is the self held by service(), so no owner is left. Without shared ownership
    // self is null and the test is skipped.
    if (self && weak.use_count() <= 1) break;  // released inside a callback
    // Read again for each entry, because a callback may call detachListener().
    ChatListener* l = listener_;
    if (!l) break;
    switch (p.kind) {
      case Pending::State: l->onChatStateChange(p.state); break;
      case Pending::Connected: l->onConnected(); break;
      case Pending::Disconnected: l->onDisconnected(); break;
      case Pending::Msgs: {
        // A maximal run of consecutive messages of one channel is one batch.
        std::vector<std::string> senders = std::move(p.list), msgs = std::move(p.list2);
        // Only neighbours merge, which keeps the order across channels: entries for a, a, b, a
        // give three calls, for a, b and a. Moving i forward keeps merged entries from being
        // delivered again.
        while (i + 1 < batch.size() && batch[i + 1]->kind == Pending::Msgs && batch[i + 1]->channel == p.channel &&
               batch[i + 1]->gen == p.gen) {
          ++i;
          for (auto& s : batch[i]->list) senders.push_back(std::move(s));
          for (auto& m : batch[i]->list2) msgs.push_back(std::move(m));
        }
        l->onGetMessages(p.channel, senders, msgs);
        break;
      }
      case Pending::Subbed: l->onSubscribed(p.list, p.results); break;
      case Pending::Unsubbed: l->onUnsubscribed(p.list); break;
      case Pending::UserSub: l->onUserSubscribed(p.channel, p.user); break;
      case Pending::UserUnsub: l->onUserUnsubscribed(p.channel, p.user); break;
      case Pending::Status: l->onStatusUpdate(p.user, p.code, p.flag, p.text); break;
      case Pending::Debug: l->debugReturn(p.code, p.text); break;
    }
  }
}

}  // namespace chatnet
