#pragma once
// Client of the voice service: login, channels with text and audio, mute switches and the real
// audio path. The public API is main-thread only; every event is raised inside pump(), which also moves
// the socket and encodes the captured audio. Only the audio devices run threads, and they never call game code.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace voicenet {

class VoiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class LoginState { LoggedOut, LoggingIn, LoggedIn, LoggingOut };
enum class ConnectionState { Disconnected, Connecting, Connected, Disconnecting };
enum class ChannelType { NonPositional, Positional };
enum class ChatCapability { TextOnly, AudioOnly, TextAndAudio };
const char* ToString(LoginState s);
const char* ToString(ConnectionState s);
const char* ToString(ChannelType t);

// Positional settings are stored with the channel; audio is not spatialised.
struct Channel3DProperties {
  int audibleDistance = 32;
  int conversationalDistance = 1;
  float audioFadeIntensityByDistance = 1.0f;
  int audioFadeModel = 0;
};

class ChannelId {
 public:
  ChannelId() = default;
  explicit ChannelId(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::string& toString() const { return name_; }
  bool empty() const { return name_.empty(); }
  bool operator==(const ChannelId&) const = default;

 private:
  std::string name_;
};

struct Channel {
  std::string name;
  ChannelType type = ChannelType::NonPositional;
};

struct Participant {
  std::string accountName;
  std::string displayName;
  bool isSelf = false;
  bool textConnected = false;
  bool audioConnected = false;
};

struct TextMessage {
  std::string senderDisplayName;
  std::string senderAccountName;
  std::string message;
  std::string key;
  std::chrono::system_clock::time_point receivedTime;
  bool fromSelf = false;
  ChannelId channelId;
};

// Where the voice service is ("credentials and server"). Empty host, port or app id: login throws.
struct VoiceServerSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 47312;  // the daemon's default voice port
  std::string appId = "zorvik-voice";
  bool empty() const { return host.empty() || port == 0 || appId.empty(); }
};

// The process's voice settings as the app resolved them (flags, environment, settings file); until it hands
// them over, the loopback defaults and no WAV files.
struct VoiceDefaults {
  VoiceServerSettings server;
  std::string micWavPath;
  std::string speakerWavPath;
};
VoiceDefaults& Defaults();

struct VoiceClientOptions {
  VoiceServerSettings server;
  std::string micWavPath;      // a WAV file as the microphone ("" = Defaults().micWavPath)
  std::string speakerWavPath;  // record what the speaker plays ("" = Defaults().speakerWavPath)
  bool headless = false;       // no SDL devices: no capture device, a clocked null sink
  std::chrono::milliseconds timeout{10000};      // no line from the server this long = lost
  std::chrono::milliseconds pingInterval{1000};  // ping after this long without sending
  std::chrono::milliseconds logoutWait{1000};    // logout completes after this at the latest
  // Every sample handed to the speaker, on the audio thread (tests and benchmarks).
  std::function<void(const int16_t*, size_t)> speakerTap;
  // Every captured frame just before it is encoded, inside pump() (benchmarks).
  std::function<void(const int16_t*, size_t)> captureTap;
  // Identifies this device to the service: a newer login with the same id replaces the older
  // session. "" = ProcessClientId(). Tests running several clients in one process give each its own.
  std::string clientId;
  // The scope every join carries: the realtime room's full name, "" outside a room.
  std::function<std::string()> scopeProvider;
};

class VoiceClient;

class ChannelSession {
 public:
  const Channel& channel() const { return channel_; }
  const ChannelId& key() const { return key_; }
  ConnectionState textState = ConnectionState::Disconnected;
  ConnectionState audioState = ConnectionState::Disconnected;
  const std::vector<Participant>& participants() const { return participants_; }
  const std::optional<Channel3DProperties>& properties3d() const { return props3d_; }
  void beginSetAudioConnected(bool on, bool switchTransmission, std::function<void()> callback);
  void disconnect();

 private:
  friend class VoiceClient;
  VoiceClient* client_ = nullptr;
  Channel channel_;
  ChannelId key_;
  std::optional<Channel3DProperties> props3d_;
  std::vector<Participant> participants_;
  std::vector<std::function<void()>> audioCallbacks_;
  bool wantText_ = false, wantAudio_ = false;
  bool joinedByServer_ = false;
};

