/*
 * Runs one voice and text chat session over a line-based connection, driven by the owner's calls
 * to pump(). Each pump runs deferred callbacks, lets the link move bytes and microphone audio,
 * passes control lines to handleLine(), then checks for a lost link and the logout deadline. Audio
 * lines leave that path early and go to the mixer, from which the speaker output takes its blocks.
 * syncTransmission() derives from the session, channel and mute state whether the microphone
 * transmits and the speaker runs. Handlers may end or replace the session, so loops compare
 * generation_ before they go on.
 */
#include "net/voice/VoiceClient.h"


#include <nlohmann/json.hpp>

#include <cstdlib>
#include <map>
#include <random>

#include "net/chat/ChatClient.h"
#include "net/transport/LineTransport.h"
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

// The value is stored before the callback runs, so a callback that reads the switch sees the new
// state. Assigning the same value again still calls it.
MuteSwitch& MuteSwitch::operator=(bool v) {
  value_.store(v);
  if (onChange_) onChange_(v);
  return *this;
}

const std::string& VoiceClient::ProcessClientId() {
  // Drawn once on first use and then kept, so repeated logins without a configured clientId
  // present the same id. The buffer holds 16 hex digits and the terminator.
  static const std::string id = [] {
    std::random_device rd;
    std::mt19937_64 rng((uint64_t(rd()) << 32) ^ rd() ^ uint64_t(Clock::now().time_since_epoch().count()));
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
    return std::string(buf);
  }();
  return id;
}

// ---- the connection of one session, moved forward by pump() -----------------------------------

namespace {

// One session's socket, microphone encoding and pings. No thread: pump() polls it once a frame, so
// capture catches up on whatever the microphone gathered since (the devices keep their own threads).
class Link {
 public:
  // The options, the mixer and the mute flag are held by reference and must outlive the link. The
  // microphone is shared, so it survives the link and serves the next login.
  Link(const std::string& host, uint16_t port, const VoiceClientOptions& opt, Mixer& mixer,
       std::shared_ptr<Microphone> mic, const std::atomic<bool>& inputMuted)
      : transport_(lineio::LineTransport::Limits{chatnet::kMaxLineBytes, 4u << 20}),
        opt_(opt),
        mixer_(mixer),
        mic_(std::move(mic)),
        inputMuted_(inputMuted) {
    transport_.Connect(host, port);
    // Starting both clocks here keeps the first ping back until a full interval has passed.
    lastSent_ = lastPing_ = Clock::now();
  }
  ~Link() { stop(false); }

  void send(std::string_view line) {
    transport_.Send(line);
    lastSent_ = Clock::now();
  }

  // Writes what the socket takes at once (when asked), then closes and releases the microphone.
  void stop(bool flushFirst) {
    if (flushFirst) transport_.Flush();
    transport_.Close();
    if (mic_ && mic_->isOpen()) mic_->close();  // capture is open only while transmitting
  }

  // Only records the wish; the microphone is opened or closed by the next capture().
  void setTransmit(const std::optional<std::string>& channel) {
    txChannel_ = channel ? *channel : std::string();
    transmit_ = channel.has_value();
  }

  // Moves the connection forward: connect, read, capture, ping, write.
  void poll() {
    auto now = Clock::now();
    transport_.Poll();
    if (transport_.open()) {
      // Capture runs before the ping test because a frame it sends renews lastSent_. With an
      // interval of 5 s, say, a client that sends audio constantly but has received nothing for 5
      // s still pings, and lastPing_ holds that to one ping per 5 s.
      capture(now);
      // Audio keeps the server's side alive; a speaker who hears nothing still needs answers to
      // know the server is there, so ping on silence in either direction.
      if (now - lastPing_ >= opt_.pingInterval &&
          (now - lastSent_ >= opt_.pingInterval || now - transport_.lastReceived() >= opt_.pingInterval)) {
        send("{\"t\":\"ping\"}");
        lastPing_ = now;
      }
      transport_.Flush();
    }
  }

  // The next control line; audio lines met on the way are handed to the mixer.
  bool nextLine(std::string& line) {
    while (transport_.NextLine(line)) {
      if (line.empty()) continue;
      // Compares the exact first ten bytes, closing quote included, so a type such as audioState
      // does not match. An audio line with spaces or another key order would go on to handleLine()
      // and be rejected there as a bad line.
      if (line.compare(0, 10, "{\"t\":\"a\",\"") == 0) {
        handleAudioLine(line);
        continue;
      }
      return true;
    }
    return false;
  }

