#include "net/voice/VoiceClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "net/chat/ChatClient.h"
#include "net/voice/Audio.h"
#include "net/voice/VoiceRules.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace voicenet {

const char* ToString(LoginState s) {
  switch (s) {
    case LoginState::LoggedOut: return "LoggedOut";
    case LoginState::LoggingIn: return "LoggingIn";
    case LoginState::LoggedIn: return "LoggedIn";
    case LoginState::LoggingOut: return "LoggingOut";
  }
  return "?";
}

const char* ToString(ConnectionState s) {
  switch (s) {
    case ConnectionState::Disconnected: return "Disconnected";
    case ConnectionState::Connecting: return "Connecting";
    case ConnectionState::Connected: return "Connected";
    case ConnectionState::Disconnecting: return "Disconnecting";
  }
  return "?";
}

const char* ToString(ChannelType t) { return t == ChannelType::Positional ? "Positional" : "NonPositional"; }

namespace {
void Info(const std::string& s) { chatnet::Log(0, s); }
void Warn(const std::string& s) { chatnet::Log(1, s); }
void Error(const std::string& s) { chatnet::Log(2, s); }

}  // namespace

VoiceDefaults& Defaults() {
  static VoiceDefaults defaults;
  return defaults;
}

ChannelSession* ChannelMap::find(const ChannelId& id) const {
  for (auto& e : entries_)
    if (e->key() == id) return e.get();
  return nullptr;
}

MuteSwitch& MuteSwitch::operator=(bool v) {
  value_.store(v);
  if (onChange_) onChange_(v);
  return *this;
}

const std::string& VoiceClient::ProcessClientId() {
  static const std::string id = [] {
    std::random_device rd;
    std::mt19937_64 rng((uint64_t(rd()) << 32) ^ rd() ^ uint64_t(Clock::now().time_since_epoch().count()));
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
    return std::string(buf);
  }();
  return id;
}

// ---- the I/O thread of one session ------------------------------------------------------------

namespace {

struct Incoming {
  enum Kind { Line, Lost } kind;
  std::string text;
};

class Link {
 public:
  Link(std::string host, uint16_t port, const VoiceClientOptions& opt, Mixer& mixer, std::shared_ptr<Microphone> mic,
       const std::atomic<bool>& inputMuted)
      : host_(std::move(host)), port_(port), opt_(opt), mixer_(mixer), mic_(std::move(mic)), inputMuted_(inputMuted) {
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  ~Link() {
    stop(false);
    if (wake_ >= 0) ::close(wake_);
  }

  void start() { thread_ = std::thread([this] { run(); }); }

  void send(const std::string& line) {
    {
      std::lock_guard lock(mutex_);
      outbox_ += line;
      outbox_ += '\n';
    }
    poke();
  }

  // Flushes what is queued (briefly, when asked), closes the socket and joins the thread.
  void stop(bool flushFirst) {
    if (!thread_.joinable()) return;
    flushOnStop_ = flushFirst;
    stop_ = true;
    poke();
    thread_.join();
  }

  void setTransmit(const std::optional<std::string>& channel) {
    std::lock_guard lock(mutex_);
    txChannel_ = channel ? *channel : std::string();
    transmit_ = channel.has_value();
  }

  std::vector<Incoming> take() {
    std::lock_guard lock(mutex_);
    std::vector<Incoming> out(std::make_move_iterator(inbox_.begin()), std::make_move_iterator(inbox_.end()));
    inbox_.clear();
    return out;
  }

  uint64_t framesSent() const { return framesSent_.load(); }

 private:
  void poke() {
    uint64_t one = 1;
    if (wake_ >= 0) [[maybe_unused]] auto r = ::write(wake_, &one, sizeof one);
  }
  void post(Incoming::Kind kind, std::string text) {
    std::lock_guard lock(mutex_);
    inbox_.push_back({kind, std::move(text)});
  }
  void lost(const std::string& cause) {
    post(Incoming::Lost, cause);
    closeFd();
  }
  void closeFd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool connectSocket() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &res) != 0 || !res) {
      lost("server unreachable");
      return false;
    }
    fd_ = ::socket(res->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int rc = fd_ >= 0 ? ::connect(fd_, res->ai_addr, res->ai_addrlen) : -1;
    ::freeaddrinfo(res);
    if (fd_ < 0 || (rc != 0 && errno != EINPROGRESS)) {
      lost("server unreachable");
      return false;
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto deadline = Clock::now() + opt_.timeout;
    while (!stop_) {
      pollfd p{fd_, POLLOUT, 0};
      int n = ::poll(&p, 1, 20);
      if (n > 0) {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
          lost("server unreachable");
          return false;
        }
        return true;
      }
      if (Clock::now() > deadline) {
        lost("connect timeout");
        return false;
      }
    }
    return false;
  }

