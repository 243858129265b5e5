/*
 * Relays text and audio between sessions that share a channel. One Impl holds the whole state with
 * no lock around it, so its methods belong on the runner's event loop. A connection enters through
 * adopt, its lines reach onLine, and it has to say hello and get an account before other lines are
 * dispatched by type. conns owns the sessions, while byAccount, byClientId and the participants of
 * a channel hold plain pointers to them, so endSession has to clear those before onClosed lets a
 * session go. Admin commands work on the same state.
 */
#include "services/voice/VoiceServer.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "services/net/LineService.h"
#include "net/voice/VoiceRules.h"

using nlohmann::json;

namespace services {

namespace {
using Clock = std::chrono::steady_clock;
using ChannelKey = std::pair<std::string, std::string>;  // (scope, name)

struct VConn;

// One session's side of a channel: whether it takes text and audio there. The key is kept because
// the session's own map goes by name alone, while the server's channel map needs the scope too.
struct Membership {
  ChannelKey key;
  bool text = false, audio = false;
};

// Names the sender by connection id and not by pointer, since the sender may be gone when the
// channel is released. Ids count up and are not reused, so in that case no participant matches and
// the text goes out as someone else's.
struct HeldText {
  uint64_t senderConn;
  json base;  // the text line without "self"
};

// Lives only while someone is in it: onJoin creates it and leave erases it with the last
// participant, which also ends a hold and discards the held texts. The type is the one given by
// the first to join.
struct VChannel {
  std::string type;
  std::vector<VConn*> participants;  // join order
  bool holding = false;
  std::vector<HeldText> held;
};

// One client connection, logged in or not. joinOrder lists the same names as channels, and target,
// when set, is one of them; code that changes one has to keep the others in step. The owning map
// stores a unique_ptr, so the address stays fixed while others point to it.
struct VConn {
  std::shared_ptr<LineConnection> line;
  uint64_t id = 0;
  bool authed = false;
  std::string account, displayName, clientId, version;
  std::map<std::string, Membership> channels;  // by name (unique within a session)
  std::vector<std::string> joinOrder;
  std::optional<std::string> target;
  bool inputMuted = false;
  uint64_t framesIn = 0, framesRelayed = 0, framesDropped = 0;
  double tokens = 0;
  Clock::time_point lastRefill = Clock::now();
};

// The replace handler substitutes the Unicode replacement character for invalid UTF-8, where the
// default handler would throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json ParticipantJson(const VConn& c, const Membership& m) {
  return {{"account", c.account}, {"displayName", c.displayName}, {"text", m.text}, {"audio", m.audio}};
}
}  // namespace

struct VoiceServer::Impl {
  VoiceServerOptions opt;
  LineServiceRunner runner;
  std::unordered_map<uint64_t, std::unique_ptr<VConn>> conns;
  std::unordered_map<std::string, VConn*> byAccount, byClientId;
  std::map<ChannelKey, VChannel> channels;
  uint64_t nextId = 1, nextKey = 1, nextInjected = 1;
  Clock::time_point refuseUntil{};
  std::mt19937_64 rng{std::random_device{}()};

  void log(const std::string& s) {
    if (opt.log) opt.log(s);
    else std::cerr << s << "\n";
  }

  void adopt(std::shared_ptr<LineConnection> line) {
    auto c = std::make_unique<VConn>();
    c->id = nextId++;
    // The bucket starts full, so a new session can send a burst at once.
    c->tokens = opt.audioBurst;
    c->line = std::move(line);
    VConn* raw = c.get();
    conns[raw->id] = std::move(c);
    // The close callback takes the id and not the pointer, so a report for a session already
    // erased finds no entry in conns and does nothing.
    uint64_t id = raw->id;
    raw->line->start([this, raw](std::string_view l) { onLine(*raw, l); },
                     [this, id](const std::string& reason) { onClosed(id, reason); });
  }

