// rtbot: a scriptable bot on the realtime client library, for multi-process checks against a
// running zorvik-services. One command per argument (or per stdin line with "-"):
//   connect <host> <port>      nick <name>            lobby
//   create <room> <maxPlayers> join <room>            retryjoin <room> <ms>   leave
//   listen <view> <method>     rpc <view> <method> <All|Others|MasterClient> [i:5 f:1.5 b:true s:text n:]
//   expect <event> [ms]        wait <ms>              disconnect
// Events are written like "joined", "entered:2:Bob", "left:2", "masterSwitched:2",
// "joinFailed:32765:Game full", "list:room 1/2 open visible" (one update; rooms joined by ","),
// "list:room removed", "rpc:Hello(7, \"hi\")". Exit code 0 when every expectation is met,
// 1 on a mismatch or time-out, 2 on a bad script.
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/realtime/Client.h"
#include "platform/net/realtime/Bots.h"

namespace {

using namespace realtime;

// The client, its recorder and the views a script listens on. Members are destroyed in reverse
// order, so views and rec, which work with client, go before it; keep client declared first.
struct Bot {
  Bot() {
    rec.client = &client;
    rec.onEvent = [](const std::string& e) { std::cout << "rtbot: event " << e << std::endl; };
    client.AddCallbackTarget(&rec);
  }
  Client client;
  rttest::Recorder rec;
  // Skipped events count as used too. After joined, entered:2:Bob and left:2, expecting left:2
  // moves next to 3, so a later expect joined needs a new event.
  size_t next = 0;  // the first event not yet matched by an expect
  std::vector<std::unique_ptr<ViewCore>> views;

