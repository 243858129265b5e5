/*
 * Drives real realtime clients from a test's own loop and turns their callbacks into strings that
 * can be compared. A Bot owns a client and registers its Recorder with it. Each Bot::Pump raises
 * the recorder's pump number and then pumps the client, so events recorded during that call carry
 * its number. The free functions pump a group of bots together until a condition holds or time
 * runs out.
 */
#pragma once
// Scripted clients for the realtime client tests: a real Client with a recorder of its callbacks.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/realtime/Client.h"

namespace rttest {

// Gives for example "list:g 1/4 open visible,old removed"; an empty update gives just "list:".
inline std::string RoomListText(const std::vector<realtime::RoomInfo>& rooms) {
  std::string s = "list:";
  for (size_t i = 0; i < rooms.size(); ++i) {
    const auto& r = rooms[i];
    if (i) s += ",";
    s += r.name;
    // A removed room shows only its name, so counts and flags are left out of the comparison.
    if (r.removedFromList) {
      s += " removed";
      continue;
    }
    s += ' ';
    s += std::to_string(r.playerCount);
    s += '/';
    s += std::to_string(r.maxPlayers);
    s += r.isOpen ? " open" : " closed";
    s += r.isVisible ? " visible" : " hidden";
  }
  return s;
}

// Entry i of events belongs to entry i of pumps, so the two are only added to and cleared
// together. The client pointer is not owned and must be set before Flags runs.
struct Recorder : realtime::CallbackTarget {
  std::vector<std::string> events;
  std::vector<int> pumps;  // the pump number of each event
  int pump = 0;
  realtime::Client* client = nullptr;
  std::string flagsAtLeft, flagsAtDisconnect;

  // Leaves the pump number and the saved flags as they are, so numbering runs on across a clear.
  void Clear() {
    events.clear();
    pumps.clear();
  }
  std::function<void(const std::string&)> onEvent;  // sees each event as it is recorded

  void Add(std::string e) {
    // The hook runs before the event is stored: it sees only earlier entries in events, and
    // anything it causes to be recorded lands ahead of this one. It must also come before the move
    // below, which empties the string.
    if (onEvent) onEvent(e);
    events.push_back(std::move(e));
    pumps.push_back(pump);
  }
  std::string Flags() const {
    return std::string("inRoom=") + (client->inRoom() ? "1" : "0") + " inLobby=" + (client->inLobby() ? "1" : "0") +
           " connected=" + (client->isConnected() ? "1" : "0");
  }
  void OnConnectedToMaster() override { Add("connected"); }
  void OnJoinedLobby() override { Add("joinedLobby"); }
  void OnRoomListUpdate(const std::vector<realtime::RoomInfo>& rooms) override { Add(RoomListText(rooms)); }
  void OnCreatedRoom() override { Add("created"); }
  void OnCreateRoomFailed(int code, const std::string& msg) override {
    Add("createFailed:" + std::to_string(code) + ":" + msg);
  }
  void OnJoinedRoom() override { Add("joined"); }
  void OnJoinRoomFailed(int code, const std::string& msg) override {
    Add("joinFailed:" + std::to_string(code) + ":" + msg);
  }
  void OnPlayerEnteredRoom(const realtime::Player& p) override {
    Add("entered:" + std::to_string(p.seq) + ":" + p.nickName);
  }
  void OnPlayerLeftRoom(const realtime::Player& p) override { Add("left:" + std::to_string(p.seq)); }
  void OnMasterClientSwitched(const realtime::Player& p) override { Add("masterSwitched:" + std::to_string(p.seq)); }
  void OnLeftRoom() override {
    // Taken inside the callback, because the client's state may have moved on by the time the test
    // looks.
    flagsAtLeft = Flags();
    Add("leftRoom");
  }
  void OnDisconnected(realtime::DisconnectCause cause) override {
    flagsAtDisconnect = Flags();
    Add("disconnected:" + std::string(realtime::ToString(cause)));
  }
};

// The client holds the address of rec, so a Bot must stay where it was built; tests pass pointers
// to it.
struct Bot {
  Bot(std::string name, uint16_t port, std::string appId = "test-app") : name(std::move(name)) {
    realtime::ServerSettings s;
    s.port = port;
    s.appId = std::move(appId);
    s.clientTimeoutMs = 1000;
    client = std::make_unique<realtime::Client>(s);
    client->gameVersion = std::string("1");  // a bare literal here trips a false -Wrestrict in GCC 12
    // The parameter of the same name has been moved from, so the member is read explicitly.
    client->localPlayer().setNickName(this->name);
    rec.client = client.get();
    client->AddCallbackTarget(&rec);
  }
  void Pump() {
    rec.pump++;
    client->pump();
  }
  // Sequence numbers in the order the client lists its players, such as "1,2"; empty when it lists
  // none.
  std::string Order() const {
    std::string s;
    for (const auto& p : client->playerList()) {
      if (!s.empty()) s += ',';
      s += std::to_string(p.seq);
    }
    return s;
  }
  std::string name;
  std::unique_ptr<realtime::Client> client;
  Recorder rec;
};

// Pumps every bot until the predicate holds or the limit passes; true when it held.
inline bool PumpUntil(const std::vector<Bot*>& bots, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Every bot is pumped at least once before the first check, and the condition is tested before
    // the clock, so success in the last round still counts.
    for (Bot* b : bots) b->Pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

// The condition never holds, so this runs for the whole span and the result is dropped.
inline void PumpFor(const std::vector<Bot*>& bots, std::chrono::milliseconds span) {
  PumpUntil(bots, [] { return false; }, span);
}

// Stops at the first client that refuses to start. All bots must be in ConnectedToMaster in the
// same round, so a bot whose callbacks have already taken it on to a lobby does not count.
inline bool ConnectAll(const std::vector<Bot*>& bots) {
  for (Bot* b : bots)
    if (!b->client->connectUsingSettings()) return false;
  return PumpUntil(bots, [&] {
    for (Bot* b : bots)
      if (b->client->clientState() != realtime::ClientState::ConnectedToMaster) return false;
    return true;
  });
}

}  // namespace rttest