  // Collects first and closes afterwards: a close leads to onClosed, which erases from conns, and
  // that must not happen under the loop over the same map. Silent lines are passed over, so they
  // are not timed out here.
  void checkIdle() {
    auto now = Clock::now();
    std::vector<VConn*> idle;
    for (auto& [id, c] : conns)
      if (c->line->isOpen() && !c->line->silent() && now - c->line->lastReceived() > opt.idleTimeout)
        idle.push_back(c.get());
    for (auto* c : idle) c->line->close("keep-alive timeout");
  }

  std::string who(const VConn& c) const { return c.authed ? c.account : c.line->peer(); }
  void send(VConn& c, const json& j) { c.line->send(Dump(j)); }
  void closeBad(VConn& c, const std::string& reason) { c.line->close(reason); }

  void onClosed(uint64_t id, const std::string& reason) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    VConn& c = *it->second;
    // Logged before endSession, which clears authed and would make who give the peer instead of
    // the account.
    if (reason != "closed by peer" && reason != "bye" && reason != "shutdown") log("voice: closing " + who(c) + ": " + reason);
    endSession(c);
    auto owned = std::shared_ptr<VConn>(std::move(it->second));
    conns.erase(it);
    // The session is destroyed on a later turn of the loop, so a handler that still holds a
    // reference to it in this turn can finish.
    boost::asio::post(runner.io(), [owned] {});
  }

  // Leaves every channel and forgets the session's names (it may still be flushing a last line).
  void endSession(VConn& c) {
    // leave erases from joinOrder, so the loop walks a copy, which also keeps the name passed by
    // reference alive.
    auto order = c.joinOrder;
    for (auto& name : order) leave(c, name, false);
    if (c.authed) {
      if (auto a = byAccount.find(c.account); a != byAccount.end() && a->second == &c) byAccount.erase(a);
      if (auto k = byClientId.find(c.clientId); k != byClientId.end() && k->second == &c) byClientId.erase(k);
    }
    // A second call finds joinOrder empty and authed false and changes nothing. That happens after
    // a kick, a replacement or a bye, when onClosed follows later.
    c.authed = false;
  }

  // Takes the session out of one channel, clears target if it pointed there and tells those who
  // stay. A name not joined returns without a reply, even with tell set. The key is copied before
  // the erase that destroys it, and the session leaves participants before pLeft goes out, so it
  // is not told of its own departure that way.
  void leave(VConn& c, const std::string& name, bool tell) {
    auto m = c.channels.find(name);
    if (m == c.channels.end()) return;
    ChannelKey key = m->second.key;
    c.channels.erase(m);
    std::erase(c.joinOrder, name);
    if (c.target == name) c.target.reset();
    auto ch = channels.find(key);
    if (ch != channels.end()) {
      std::erase(ch->second.participants, &c);
      for (auto* o : ch->second.participants) send(*o, {{"t", "pLeft"}, {"channel", name}, {"account", c.account}});
      if (ch->second.participants.empty()) channels.erase(ch);
    }
    if (tell) send(c, {{"t", "left"}, {"channel", name}});
  }

  // The result points into j and lasts only as long as the parsed line. Null stands for a missing
  // field as well as for one of another type.
  static const std::string* getStr(const json& j, const char* k) {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  }
  // Callers test whether there is a value, not what it is: false is a good field, while a missing
  // one, a 0 or a "true" in quotes gives nullopt.
  static std::optional<bool> getBool(const json& j, const char* k) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  }

  // The client writes frames in one fixed form; reading that form by hand keeps the relay cheap.
  // Anything else goes through the JSON parser.
  static bool FastFrame(std::string_view l, std::string_view& ch, uint64_t& seq, std::string_view& d) {
    // With a channel made of name characters, such as room, the line
    // {"t":"a","c":"room","s":7,"d":"AAAA"} gives ch room, seq 7 and d AAAA. The views point into
    // l. A false return may leave outputs partly written, so they count only on true.
    constexpr std::string_view head = "{\"t\":\"a\",\"c\":\"";
    if (l.substr(0, head.size()) != head) return false;
    size_t i = head.size(), s0 = i;
    while (i < l.size() && voicenet::IsNameChar(l[i])) ++i;
    ch = l.substr(s0, i - s0);
    constexpr std::string_view mid = "\",\"s\":";
    if (l.substr(i, mid.size()) != mid) return false;
    i += mid.size();
    // At most 19 digits are read, and the largest such number, 9999999999999999999, still fits in
    // 64 bits. A 20th digit makes the next literal fail to match, and the line goes to the JSON
    // parser.
    size_t digits = 0;
    seq = 0;
    while (i < l.size() && l[i] >= '0' && l[i] <= '9' && digits < 19) seq = seq * 10 + uint64_t(l[i++] - '0'), ++digits;
    constexpr std::string_view dk = ",\"d\":\"";
    if (digits == 0 || l.substr(i, dk.size()) != dk) return false;
    i += dk.size();
    // Stopping at a backslash sends escaped payloads to the parser too, because the rest is then
    // not exactly the closing quote and brace.
    size_t d0 = i;
    while (i < l.size() && l[i] != '"' && l[i] != '\\') ++i;
    d = l.substr(d0, i - d0);
    return l.substr(i) == "\"}";
  }

  // Malformed lines, wrong fields and unknown types close the connection, while a well-formed
  // request that cannot be met, such as joining a full channel, is answered and the connection
  // stays. The parser is called without exceptions and reports bad input as a discarded value.
  void onLine(VConn& c, std::string_view text) {
    if (c.authed) {
      std::string_view ch, d;
      uint64_t seq;
      if (FastFrame(text, ch, seq, d)) return onFrame(c, ch, seq, d);
    }
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return closeBad(c, "malformed line");
    const std::string* t = getStr(j, "t");
    if (!t) return closeBad(c, "missing type");
    if (!c.authed) {
      if (*t != "hello") return closeBad(c, "expected hello, got " + t->substr(0, 32));
      return onHello(c, j);
    }
    if (*t == "a") return onAudio(c, j);
    if (*t == "join") return onJoin(c, j);
    if (*t == "leave") {
      const std::string* ch = getStr(j, "channel");
      if (!ch) return closeBad(c, "bad leave fields");
      leave(c, *ch, true);
      return;
    }
    if (*t == "audio") return onAudioState(c, j);
    if (*t == "tx") return onTx(c, j);
    if (*t == "text") return onText(c, j);
    if (*t == "ping") return send(c, {{"t", "pong"}});
    if (*t == "bye") {
      // The others see the session leave at once, while its connection stays until the queued
      // output is flushed.
      endSession(c);
      return c.line->closeAfterFlush("bye");
    }
    closeBad(c, "unknown type " + t->substr(0, 32));
  }

  void deny(VConn& c, const std::string& reason) {
    send(c, {{"t", "denied"}, {"reason", reason}});
    c.line->closeAfterFlush("denied " + reason);
  }

  // Adds 32 random bits as eight hex digits, so 42 gives the stem followed by .0000002a, and draws
  // again while a live session has that name. The buffer holds the eight digits and the
  // terminator.
  std::string newAccount(const std::string& displayName) {
    std::string stem = voicenet::AccountStem(displayName);
    for (;;) {
      char suffix[9];
      std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rng() & 0xffffffffu));
      std::string a = stem + "." + suffix;
      if (!byAccount.count(a)) return a;
    }
  }

  // The checks come before the takeover of an older session with the same clientId, so a refused
  // login throws nobody out. endSession frees the old byClientId entry before the new session
  // claims it; when the old connection closes later, its cleanup finds authed false and leaves the
  // new entry alone.
  void onHello(VConn& c, const json& j) {
    const std::string *appId = getStr(j, "appId"), *clientId = getStr(j, "clientId"), *name = getStr(j, "displayName"),
                      *version = getStr(j, "version");
    if (!appId || !clientId || !name || !version) return closeBad(c, "bad hello fields");
    if (Clock::now() < refuseUntil) return deny(c, "Refused");
    if (*appId != opt.appId) return deny(c, "InvalidAuthentication");
    if (!voicenet::IsValidDisplayName(*name)) return deny(c, "InvalidDisplayName");
    if (!chatnet::IsCleanName(*clientId, 64)) return deny(c, "InvalidClientId");
    if (auto old = byClientId.find(*clientId); old != byClientId.end()) {
      VConn& o = *old->second;
      send(o, {{"t", "kicked"}, {"reason", "Replaced"}});
      endSession(o);
      o.line->closeAfterFlush("replaced by a newer session");
    }
    c.authed = true;
    c.account = newAccount(*name);
    c.displayName = *name;
    c.clientId = *clientId;
    c.version = *version;
    byAccount[c.account] = &c;
    byClientId[c.clientId] = &c;
    send(c, {{"t", "welcome"}, {"account", c.account}});
  }

  // The limits are checked with find before channels[key] can create an entry, so a failed join
  // leaves no empty channel behind. A session can hold a name only once, whatever the scope,
  // because its own map goes by name.
  void onJoin(VConn& c, const json& j) {
    const std::string *name = getStr(j, "channel"), *scope = getStr(j, "scope"), *type = getStr(j, "type");
    auto text = getBool(j, "text"), audio = getBool(j, "audio"), tx = getBool(j, "tx");
    if (!name || !scope || !type || !text || !audio || !tx) return closeBad(c, "bad join fields");
    if (!voicenet::IsValidChannelName(*name) || !voicenet::IsValidScope(*scope))
      return send(c, {{"t", "joinFailed"}, {"channel", *name}, {"reason", "BadChannelName"}});
    if (c.channels.count(*name)) return send(c, {{"t", "joinFailed"}, {"channel", *name}, {"reason", "AlreadyJoined"}});
    ChannelKey key{*scope, *name};
    auto existing = channels.find(key);
    if (c.channels.size() >= voicenet::kMaxChannelsPerSession ||
        (existing != channels.end() && existing->second.participants.size() >= voicenet::kMaxParticipantsPerChannel))
      return send(c, {{"t", "joinFailed"}, {"channel", *name}, {"reason", "Full"}});
    VChannel& ch = channels[key];
    if (ch.participants.empty()) ch.type = *type;
    Membership m{key, *text, *audio};
    c.channels[*name] = m;
    c.joinOrder.push_back(*name);
    if (*tx) c.target = *name;
    // The list has the others in join order and the newcomer last. The newcomer enters
    // participants only after pJoined went out, so it learns of itself from the joined line alone.
    json plist = json::array();
    for (auto* o : ch.participants) plist.push_back(ParticipantJson(*o, o->channels.at(*name)));
    plist.push_back(ParticipantJson(c, m));
    for (auto* o : ch.participants) send(*o, {{"t", "pJoined"}, {"channel", *name}, {"p", ParticipantJson(c, m)}});
    ch.participants.push_back(&c);
    send(c, {{"t", "joined"}, {"channel", *name}, {"participants", plist}});
  }

  // Turning audio on moves the transmit target here only if tx is set too; turning it off clears
  // the target only if it was this channel.
  void onAudioState(VConn& c, const json& j) {
    const std::string* name = getStr(j, "channel");
    auto on = getBool(j, "on"), tx = getBool(j, "tx");
    if (!name || !on || !tx) return closeBad(c, "bad audio fields");
    auto m = c.channels.find(*name);
    if (m == c.channels.end()) return send(c, {{"t", "error"}, {"code", "NotJoined"}, {"channel", *name}});
    m->second.audio = *on;
    if (*on && *tx) c.target = *name;
    if (!*on && c.target == *name) c.target.reset();
    send(c, {{"t", "audioState"}, {"channel", *name}, {"on", *on}});
  }

  // A null channel clears the target. The name of a channel not joined leaves the old target as it
  // is, without a reply, so target stays one of the session's channels.
  void onTx(VConn& c, const json& j) {
    auto muted = getBool(j, "inputMuted");
    auto it = j.find("channel");
    if (!muted || it == j.end() || !(it->is_null() || it->is_string())) return closeBad(c, "bad tx fields");
    c.inputMuted = *muted;
    if (it->is_null()) c.target.reset();
    else if (c.channels.count(it->get<std::string>())) c.target = it->get<std::string>();
  }

  // Serializes the line for the others once and shares the bytes; the sender's own copy differs in
  // self. Participants with text off are skipped. A senderConn of 0 matches nobody, because
  // connection ids start at 1.
  void sendText(VChannel& ch, uint64_t senderConn, const json& base) {
    json other = base, mine = base;
    other["self"] = false;
    mine["self"] = true;
    auto otherLine = std::make_shared<const std::string>(Dump(other) + "\n");
    const std::string name = base["channel"].get<std::string>();
    for (auto* o : ch.participants) {
      auto m = o->channels.find(name);
      if (m == o->channels.end() || !m->second.text) continue;
      if (o->id == senderConn) send(*o, mine);
      else o->line->send(otherLine);
    }
  }

  void onText(VConn& c, const json& j) {
    const std::string *name = getStr(j, "channel"), *msg = getStr(j, "msg");
    if (!name || !msg) return closeBad(c, "bad text fields");
    if (!voicenet::IsValidText(*msg)) return send(c, {{"t", "error"}, {"code", "MessageTooLong"}, {"channel", *name}});
    auto m = c.channels.find(*name);
    if (m == c.channels.end() || !m->second.text)
      return send(c, {{"t", "error"}, {"code", "NotJoined"}, {"channel", *name}});
    json base{{"t", "text"}, {"channel", *name}, {"from", c.account}, {"displayName", c.displayName},
              {"key", "m" + std::to_string(nextKey++)}, {"msg", *msg}};
    VChannel& ch = channels.at(m->second.key);
    // A held text already has its key, so keys follow the order of arrival and not of delivery.
    if (ch.holding) ch.held.push_back({c.id, std::move(base)});
    else sendText(ch, c.id, base);
  }

  // A token bucket: the time since the last call earns audioRate tokens a second, up to
  // audioBurst, and a frame costs one. With the defaults of 60 and 20, a pause of 0.1 s earns 6
  // tokens, and a third of a second fills an empty bucket.
  bool takeToken(VConn& c) {
    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - c.lastRefill).count();
    c.lastRefill = now;
    c.tokens = std::min(opt.audioBurst, c.tokens + dt * opt.audioRate);
    if (c.tokens < 1.0) return false;
    c.tokens -= 1.0;
    return true;
  }

  // Takes the frames FastFrame turned down. A negative or fractional s is not an unsigned number
  // and closes the connection.
  void onAudio(VConn& c, const json& j) {
    const std::string *ch = getStr(j, "c"), *d = getStr(j, "d");
    auto s = j.find("s");
    if (!ch || !d || s == j.end() || !s->is_number_unsigned()) return closeBad(c, "bad audio frame fields");
    onFrame(c, *ch, s->get<uint64_t>(), *d);
  }

  void onFrame(VConn& c, std::string_view ch, uint64_t seq, std::string_view d) {
    auto size = voicenet::Base64DecodedSize(d);
    if (!size || *size == 0 || *size > voicenet::kMaxOpusBytes)
      return closeBad(c, "audio payload not valid base64 of 1-1275 bytes");
    ++c.framesIn;
    auto m = c.channels.find(std::string(ch));
    // takeToken stands last, so a frame dropped for another reason spends no token.
    if (m == c.channels.end() || !m->second.audio || !c.target || *c.target != ch || !takeToken(c)) {
      ++c.framesDropped;
      return;
    }
    auto chan = channels.find(m->second.key);
    if (chan == channels.end()) return;
    // Built once, the same bytes queued to every recipient (names and base64 need no escaping).
    std::string line;
    // The fixed text takes 36 bytes, which leaves 12 for the digits of seq; a longer number only
    // makes the string grow.
    line.reserve(d.size() + ch.size() + c.account.size() + 48);
    line += "{\"t\":\"a\",\"c\":\"";
    line += m->first;
    line += "\",\"f\":\"";
    line += c.account;
    line += "\",\"s\":";
    line += std::to_string(seq);
    line += ",\"d\":\"";
    line += d;
    line += "\"}\n";
    auto shared = std::make_shared<const std::string>(std::move(line));
    for (auto* o : chan->second.participants) {
      if (o == &c) continue;
      auto om = o->channels.find(m->first);
      if (om == o->channels.end() || !om->second.audio) continue;
      // Counted per recipient: one frame to three listeners adds 1 to framesIn and 3 to
      // framesRelayed.
      c.framesDropped += o->line->sendDroppable(shared, c.id, opt.maxQueuedFramesPerSpeaker);
      ++c.framesRelayed;
    }
  }

  // A name can exist in several scopes, and the admin commands that use this give only the name,
  // so they act on each match.
  std::vector<std::pair<ChannelKey, VChannel*>> channelsNamed(const std::string& name) {
    std::vector<std::pair<ChannelKey, VChannel*>> out;
    for (auto& [k, ch] : channels)
      if (k.second == name) out.push_back({k, &ch});
    return out;
  }

  json dump() {
    json s = json::array();
    for (auto& [acct, c] : byAccount) {
      json chs = json::array();
      for (auto& n : c->joinOrder) {
        auto& m = c->channels.at(n);
        chs.push_back({{"name", n}, {"scope", m.key.first}, {"text", m.text}, {"audio", m.audio}});
      }
      s.push_back({{"account", acct}, {"displayName", c->displayName}, {"clientId", c->clientId}, {"channels", chs},
                   {"tx", c->target ? json(*c->target) : json(nullptr)}, {"inputMuted", c->inputMuted},
                   {"framesIn", c->framesIn}, {"framesRelayed", c->framesRelayed}, {"framesDropped", c->framesDropped}});
    }
    json ch = json::array();
    for (auto& [k, v] : channels) {
      json ps = json::array();
      for (auto* o : v.participants) ps.push_back(o->account);
      ch.push_back({{"scope", k.first}, {"name", k.second}, {"type", v.type}, {"participants", ps}, {"held", v.held.size()}});
    }
    return {{"ok", true}, {"sessions", s}, {"channels", ch}};
  }

  json command(const std::vector<std::string>& w) {
    auto err = [](const std::string& e) { return json{{"ok", false}, {"error", e}}; };
    if (w.empty()) return err("empty command");
    const std::string& cmd = w[0];
    if (cmd == "dump") return dump();
    if (cmd == "kill" || cmd == "drop" || cmd == "kick") {
      if (w.size() < 2) return err("usage: voice " + cmd + " <account>");
      auto it = byAccount.find(w[1]);
      if (it == byAccount.end()) return err("no session " + w[1]);
      VConn& c = *it->second;
      // kill closes without a message to the client, drop keeps the session but silences its line,
      // and kick gives the reason, ends the session and closes after the flush.
      if (cmd == "kill") c.line->close("killed by admin");
      else if (cmd == "drop") c.line->goSilent();
      else {
        send(c, {{"t", "kicked"}, {"reason", w.size() > 2 ? w[2] : "Kick"}});
        endSession(c);
        c.line->closeAfterFlush("kicked");
      }
      return {{"ok", true}};
    }
    if (cmd == "refuse") {
      if (w.size() < 2) return err("usage: voice refuse <seconds>");
      // Fractions work: 2.5 gives 2500 ms. A 0, or a word that is not a number, ends the refusal,
      // since onHello refuses only while the time is before refuseUntil.
      refuseUntil = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(std::atof(w[1].c_str()) * 1000));
      return {{"ok", true}};
    }
    if (cmd == "hold" || cmd == "release") {
      if (w.size() < 2) return err("usage: voice " + cmd + " <channel>");
      auto found = channelsNamed(w[1]);
      if (found.empty()) return err("no channel " + w[1]);
      for (auto& [k, ch] : found) {
        ch->holding = cmd == "hold";
        if (!ch->holding) {
          auto held = std::move(ch->held);
          ch->held.clear();
          // Held texts go out in order of arrival to those in the channel now, not to those
          // present when they were written.
          for (auto& h : held) sendText(*ch, h.senderConn, h.base);
        }
      }
      return {{"ok", true}};
    }
    if (cmd == "inject") {
      if (w.size() < 4) return err("usage: voice inject <channel> <displayName> <text> [archived]");
      auto found = channelsNamed(w[1]);
      if (found.empty()) return err("no channel " + w[1]);
      // The last word counts as the mark only from the fifth word on: "inject room Ann hi there
      // archived" sends "hi there" as archived, while "inject room Ann archived" sends the text
      // "archived".
      bool archived = w.size() > 4 && w.back() == "archived";
      std::string text = w[3];
      for (size_t k = 4; k < w.size() - (archived ? 1 : 0); ++k) text += " " + w[k];
      std::string account = "injected." + std::to_string(nextInjected++);
      for (auto& [k, ch] : found) {
        json base{{"t", archived ? "archived" : "text"}, {"channel", w[1]}, {"from", account}, {"displayName", w[2]},
                  {"key", "m" + std::to_string(nextKey++)}, {"msg", text}};
        // Goes out even while the channel is held, since holding is not looked at here.
        sendText(*ch, 0, base);
      }
      return {{"ok", true}};
    }
    return err("unknown command " + cmd);
  }

  void shutdown() {
    CloseAllForShutdown(conns, [this](VConn& c) { send(c, {{"t", "kicked"}, {"reason", "Shutdown"}}); });
  }
};