  // Keeps the client running on this thread. The body comes before the time check, so a span of
  // zero still pumps once.
  void Pump(std::chrono::milliseconds span) {
    auto until = std::chrono::steady_clock::now() + span;
    do {
      client.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
  }
  // Looks through what is already recorded before it pumps, so an event that came during an
  // earlier command still matches. On a time-out the events seen so far are used up.
  bool Expect(const std::string& event, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      while (next < rec.events.size())
        if (rec.events[next++] == event) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      Pump(std::chrono::milliseconds(1));
    }
  }
};

// Splits at the first colon, so s:a:b gives the text "a:b". Text without a colon, or with an
// unknown kind, is refused.
bool ParseValue(const std::string& text, Value& out) {
  auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string kind = text.substr(0, colon), rest = text.substr(colon + 1);
  // stol and stof throw when no number can be read or it is out of range; that becomes a plain
  // false here.
  try {
    if (kind == "i") out = static_cast<int32_t>(std::stol(rest));
    else if (kind == "f") out = std::stof(rest);
    else if (kind == "b") out = rest == "true";
    else if (kind == "s") out = rest;
    else if (kind == "n") out = std::monostate{};
    else return false;
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

Target ParseTarget(const std::string& t, bool& ok) {
  ok = true;
  if (t == "All") return Target::All;
  if (t == "Others") return Target::Others;
  if (t == "MasterClient") return Target::MasterClient;
  ok = false;
  return Target::All;
}

int Fail(const std::string& why) {
  std::cerr << "rtbot: " << why << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> lines(argv + 1, argv + argc);
  if (lines.size() == 1 && lines[0] == "-") {
    lines.clear();
    for (std::string l; std::getline(std::cin, l);)
      if (!l.empty()) lines.push_back(l);
  }
  if (lines.empty()) {
    std::cerr << "usage: rtbot <command> ... (see the top of rtbot.cpp), or rtbot - to read commands\n";
    return 2;
  }
  Bot bot;
  bot.client.gameVersion = "1";
  for (const auto& line : lines) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::vector<std::string> a;
    for (std::string w; in >> w;) a.push_back(w);
    // A command with too few words matches no branch and ends up as a bad command, with exit code
    // 2.
    auto need = [&](size_t n) { return a.size() >= n; };
    std::cout << "rtbot: " << line << std::endl;
    if (cmd == "connect" && need(2)) {
      bot.client.settings().host = a[0];
      bot.client.settings().port = std::stoi(a[1]);
      if (!bot.client.connectUsingSettings()) return Fail("connect refused");
      // This uses up the connected event, so a script must not expect it again after connect.
      if (!bot.Expect("connected", std::chrono::seconds(5))) return Fail("not connected");
    } else if (cmd == "nick" && need(1)) {
      bot.client.localPlayer().setNickName(a[0]);
    } else if (cmd == "lobby") {
      if (!bot.client.joinLobby()) return Fail("joinLobby refused");
    } else if (cmd == "create" && need(2)) {
      if (!bot.client.createRoom(a[0], {std::stoi(a[1]), true, true})) return Fail("createRoom refused");
    } else if (cmd == "join" && need(1)) {
      if (!bot.client.joinRoom(a[0])) return Fail("joinRoom refused");
    } else if (cmd == "retryjoin" && need(2)) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(a[1]));
      // Tries at least once, even with 0 ms. A try waits up to 200 ms for joined, passing over
      // failure events, and the time limit is looked at after a failed try, so the whole may run
      // past it.
      for (;;) {
        if (!bot.client.joinRoom(a[0])) return Fail("joinRoom refused");
        if (bot.Expect("joined", std::chrono::milliseconds(200)) && bot.client.inRoom()) break;
        if (std::chrono::steady_clock::now() > until) return Fail("could not join " + a[0]);
        bot.Pump(std::chrono::milliseconds(50));
      }
    } else if (cmd == "leave") {
      if (!bot.client.leaveRoom()) return Fail("leaveRoom refused");
    } else if (cmd == "listen" && need(2)) {
      int view = std::stoi(a[0]);
      ViewCore* core = bot.client.FindView(view);
      if (!core) {
        bot.views.push_back(std::make_unique<ViewCore>(view));
        core = bot.views.back().get();
        core->Attach(bot.client);
      }
      std::string method = a[1];
      // The handler outlives this loop pass, so it holds its own copy of method. It records the
      // call as an event, which lets expect wait for it like for the others.
      core->AddRpc(&bot, method, [&bot, method](const Args& args, const MessageInfo&) {
        std::string text;
        for (const auto& v : args) text += (text.empty() ? "" : ", ") + Describe(v);
        bot.rec.Add("rpc:" + method + "(" + text + ")");
      });
    } else if (cmd == "rpc" && need(3)) {
      bool ok = false;
      Target target = ParseTarget(a[2], ok);
      // The comma drops Fail's 1 and returns 2, the code for a bad script.
      if (!ok) return Fail("bad target " + a[2]), 2;
      Args args;
      for (size_t i = 3; i < a.size(); ++i) {
        Value v;
        if (!ParseValue(a[i], v)) return Fail("bad value " + a[i]), 2;
        args.push_back(v);
      }
      if (!bot.client.rpcArgs(std::stoi(a[0]), a[1], target, args)) return Fail("rpc refused");
    } else if (cmd == "expect" && need(1)) {
      // Taken from the raw line, to keep the spaces in event text such as "Game full".
      std::string event = line.substr(line.find(a[0]));
      int ms = 5000;
      // A last word made of digits is the time limit: "joined 3000" waits 3000 ms for joined,
      // while "joinFailed:32765:Game full" keeps the 5000. An event that itself ends in such a
      // word needs a limit after it. The size test keeps a trailing space from reaching stoi as
      // empty text.
      if (auto sp = event.rfind(' '); sp != std::string::npos && event.find_first_not_of("0123456789", sp + 1) ==
                                                                      std::string::npos && sp + 1 < event.size()) {
        ms = std::stoi(event.substr(sp + 1));
        event = event.substr(0, sp);
      }
      if (!bot.Expect(event, std::chrono::milliseconds(ms))) return Fail("expected " + event);
    } else if (cmd == "wait" && need(1)) {
      bot.Pump(std::chrono::milliseconds(std::stoi(a[0])));
    } else if (cmd == "disconnect") {
      bot.client.disconnect();
      bot.Pump(std::chrono::milliseconds(20));
    } else {
      std::cerr << "rtbot: bad command: " << line << std::endl;
      return 2;
    }
    bot.Pump(std::chrono::milliseconds(1));
  }
  std::cout << "rtbot: done" << std::endl;
  return 0;
}