  void handleAudioLine(const std::string& line) {
    json j = json::parse(line, nullptr, false);
    auto f = j.find("f"), s = j.find("s"), d = j.find("d");
    if (f == j.end() || !f->is_string() || s == j.end() || !s->is_number_unsigned() || d == j.end() || !d->is_string())
      return;  // relayed by the server: a bad frame is only dropped
    auto bytes = Base64Decode(d->get_ref<const std::string&>());
    if (!bytes) return;
    mixer_.push(f->get<std::string>(), s->get<uint64_t>(), std::move(*bytes));
  }

  void capture(std::string& out, Clock::time_point now) {
    std::string channel;
    bool on;
    {
      std::lock_guard lock(mutex_);
      on = transmit_ && !inputMuted_.load();
      channel = txChannel_;
    }
    if (!mic_) return;
    if (!on) {
      if (mic_->isOpen()) mic_->close();
      fill_ = 0;
      return;
    }
    if (!mic_->isOpen() && !mic_->open()) return;
    for (;;) {
      size_t got = mic_->read(frame_.data() + fill_, kFrameSamples - fill_);
      fill_ += got;
      if (fill_ < static_cast<size_t>(kFrameSamples)) break;
      fill_ = 0;
      if (inputMuted_.load()) continue;  // muted between reads: discard before encoding
      if (opt_.captureTap) opt_.captureTap(frame_.data(), kFrameSamples);
      auto packet = encoder_.encode(frame_.data());
      if (packet.empty()) continue;
      uint64_t seq = seq_[channel]++;
      out += "{\"t\":\"a\",\"c\":\"" + channel + "\",\"s\":" + std::to_string(seq) + ",\"d\":\"" +
             Base64Encode(packet.data(), packet.size()) + "\"}\n";
      ++framesSent_;
      lastSent_ = now;
    }
  }

  void run() {
    runSession();
    if (mic_ && mic_->isOpen()) mic_->close();  // capture is open only while transmitting
    closeFd();
  }

