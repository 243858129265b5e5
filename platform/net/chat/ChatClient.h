#pragma once
// Client of the chat service. Runs on the main thread: a non-blocking socket, and every callback is
// delivered inside service(), which the owner calls once per frame.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport/LineTransport.h"

namespace chatnet {

enum class ChatState { Uninitialized, Connecting, Authenticating, Connected, Disconnecting, Disconnected };
const char* ToString(ChatState s);

enum class ChatDisconnectCause {
  None,
  ExceptionOnConnect,
  Exception,
  ServerTimeout,
  DisconnectByServerLogic,
  DisconnectByServerReasons,
  DisconnectByClientLogic,
  InvalidAuthentication,
  SessionReplaced,
};
const char* ToString(ChatDisconnectCause c);

// Process-wide client settings (the app fills them from flags, environment or the settings file).
struct ChatSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 47311;  // the daemon's default chat port
  std::chrono::milliseconds timeout{10000};      // no line from the server for this long = lost
  std::chrono::milliseconds pingInterval{1000};  // ping when nothing was sent for this long
  std::chrono::milliseconds byeWait{1000};       // disconnect() completes after this at the latest
};
// The loopback defaults until the app hands over its values.
ChatSettings& Settings();

// Library log lines ("Chat disconnected: <cause>"). Level 0 info, 1 warning, 2 error. Default: engine::Log.
void SetLogSink(std::function<void(int level, std::string_view text)> sink);
void Log(int level, std::string_view text);

class ChatListener {
 public:
  virtual ~ChatListener() = default;
  virtual void debugReturn(int /*level*/, const std::string& /*text*/) {}
  virtual void onChatStateChange(ChatState /*state*/) {}
  virtual void onConnected() {}
  virtual void onDisconnected() {}
  virtual void onGetMessages(const std::string& /*channel*/, const std::vector<std::string>& /*senders*/,
                             const std::vector<std::string>& /*messages*/) {}
  virtual void onSubscribed(const std::vector<std::string>& /*channels*/, const std::vector<bool>& /*results*/) {}
  virtual void onUnsubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void onUserSubscribed(const std::string& /*channel*/, const std::string& /*userId*/) {}
  virtual void onUserUnsubscribed(const std::string& /*channel*/, const std::string& /*userId*/) {}
  virtual void onStatusUpdate(const std::string& /*userId*/, int /*status*/, bool /*gotMessage*/,
                              const std::string& /*message*/) {}
};

class ChatClient : public std::enable_shared_from_this<ChatClient> {
 public:
  explicit ChatClient(ChatListener* listener);
  ~ChatClient();  // closes the socket at once and silently
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  bool connect(const std::string& appId, const std::string& appVersion, const std::string& userId);
  void service();
  bool subscribe(const std::vector<std::string>& channels);
  bool unsubscribe(const std::vector<std::string>& channels);
  bool publishMessage(const std::string& channel, const std::string& message, bool forwardAsWebhook = false);
  bool setOnlineStatus(int code, const std::string& message);
  void disconnect();

  ChatState state() const { return state_; }
  bool canChat() const { return state_ == ChatState::Connected; }
  ChatDisconnectCause disconnectCause() const { return cause_; }
  const std::string& userId() const { return userId_; }
  const std::vector<std::string>& subscribedChannels() const { return subscribed_; }

  // Drops the listener so nothing more is delivered (the owner is going away).
  void detachListener() { listener_ = nullptr; }

 private:
  struct Pending;
  void setState(ChatState s);
  void queueLine(std::string line);
  void fail(ChatDisconnectCause cause);
  bool handleLine(std::string_view line);
  void deliver(const std::shared_ptr<ChatClient>& self);

  ChatListener* listener_;
  ChatState state_ = ChatState::Uninitialized;
  ChatDisconnectCause cause_ = ChatDisconnectCause::None;
  std::string userId_, appId_, appVersion_;
  std::vector<std::string> subscribed_;
  lineio::LineTransport link_{lineio::LineTransport::Limits{1 << 20, 64u << 20}};
  std::vector<std::shared_ptr<Pending>> pending_;  // callbacks waiting for the next service()
  std::chrono::steady_clock::time_point lastSent_, connectStarted_, byeSent_;
  uint64_t generation_ = 0;  // bumped on every new attempt; stale deliveries stop
  bool inService_ = false;
  bool connectFailed_ = false;
};

}  // namespace chatnet