  // Why the link is gone ("" while it lives), once its received lines are taken.
  std::string lossCause(Clock::time_point now) const {
    using S = lineio::LineTransport::Status;
    // For a closed transport the specific causes are tested first, and a close by the server is
    // what remains.
    if (transport_.status() == S::Closed) {
      if (transport_.failedToConnect()) return "server unreachable";
      if (transport_.lineTooLong()) return "bad line from the server";
      if (transport_.error().starts_with("output queue")) return "server not reading";
      return "connection closed by the server";
    }
    if (transport_.status() == S::Connecting && now - transport_.connectStarted() > opt_.timeout) return "connect timeout";
    // The pings from poll() draw answers that renew lastReceived() on a quiet link, so the timeout
    // has to be longer than the ping interval.
    if (transport_.open() && now - transport_.lastReceived() > opt_.timeout) return "server timeout";
    return {};
  }

  uint64_t framesSent() const { return framesSent_; }

 private:
  void handleAudioLine(const std::string& line) {
    // Parsing without exceptions gives a discarded value for broken JSON. find() on it returns
    // end(), so it is dropped by the same test as a missing field. A negative sequence number
    // fails that test too, as it is not unsigned.
    json j = json::parse(line, nullptr, false);
    auto f = j.find("f"), s = j.find("s"), d = j.find("d");
    if (f == j.end() || !f->is_string() || s == j.end() || !s->is_number_unsigned() || d == j.end() || !d->is_string())
      return;  // relayed by the server: a bad frame is only dropped
    auto bytes = Base64Decode(d->get_ref<const std::string&>());
    if (!bytes) return;
    mixer_.push(f->get<std::string>(), s->get<uint64_t>(), std::move(*bytes));
  }

  // Drains the microphone in whole frames, so a late pump sends several at once. With 960-sample
  // frames, a backlog of 2400 samples gives two packets and leaves 480 in frame_, and the next
  // call asks for only the 480 still needed.
  void capture(Clock::time_point now) {
    if (!mic_) return;
    if (!transmit_ || inputMuted_.load()) {
      if (mic_->isOpen()) mic_->close();
      // Drops the partial frame, so old samples are not joined to new speech when transmission
      // resumes.
      fill_ = 0;
      return;
    }
    // A failed open is not reported; the next poll() tries again.
    if (!mic_->isOpen() && !mic_->open()) return;
    for (;;) {
      size_t got = mic_->read(frame_.data() + fill_, kFrameSamples - fill_);
      fill_ += got;
      if (fill_ < static_cast<size_t>(kFrameSamples)) break;
      fill_ = 0;
      if (inputMuted_.load()) continue;  // muted between reads: discard before encoding
      if (opt_.captureTap) opt_.captureTap(frame_.data(), kFrameSamples);
      auto packet = encoder_.encode(frame_.data());
      // A frame that fails to encode is skipped before a sequence number is taken, so it leaves no
      // gap in the numbering.
      if (packet.empty()) continue;
      // Each channel has its own count, starting at 0 and kept for the life of the link. Switching
      // away from a channel and back continues its numbers instead of repeating them.
      uint64_t seq = seq_[txChannel_]++;
      // The line is built in a reused string with t first, the form nextLine() looks for. The
      // channel name goes in unescaped, so channel names must stay free of characters that JSON
      // escapes.
      line_.assign("{\"t\":\"a\",\"c\":\"").append(txChannel_).append("\",\"s\":").append(std::to_string(seq));
      line_.append(",\"d\":\"").append(Base64Encode(packet.data(), packet.size())).append("\"}");
      transport_.Send(line_);
      ++framesSent_;
      lastSent_ = now;
    }
  }

  lineio::LineTransport transport_;
  const VoiceClientOptions& opt_;
  Mixer& mixer_;
  std::shared_ptr<Microphone> mic_;
  const std::atomic<bool>& inputMuted_;
  OpusFrameEncoder encoder_;
  std::vector<int16_t> frame_ = std::vector<int16_t>(kFrameSamples);
  // Samples already waiting in frame_, carried over between polls; below a full frame whenever
  // capture() returns.
  size_t fill_ = 0;
  std::map<std::string, uint64_t> seq_;
  std::string txChannel_, line_;
  bool transmit_ = false;
  uint64_t framesSent_ = 0;
  Clock::time_point lastSent_, lastPing_;
};

}  // namespace