  void runSession() {
    if (!connectSocket()) return;
    lastReceived_ = lastSent_ = Clock::now();
    std::string inbuf, outbuf;
    char buf[65536];
    for (;;) {
      auto now = Clock::now();
      {
        std::lock_guard lock(mutex_);
        if (!outbox_.empty()) {
          outbuf += outbox_;
          outbox_.clear();
          lastSent_ = now;
        }
      }
      if (stop_ && !flushOnStop_) break;
      capture(outbuf, now);
      // Audio keeps the server's side alive; a speaker who hears nothing still needs answers to
      // know the server is there, so ping on silence in either direction.
      if (!stop_ && now - lastPing_ >= opt_.pingInterval &&
          (now - lastSent_ >= opt_.pingInterval || now - lastReceived_ >= opt_.pingInterval)) {
        outbuf += "{\"t\":\"ping\"}\n";
        lastSent_ = lastPing_ = now;
      }
      while (!outbuf.empty()) {
        ssize_t n = ::send(fd_, outbuf.data(), outbuf.size(), MSG_NOSIGNAL);
        if (n > 0) {
          outbuf.erase(0, static_cast<size_t>(n));
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        return lost("socket error");
      }
      if (outbuf.size() > (4u << 20)) return lost("server not reading");
      if (stop_) break;  // flushed what we could

      pollfd p[2] = {{fd_, short(POLLIN | (outbuf.empty() ? 0 : POLLOUT)), 0}, {wake_, POLLIN, 0}};
      int timeoutMs = (mic_ && transmit_) ? 5 : 50;
      ::poll(p, 2, timeoutMs);
      if (p[1].revents & POLLIN) {
        uint64_t v;
        [[maybe_unused]] auto r = ::read(wake_, &v, sizeof v);
      }
      if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        for (;;) {
          ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
          if (n > 0) {
            inbuf.append(buf, static_cast<size_t>(n));
            lastReceived_ = Clock::now();
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
          // Deliver the lines already received, then report the close.
          splitLines(inbuf);
          return lost("connection closed by the server");
        }
        if (!splitLines(inbuf)) return lost("bad line from the server");
      }
      if (Clock::now() - lastReceived_ > opt_.timeout) return lost("server timeout");
    }
  }

  // False when a line is over the limit.
  bool splitLines(std::string& inbuf) {
    size_t start = 0;
    for (;;) {
      size_t nl = inbuf.find('\n', start);
      if (nl == std::string::npos) break;
      std::string line = inbuf.substr(start, nl - start);
      start = nl + 1;
      if (line.size() > chatnet::kMaxLineBytes) return false;
      if (line.empty()) continue;
      if (line.compare(0, 10, "{\"t\":\"a\",\"") == 0) handleAudioLine(line);
      else post(Incoming::Line, std::move(line));
    }
    inbuf.erase(0, start);
    return inbuf.size() <= chatnet::kMaxLineBytes;
  }

  std::string host_;
  uint16_t port_;
  const VoiceClientOptions& opt_;
  Mixer& mixer_;
  std::shared_ptr<Microphone> mic_;
  const std::atomic<bool>& inputMuted_;
  OpusFrameEncoder encoder_;
  std::vector<int16_t> frame_ = std::vector<int16_t>(kFrameSamples);
  size_t fill_ = 0;
  std::map<std::string, uint64_t> seq_;
  int fd_ = -1, wake_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false}, flushOnStop_{false};
  std::mutex mutex_;
  std::string outbox_;
  std::deque<Incoming> inbox_;
  std::string txChannel_;
  std::atomic<bool> transmit_{false};
  std::atomic<uint64_t> framesSent_{0};
  Clock::time_point lastReceived_, lastSent_, lastPing_;
};

}  // namespace

struct VoiceClient::Impl {
  Mixer mixer;
  std::unique_ptr<Link> link;
  std::shared_ptr<Microphone> mic;
  WavMicrophone* wavMic = nullptr;
  bool micChecked = false;
  std::unique_ptr<SpeakerOutput> speaker;
  WavWriter tap;
  bool tapOpened = false;
  std::string speakerWav;
  uint64_t sentBefore = 0;
};

VoiceClient::VoiceClient(VoiceClientOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  if (options_.micWavPath.empty()) options_.micWavPath = Defaults().micWavPath;
  impl_->speakerWav = options_.speakerWavPath.empty() ? Defaults().speakerWavPath : options_.speakerWavPath;
  impl_->mixer.onDecodeError = [](const std::string& speaker) { Warn("Voice: cannot decode audio from " + speaker); };
  output_.muted.onChange_ = [this](bool muted) { impl_->mixer.setMuted(muted); };
  auto userTap = options_.speakerTap;
  impl_->speaker = std::make_unique<SpeakerOutput>(
      impl_->mixer,
      [this, userTap](const int16_t* s, size_t n) {
        impl_->tap.append(s, n);
        if (userTap) userTap(s, n);
      },
      options_.headless);
}

VoiceClient::~VoiceClient() { uninitialize(); }

bool VoiceClient::hasMicrophone() {
  if (!impl_->micChecked) {
    impl_->micChecked = true;
    if (!options_.micWavPath.empty()) {
      std::string err;
      if (auto samples = LoadWav(options_.micWavPath, &err)) {
        auto wav = std::make_shared<WavMicrophone>(std::move(*samples));
        impl_->wavMic = wav.get();
        impl_->mic = wav;
      } else {
        Error("Voice: " + err);
      }
    } else if (!options_.headless && SdlMicrophone::Available()) {
      impl_->mic = std::make_shared<SdlMicrophone>();
    }
    if (!impl_->mic) Info("Voice: no capture device");
  }
  return impl_->mic != nullptr;
}