// Insertion-ordered ChannelId -> ChannelSession. Entries leave only inside pump(), so a loop that
// calls disconnect() on each entry is safe.
class ChannelMap {
 public:
  using Entries = std::vector<std::shared_ptr<ChannelSession>>;
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  ChannelSession* find(const ChannelId& id) const;
  bool contains(const ChannelId& id) const { return find(id) != nullptr; }
  ChannelSession* first() const { return entries_.empty() ? nullptr : entries_.front().get(); }

 private:
  friend class VoiceClient;
  Entries entries_;
};

// A read/write mute flag; writes take effect on the audio threads at once.
class MuteSwitch {
 public:
  MuteSwitch& operator=(bool v);
  operator bool() const { return value_.load(); }

 private:
  friend class VoiceClient;
  std::atomic<bool> value_{false};
  std::function<void(bool)> onChange_;
};

struct AudioDevices {
  MuteSwitch muted;
};

class VoiceClient {
 public:
  explicit VoiceClient(VoiceClientOptions options = {});
  ~VoiceClient();
  VoiceClient(const VoiceClient&) = delete;
  VoiceClient& operator=(const VoiceClient&) = delete;

  LoginState loginState() const { return state_; }
  // Only LoggedOut may be written: it drops the session at once and silently.
  void setLoginState(LoginState state);
  void login(const std::string& displayName);
  void logout();
  // Synchronous tear-down: no events, devices closed, speaker tap finalised.
  void uninitialize();

  const std::string& loginAccountName() const { return account_; }
  const std::string& loginDisplayName() const { return displayName_; }
  std::string buildMatchStatusMessage(const std::string& status, const std::string& address) const;

  const ChannelMap& activeChannels() const { return channels_; }
  bool joinChannel(const std::string& name, ChannelType type, ChatCapability capability, bool switchTransmission,
                   std::optional<Channel3DProperties> props3d = std::nullopt);
  void disconnectAllChannels();
  bool sendTextMessage(const std::string& text, const ChannelId& channel);

  AudioDevices& audioInputDevices() { return input_; }
  AudioDevices& audioOutputDevices() { return output_; }

  // Reads and writes the socket, sends the captured audio and raises the events. Never blocks.
  void pump();

  engine::Event<> OnUserLoggedIn;
  engine::Event<> OnUserLoggedOut;
  engine::Event<std::string, ChannelId, Participant> OnParticipantAdded;
  engine::Event<std::string, ChannelId, Participant> OnParticipantRemoved;
  engine::Event<std::string, TextMessage> OnTextMessageReceived;
  engine::Event<TextMessage> OnArchivedMessage;

  // Observation for tests and the dump.
  bool transmitting() const { return transmitting_; }
  std::optional<std::string> transmissionTarget() const { return target_; }
  bool hasMicrophone();
  bool speakerOpen() const;
  bool speakerUsesDevice() const;  // the SDL output device rather than the null sink
  uint64_t micPosition() const;  // samples read from the WAV microphone so far (0 without one)
  uint64_t framesSent() const;
  uint64_t framesDecoded() const;
  static const std::string& ProcessClientId();

  struct Impl;

 private:
  friend class ChannelSession;
  void sendLine(const std::string& line);
  void dropSession();
  void endSession(bool raiseLoggedOut);
  void handleLine(const std::string& line);
  void handleLoss(const std::string& cause);
  void removeChannel(const std::string& name);
  ChannelSession* findByName(const std::string& name) const;
  void syncTransmission();
  void syncSpeaker();
  void leaveChannel(ChannelSession& s);

  VoiceClientOptions options_;
  std::unique_ptr<Impl> impl_;
  LoginState state_ = LoginState::LoggedOut;
  std::string account_, displayName_;
  ChannelMap channels_;
  std::optional<std::string> target_;
  std::optional<std::pair<std::optional<std::string>, bool>> txSent_;
  bool transmitting_ = false;
  AudioDevices input_, output_;
  uint64_t generation_ = 0;
  std::chrono::steady_clock::time_point logoutDeadline_;
  std::vector<std::function<void()>> nextPump_;  // callbacks due at the next pump
};

}  // namespace voicenet