// Members are destroyed in reverse order, so the mixer outlives the link and the speaker output,
// which refer to it. The tap goes before the speaker that feeds it, so the speaker must be stopped
// first, as uninitialize() does.
struct VoiceClient::Impl {
  Mixer mixer;
  std::unique_ptr<Link> link;
  std::shared_ptr<Microphone> mic;
  // Borrowed pointer into mic, set only when a WAV file stands in for the device; it is there for
  // micPosition().
  WavMicrophone* wavMic = nullptr;
  bool micChecked = false;
  std::unique_ptr<SpeakerOutput> speaker;
  WavWriter tap;
  bool tapOpened = false;
  std::string speakerWav;
  // Frames sent by links already closed. After one link with 120 frames, a second that has sent 30
  // makes framesSent() report 150.
  uint64_t sentBefore = 0;
};

// Only wires the parts together: the connection waits for login(), and the speaker is started by
// syncSpeaker() once a channel has audio.
VoiceClient::VoiceClient(VoiceClientOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  if (options_.micWavPath.empty()) options_.micWavPath = Defaults().micWavPath;
  impl_->speakerWav = options_.speakerWavPath.empty() ? Defaults().speakerWavPath : options_.speakerWavPath;
  impl_->mixer.onDecodeError = [](const std::string& speaker) { Warn("Voice: cannot decode audio from " + speaker); };
  // Output mute goes straight to the mixer instead of waiting for the next pump().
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

// Looks for a microphone once and keeps the answer, so a device plugged in later is not noticed
// and a failed WAV load is not retried. A configured WAV path rules out the real device even when
// loading it fails.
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

// Without a link the line is silently dropped.
void VoiceClient::sendLine(const std::string& line) {
  if (impl_->link) impl_->link->send(line);
}

// Empty server settings throw, while a refused name is only logged. Both checks come before
// dropSession(), so a failed call leaves a running session as it was.
void VoiceClient::login(const std::string& displayName) {
  if (options_.server.empty()) throw VoiceError("voice server settings are empty");
  if (!IsValidDisplayName(displayName)) {
    Error("Voice: display name refused for login");
    return;
  }
  if (state_ != LoginState::LoggedOut) dropSession();
  // Must come before the link is built, because the link takes its own shared pointer to the
  // microphone.
  hasMicrophone();
  // dropSession() is skipped when already logged out, so the count is raised here too. A login
  // made from a deferred callback is then noticed by the pump() that ran it.
  ++generation_;
  displayName_ = displayName;
  account_.clear();
  state_ = LoginState::LoggingIn;
  impl_->link = std::make_unique<Link>(options_.server.host, options_.server.port, options_, impl_->mixer, impl_->mic,
                                       input_.muted.value_);
  // The hello is handed over before the first poll(), so it relies on the transport keeping lines
  // until the connection is open.
  impl_->link->send(json{{"t", "hello"}, {"appId", options_.server.appId}, {"clientId", options_.clientId.empty() ? ProcessClientId() : options_.clientId},
                         {"displayName", displayName}, {"version", "1"}}
                        .dump());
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
  // Raised first, so the loops in pump() and handleLine() stop as soon as the handler that caused
  // this returns.
  ++generation_;
  if (impl_->link) {
    impl_->link->send(json{{"t", "bye"}}.dump());
    impl_->link->stop(true);
    // The count has to be saved before the link that holds it is destroyed.
    impl_->sentBefore += impl_->link->framesSent();
    impl_->link.reset();
  }
  channels_.entries_.clear();
  // Deferred callbacks belong to the old session and are discarded without being run.
  nextPump_.clear();
  target_.reset();
  txSent_.reset();
  transmitting_ = false;
  state_ = LoginState::LoggedOut;
  account_.clear();
  displayName_.clear();
  // The state is already LoggedOut here, which makes this stop the speaker and empty the mixer.
  syncSpeaker();
}

void VoiceClient::endSession(bool raiseLoggedOut) {
  dropSession();
  // Raised after everything is reset, so a handler sees LoggedOut and can call login() itself.
  if (raiseLoggedOut) OnUserLoggedOut.Raise();
}

// Starts an orderly exit and keeps the link. pump() finishes it when the connection goes away or
// logoutWait runs out, whichever comes first, and OnUserLoggedOut is raised then.
void VoiceClient::logout() {
  if (state_ != LoginState::LoggedIn && state_ != LoginState::LoggingIn) return;
  state_ = LoginState::LoggingOut;
  for (auto& s : channels_) {
    if (s->textState != ConnectionState::Disconnected) s->textState = ConnectionState::Disconnecting;
    if (s->audioState != ConnectionState::Disconnected) s->audioState = ConnectionState::Disconnecting;
  }
  sendLine(json{{"t", "bye"}}.dump());
  logoutDeadline_ = Clock::now() + options_.logoutWait;
  // With the state no longer LoggedIn, this stops the microphone and speaker and sends no tx line.
  syncTransmission();
}

// The speaker stops before the mixer is cleared and the tap closed, because it draws from one and
// writes to the other. Resetting tapOpened lets a later login open the file again.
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

// True means only that the request was made. The outcome arrives later as a joined line, or as
// joinFailed, which removes the session.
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
  // A channel that is still leaving counts as active, so its name cannot be joined again until the
  // server's reply has removed it.
  if (findByName(name)) {
    Info("Voice: channel '" + name + "' is already active");
    return false;
  }
  auto s = std::make_shared<ChannelSession>();
  s->client_ = this;
  s->channel_ = {name, type};
  s->key_ = ChannelId(name);
  s->props3d_ = props3d;
  // A medium that was not asked for starts as Disconnected, and the joined line leaves it so.
  // TextOnly, for example, gives text Connecting and audio Disconnected.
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
  // The target may be set this early because syncTransmission() holds audio back until the
  // channel's audio is Connected.
  if (switchTransmission) target_ = name;
  syncTransmission();
  return true;
}