bool VoiceClient::speakerOpen() const { return impl_->speaker && impl_->speaker->running(); }
bool VoiceClient::speakerUsesDevice() const { return impl_->speaker && impl_->speaker->usingDevice(); }
uint64_t VoiceClient::micPosition() const { return impl_->wavMic ? impl_->wavMic->position() : 0; }
uint64_t VoiceClient::framesSent() const { return impl_->sentBefore + (impl_->link ? impl_->link->framesSent() : 0); }
uint64_t VoiceClient::framesDecoded() const { return impl_->mixer.framesDecoded(); }

std::string VoiceClient::buildMatchStatusMessage(const std::string& status, const std::string& address) const {
  return "<" + status + ">" + displayName_ + ":" + address;
}

void VoiceClient::sendLine(const std::string& line) {
  if (impl_->link) impl_->link->send(line);
}

void VoiceClient::login(const std::string& displayName) {
  if (options_.server.empty()) throw VoiceError("voice server settings are empty");
  if (!IsValidDisplayName(displayName)) {
    Error("Voice: display name refused for login");
    return;
  }
  if (state_ != LoginState::LoggedOut) dropSession();
  hasMicrophone();
  ++generation_;
  displayName_ = displayName;
  account_.clear();
  state_ = LoginState::LoggingIn;
  impl_->link = std::make_unique<Link>(options_.server.host, options_.server.port, options_, impl_->mixer, impl_->mic,
                                       input_.muted.value_);
  impl_->link->send(json{{"t", "hello"}, {"appId", options_.server.appId}, {"clientId", options_.clientId.empty() ? ProcessClientId() : options_.clientId},
                         {"displayName", displayName}, {"version", "1"}}
                        .dump());
  impl_->link->start();
}

void VoiceClient::setLoginState(LoginState state) {
  if (state != LoginState::LoggedOut) {
    Warn(std::string("Voice: loginState can only be set to LoggedOut, not ") + ToString(state));
    return;
  }
  dropSession();
}

// Ends the session at once without any event (forced LoggedOut, re-login, tear-down).
void VoiceClient::dropSession() {
  ++generation_;
  if (impl_->link) {
    impl_->link->send(json{{"t", "bye"}}.dump());
    impl_->link->stop(true);
    impl_->sentBefore += impl_->link->framesSent();
    impl_->link.reset();
  }
  channels_.entries_.clear();
  nextPump_.clear();
  target_.reset();
  txSent_.reset();
  transmitting_ = false;
  state_ = LoginState::LoggedOut;
  account_.clear();
  displayName_.clear();
  syncSpeaker();
}

void VoiceClient::endSession(bool raiseLoggedOut) {
  dropSession();
  if (raiseLoggedOut) OnUserLoggedOut.Raise();
}

void VoiceClient::logout() {
  if (state_ != LoginState::LoggedIn && state_ != LoginState::LoggingIn) return;
  state_ = LoginState::LoggingOut;
  for (auto& s : channels_) {
    if (s->textState != ConnectionState::Disconnected) s->textState = ConnectionState::Disconnecting;
    if (s->audioState != ConnectionState::Disconnected) s->audioState = ConnectionState::Disconnecting;
  }
  sendLine(json{{"t", "bye"}}.dump());
  logoutDeadline_ = Clock::now() + options_.logoutWait;
  syncTransmission();
}

void VoiceClient::uninitialize() {
  dropSession();
  impl_->speaker->stop();
  impl_->mixer.clear();
  impl_->tap.close();
  impl_->tapOpened = false;
}

ChannelSession* VoiceClient::findByName(const std::string& name) const {
  for (auto& e : channels_.entries_)
    if (e->channel().name == name) return e.get();
  return nullptr;
}