VoiceServer::VoiceServer(VoiceServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->opt = std::move(options); }

VoiceServer::~VoiceServer() { Stop(); }

void VoiceServer::Start() {
  auto& d = *impl_;
  // The callbacks refer to the Impl, which stays at one address because it is held by unique_ptr.
  d.runner.start(
      LineConfigFrom("voice", d.opt, chatnet::kMaxLineBytes), [&d](std::shared_ptr<LineConnection> l) { d.adopt(std::move(l)); }, [&d] { d.checkIdle(); },
      [&d](const std::vector<std::string>& words) { return Dump(d.command(words)); });
}

void VoiceServer::Stop() {
  auto& d = *impl_;
  // Makes a second Stop return at once, such as the one from the destructor.
  if (!d.runner.running()) return;
  d.runner.stop([&d] { d.shutdown(); }, [&d] {
    // Answers true as long as a session still has bytes queued, such as the farewell that shutdown
    // has just sent.
    for (auto& [id, c] : d.conns)
      if (c->line->queuedBytes() > 0) return true;
    return false;
  });
  d.conns.clear();
  d.byAccount.clear();
  d.byClientId.clear();
  d.channels.clear();
}

uint16_t VoiceServer::port() const { return impl_->runner.port(); }
double VoiceServer::loopCpuSeconds() const { return impl_->runner.cpuSeconds(); }
std::string VoiceServer::admin(const std::string& command) { return impl_->runner.admin(command); }

}  // namespace services