void ChannelSession::disconnect() {
  if (client_) client_->leaveChannel(*this);
}

void VoiceClient::leaveChannel(ChannelSession& s) {
  // Both flags are read before the states change. With text Connected and audio Disconnected, text
  // turns to Disconnecting and one leave line is sent; a second call finds nothing connected or
  // connecting and sends no other. The session stays listed until the server's left line.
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
  // The copied shared pointers keep the sessions alive and the loop valid if the list changes
  // meanwhile.
  auto snapshot = channels_.entries_;
  for (auto& s : snapshot) s->disconnect();
}

// The callback carries no result and runs on either answer, so the caller has to read audioState
// in it. A refused request does not run it.
void ChannelSession::beginSetAudioConnected(bool on, bool switchTransmission, std::function<void()> callback) {
  if (!client_) return;
  VoiceClient& c = *client_;
  ConnectionState want = on ? ConnectionState::Connected : ConnectionState::Disconnected;
  if (on && switchTransmission) c.target_ = channel_.name;
  if (audioState == want) {
    // Nothing has to change, yet the callback still waits for the next pump(), so it does not run
    // inside the caller's own call.
    if (callback) c.nextPump_.push_back(std::move(callback));
    c.syncTransmission();
    return;
  }
  if (textState == ConnectionState::Disconnecting || c.state_ != LoginState::LoggedIn) {
    Warn("Voice: audio change refused on '" + channel_.name + "'");
    return;
  }
  audioState = on ? ConnectionState::Connecting : ConnectionState::Disconnecting;
  // Requests may pile up here; the first audioState line that is accepted runs all callbacks
  // waiting at that time.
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
    // Callers may still hold the session. Without a client, its disconnect() and
    // beginSetAudioConnected() do nothing.
    s->client_ = nullptr;
    return true;
  });
  // Otherwise a later join under the same name would transmit without having asked for it.
  if (target_ == name) target_.reset();
}

// Can be called at any time, since it derives everything from the current state. Audio flows only
// when logged in, unmuted, with a microphone and a target channel whose audio is Connected.
void VoiceClient::syncTransmission() {
  ChannelSession* t = target_ ? findByName(*target_) : nullptr;
  bool on = state_ == LoginState::LoggedIn && t && t->audioState == ConnectionState::Connected && !input_.muted &&
            impl_->mic != nullptr;
  transmitting_ = on;
  if (impl_->link) impl_->link->setTransmit(on ? target_ : std::nullopt);
  if (state_ == LoginState::LoggedIn) {
    std::pair<std::optional<std::string>, bool> now{target_, bool(input_.muted)};
    // Sends only when the target or mute differs from what was last sent, so calling this on each
    // pump adds no traffic. Muting with an unchanged target sends one line, and unmuting another.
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
      // Set even if the open fails, so the error is logged once and not at each sync.
      impl_->tapOpened = true;
      if (!impl_->tap.open(impl_->speakerWav)) Error("Voice: cannot write " + impl_->speakerWav);
    }
    impl_->mixer.setMuted(output_.muted);
    impl_->speaker->start();
  } else if (!play && impl_->speaker->running()) {
    impl_->speaker->stop();
    // Frames still buffered would otherwise be heard when the speaker next starts.
    impl_->mixer.clear();
  }
}