bool VoiceClient::joinChannel(const std::string& name, ChannelType type, ChatCapability capability,
                              bool switchTransmission, std::optional<Channel3DProperties> props3d) {
  if (state_ != LoginState::LoggedIn) {
    Warn("Voice: cannot join '" + name + "' while " + ToString(state_));
    return false;
  }
  std::string scope = options_.scopeProvider ? options_.scopeProvider() : std::string();
  if (!IsValidChannelName(name) || !IsValidScope(scope)) {
    Error("Voice channel name refused: '" + name + "'");
    return false;
  }
  if (findByName(name)) {
    Info("Voice: channel '" + name + "' is already active");
    return false;
  }
  auto s = std::make_shared<ChannelSession>();
  s->client_ = this;
  s->channel_ = {name, type};
  s->key_ = ChannelId(name);
  s->props3d_ = props3d;
  s->wantText_ = capability != ChatCapability::AudioOnly;
  s->wantAudio_ = capability != ChatCapability::TextOnly;
  s->textState = s->wantText_ ? ConnectionState::Connecting : ConnectionState::Disconnected;
  s->audioState = s->wantAudio_ ? ConnectionState::Connecting : ConnectionState::Disconnected;
  channels_.entries_.push_back(s);
  json j{{"t", "join"}, {"channel", name}, {"scope", scope}, {"type", ToString(type)}, {"text", s->wantText_},
         {"audio", s->wantAudio_}, {"tx", switchTransmission}};
  if (props3d)
    j["pos"] = {{"audibleDistance", props3d->audibleDistance}, {"conversationalDistance", props3d->conversationalDistance},
                {"fade", props3d->audioFadeIntensityByDistance}, {"model", props3d->audioFadeModel}};
  sendLine(j.dump());
  if (switchTransmission) target_ = name;
  syncTransmission();
  return true;
}

void ChannelSession::disconnect() {
  if (client_) client_->leaveChannel(*this);
}

void VoiceClient::leaveChannel(ChannelSession& s) {
  bool already = (s.textState == ConnectionState::Disconnecting || s.textState == ConnectionState::Disconnected) &&
                 (s.audioState == ConnectionState::Disconnecting || s.audioState == ConnectionState::Disconnected);
  bool wasLive = s.textState != ConnectionState::Disconnected || s.audioState != ConnectionState::Disconnected;
  if (s.textState != ConnectionState::Disconnected) s.textState = ConnectionState::Disconnecting;
  if (s.audioState != ConnectionState::Disconnected) s.audioState = ConnectionState::Disconnecting;
  if (already && !wasLive) return;
  if (!already) sendLine(json{{"t", "leave"}, {"channel", s.channel().name}}.dump());
  syncTransmission();
}

void VoiceClient::disconnectAllChannels() {
  auto snapshot = channels_.entries_;
  for (auto& s : snapshot) s->disconnect();
}

void ChannelSession::beginSetAudioConnected(bool on, bool switchTransmission, std::function<void()> callback) {
  if (!client_) return;
  VoiceClient& c = *client_;
  ConnectionState want = on ? ConnectionState::Connected : ConnectionState::Disconnected;
  if (on && switchTransmission) c.target_ = channel_.name;
  if (audioState == want) {
    if (callback) c.nextPump_.push_back(std::move(callback));
    c.syncTransmission();
    return;
  }
  if (textState == ConnectionState::Disconnecting || c.state_ != LoginState::LoggedIn) {
    Warn("Voice: audio change refused on '" + channel_.name + "'");
    return;
  }
  audioState = on ? ConnectionState::Connecting : ConnectionState::Disconnecting;
  if (callback) audioCallbacks_.push_back(std::move(callback));
  c.sendLine(json{{"t", "audio"}, {"channel", channel_.name}, {"on", on}, {"tx", switchTransmission}}.dump());
  c.syncTransmission();
}

bool VoiceClient::sendTextMessage(const std::string& text, const ChannelId& id) {
  ChannelSession* s = channels_.find(id);
  if (!s || s->textState != ConnectionState::Connected) {
    Warn("Voice: text for '" + id.name() + "' dropped: channel not connected");
    return false;
  }
  if (!IsValidText(text)) {
    Warn("Voice: text for '" + id.name() + "' dropped: empty, too long or not UTF-8");
    return false;
  }
  sendLine(json{{"t", "text"}, {"channel", id.name()}, {"msg", text}}.dump());
  return true;
}

void VoiceClient::removeChannel(const std::string& name) {
  std::erase_if(channels_.entries_, [&](const std::shared_ptr<ChannelSession>& s) {
    if (s->channel().name != name) return false;
    s->client_ = nullptr;
    return true;
  });
  if (target_ == name) target_.reset();
}

void VoiceClient::syncTransmission() {
  ChannelSession* t = target_ ? findByName(*target_) : nullptr;
  bool on = state_ == LoginState::LoggedIn && t && t->audioState == ConnectionState::Connected && !input_.muted &&
            impl_->mic != nullptr;
  transmitting_ = on;
  if (impl_->link) impl_->link->setTransmit(on ? target_ : std::nullopt);
  if (state_ == LoginState::LoggedIn) {
    std::pair<std::optional<std::string>, bool> now{target_, bool(input_.muted)};
    if (!txSent_ || *txSent_ != now) {
      txSent_ = now;
      sendLine(json{{"t", "tx"}, {"channel", target_ ? json(*target_) : json(nullptr)}, {"inputMuted", now.second}}.dump());
    }
  }
  syncSpeaker();
}

void VoiceClient::syncSpeaker() {
  bool play = false;
  if (state_ == LoginState::LoggedIn)
    for (auto& s : channels_)
      if (s->audioState == ConnectionState::Connected) play = true;
  if (play && !impl_->speaker->running()) {
    if (!impl_->tapOpened && !impl_->speakerWav.empty()) {
      impl_->tapOpened = true;
      if (!impl_->tap.open(impl_->speakerWav)) Error("Voice: cannot write " + impl_->speakerWav);
    }
    impl_->mixer.setMuted(output_.muted);
    impl_->speaker->start();
  } else if (!play && impl_->speaker->running()) {
    impl_->speaker->stop();
    impl_->mixer.clear();
  }
}

void VoiceClient::handleLoss(const std::string& cause) {
  if (state_ == LoginState::LoggingIn) {
    Info("Voice login failed: " + cause);
    endSession(false);
  } else if (state_ == LoginState::LoggedIn) {
    Info("Voice connection lost: " + cause);
    endSession(true);
  } else if (state_ == LoginState::LoggingOut) {
    endSession(true);
  }
}