// A failed login raises no OnUserLoggedOut, as no login was announced. While logging out, a lost
// connection is the expected end, so it is not logged.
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
// On false, out may be partly filled, and the callers discard it by throwing. The self flag comes
// from comparing with the account given in the welcome line.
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

// Session-wide types come first; after them a line without a channel name is bad. For text,
// joined, pJoined, pLeft and audioState, the fields are checked before the session is looked at. A
// malformed line therefore fails even for an unknown channel, while a well-formed one is ignored
// there.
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
    // A welcome that crosses with logout() must not bring the session back.
    if (state_ != LoginState::LoggingIn) return;
    account_ = *a;
    state_ = LoginState::LoggedIn;
    // Runs before the event, so the server has the current target and mute before anything a
    // handler sends.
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
    // The time is that of arrival, for archived messages as well.
    TextMessage m{*dn, *from, *msg, *key, std::chrono::system_clock::now(), self, ChannelId(*name)};
    if (*t == "archived") OnArchivedMessage.Raise(m);
    else OnTextMessageReceived.Raise(m.senderDisplayName, m);
    return;
  }
  if (*t == "joined") {
    auto ps = j.find("participants");
    if (ps == j.end() || !ps->is_array()) throw BadLine{};
    std::vector<Participant> list;
    // The whole list is parsed before any state changes, so one bad entry leaves the channel
    // untouched.
    for (auto& p : *ps) {
      Participant part;
      if (!ParseParticipant(p, account_, part)) throw BadLine{};
      list.push_back(std::move(part));
    }
    // A joined line that crosses with a leave or an audio switch-off must not turn Disconnecting
    // back into Connected.
    if (!s || s->textState == ConnectionState::Disconnecting || s->audioState == ConnectionState::Disconnecting) return;
    s->joinedByServer_ = true;
    if (s->wantText_) s->textState = ConnectionState::Connected;
    if (s->wantAudio_) s->audioState = ConnectionState::Connected;
    s->participants_ = list;
    syncTransmission();
    // The key is copied and the loop runs over the local list, because a handler may remove the
    // session s points to.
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
    // Copied before the erase so the event can still describe the participant. An empty account
    // name afterwards means nobody matched, and no event is raised.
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
    // Switching audio off also gives up the transmit target, so switching it on again transmits
    // only if that is requested.
    if (!on && target_ == *name) target_.reset();
    syncTransmission();
    // Moved out first, so a callback may make a new audio request, or cause the session to be
    // removed, without disturbing this loop.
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
  // Taking the list first means a callback queued by a callback runs at the next pump, not in this
  // one.
  auto due = std::move(nextPump_);
  nextPump_.clear();
  for (auto& cb : due) {
    if (generation_ != gen) break;
    cb();
  }
  if (!impl_->link || generation_ != gen) return;
  impl_->link->poll();
  std::string line;
  while (impl_->link->nextLine(line)) {
    try {
      handleLine(line);
    } catch (const BadLine&) {
      Warn("Voice: bad line from the server");
      handleLoss("bad line from the server");
      return;
    }
    if (generation_ != gen || !impl_->link) return;  // a handler ended or replaced the session
  }
  // Checked after the lines are drained, so a kicked line received just before the close is
  // reported as the cause instead of the close itself.
  if (std::string cause = impl_->link->lossCause(Clock::now()); !cause.empty()) {
    handleLoss(cause);
    return;
  }
  // Ends the logout even if the server does not close the connection.
  if (state_ == LoginState::LoggingOut && Clock::now() >= logoutDeadline_) {
    endSession(true);
    return;
  }
  // The constructor attaches no callback to the input mute, so this is where a change to it
  // reaches transmitting_ and the server.
  syncTransmission();
}

}  // namespace voicenet