namespace {
const std::string* Str(const json& j, const char* k) {
  auto it = j.find(k);
  return it != j.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}
bool Bool(const json& j, const char* k, bool& out) {
  auto it = j.find(k);
  if (it == j.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}
bool ParseParticipant(const json& p, const std::string& self, Participant& out) {
  if (!p.is_object()) return false;
  const std::string *a = Str(p, "account"), *d = Str(p, "displayName");
  if (!a || !d || !Bool(p, "text", out.textConnected) || !Bool(p, "audio", out.audioConnected)) return false;
  out.accountName = *a;
  out.displayName = *d;
  out.isSelf = *a == self;
  return true;
}
}  // namespace

// Thrown inside handleLine for a line the client cannot accept.
struct BadLine {};

void VoiceClient::handleLine(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw BadLine{};
  const std::string* t = Str(j, "t");
  if (!t) throw BadLine{};
  uint64_t gen = generation_;
  if (*t == "pong") return;
  if (*t == "welcome") {
    const std::string* a = Str(j, "account");
    if (!a) throw BadLine{};
    if (state_ != LoginState::LoggingIn) return;
    account_ = *a;
    state_ = LoginState::LoggedIn;
    syncTransmission();
    OnUserLoggedIn.Raise();
    return;
  }
  if (*t == "denied") {
    const std::string* r = Str(j, "reason");
    if (state_ == LoginState::LoggingIn) {
      Info("Voice login failed: " + (r ? *r : std::string("denied")));
      endSession(false);
    }
    return;
  }
  if (*t == "kicked") {
    const std::string* r = Str(j, "reason");
    handleLoss("kicked (" + (r ? *r : std::string("?")) + ")");
    return;
  }
  if (*t == "error") {
    const std::string* c = Str(j, "code");
    Warn("Voice: server error " + (c ? *c : std::string("?")));
    return;
  }
  const std::string* name = Str(j, "channel");
  if (!name) throw BadLine{};
  ChannelSession* s = findByName(*name);
  if (*t == "text" || *t == "archived") {
    const std::string *from = Str(j, "from"), *dn = Str(j, "displayName"), *key = Str(j, "key"), *msg = Str(j, "msg");
    bool self = false;
    if (!from || !dn || !key || !msg || !Bool(j, "self", self)) throw BadLine{};
    if (!s) return;
    TextMessage m{*dn, *from, *msg, *key, std::chrono::system_clock::now(), self, ChannelId(*name)};
    if (*t == "archived") OnArchivedMessage.Raise(m);
    else OnTextMessageReceived.Raise(m.senderDisplayName, m);
    return;
  }
  if (*t == "joined") {
    auto ps = j.find("participants");
    if (ps == j.end() || !ps->is_array()) throw BadLine{};
    std::vector<Participant> list;
    for (auto& p : *ps) {
      Participant part;
      if (!ParseParticipant(p, account_, part)) throw BadLine{};
      list.push_back(std::move(part));
    }
    if (!s || s->textState == ConnectionState::Disconnecting || s->audioState == ConnectionState::Disconnecting) return;
    s->joinedByServer_ = true;
    if (s->wantText_) s->textState = ConnectionState::Connected;
    if (s->wantAudio_) s->audioState = ConnectionState::Connected;
    s->participants_ = list;
    syncTransmission();
    ChannelId id = s->key();
    for (auto& p : list) {
      if (generation_ != gen) return;
      OnParticipantAdded.Raise(p.accountName, id, p);
    }
    return;
  }
  if (*t == "joinFailed") {
    const std::string* r = Str(j, "reason");
    Error("Voice channel join refused: '" + *name + "' (" + (r ? *r : std::string("?")) + ")");
    removeChannel(*name);
    syncTransmission();
    return;
  }
  if (*t == "pJoined") {
    auto p = j.find("p");
    Participant part;
    if (p == j.end() || !ParseParticipant(*p, account_, part)) throw BadLine{};
    if (!s) return;
    s->participants_.push_back(part);
    OnParticipantAdded.Raise(part.accountName, s->key(), part);
    return;
  }
  if (*t == "pLeft") {
    const std::string* a = Str(j, "account");
    if (!a) throw BadLine{};
    if (!s) return;
    Participant gone;
    for (auto& p : s->participants_)
      if (p.accountName == *a) gone = p;
    std::erase_if(s->participants_, [&](const Participant& p) { return p.accountName == *a; });
    impl_->mixer.removeSpeaker(*a);
    if (!gone.accountName.empty()) OnParticipantRemoved.Raise(gone.accountName, s->key(), gone);
    return;
  }
  if (*t == "audioState") {
    bool on = false;
    if (!Bool(j, "on", on)) throw BadLine{};
    if (!s || s->audioState == ConnectionState::Disconnected) return;
    if (s->textState == ConnectionState::Disconnecting) return;
    s->audioState = on ? ConnectionState::Connected : ConnectionState::Disconnected;
    if (!on && target_ == *name) target_.reset();
    syncTransmission();
    auto cbs = std::move(s->audioCallbacks_);
    s->audioCallbacks_.clear();
    for (auto& cb : cbs) {
      if (generation_ != gen) return;
      cb();
    }
    return;
  }
  if (*t == "left") {
    removeChannel(*name);
    syncTransmission();
    return;
  }
  throw BadLine{};
}

void VoiceClient::pump() {
  uint64_t gen = generation_;
  auto due = std::move(nextPump_);
  nextPump_.clear();
  for (auto& cb : due) {
    if (generation_ != gen) break;
    cb();
  }
  if (!impl_->link || generation_ != gen) return;
  auto incoming = impl_->link->take();
  for (auto& in : incoming) {
    if (generation_ != gen || !impl_->link) return;  // a handler ended or replaced the session
    if (in.kind == Incoming::Lost) {
      handleLoss(in.text);
      return;
    }
    try {
      handleLine(in.text);
    } catch (const BadLine&) {
      Warn("Voice: bad line from the server");
      handleLoss("bad line from the server");
      return;
    }
  }
  if (state_ == LoginState::LoggingOut && Clock::now() >= logoutDeadline_) {
    endSession(true);
    return;
  }
  syncTransmission();
}

}  // namespace voicenet
