#pragma once
// The realtime room client. One process-wide instance (Client::Default()) survives scene reloads
// and is pumped by the engine once per frame in the service-pump phase; tests may create more
// and pump them directly. The socket is non-blocking. Every callback, remote call and stream
// read happens inside pump(), and every query changes only there, so reads are consistent
// within a frame. Requests return true when accepted for sending; false means refused at once
// and no callback follows.
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/realtime/Callbacks.h"
#include "net/realtime/Settings.h"
#include "net/realtime/Types.h"
#include "net/realtime/View.h"

namespace realtime {

class Client;

// The room the client is in. Setters send to the server; the change shows when it is pumped.
class Room {
 public:
  const std::string& name() const { return name_; }
  int playerCount() const;
  int maxPlayers() const { return maxPlayers_; }
  bool isOpen() const { return isOpen_; }
  bool isVisible() const { return isVisible_; }
  const Props& customProperties() const { return props_; }
  const std::vector<std::string>& propertiesListedInLobby() const { return listed_; }

  bool setCustomProperties(const Props& props);
  bool removeCustomProperty(const std::string& key);
  bool setPropertiesListedInLobby(std::vector<std::string> keys);
  bool setOpen(bool open);
  bool setVisible(bool visible);

 private:
  friend class Client;
  Client* client_ = nullptr;
  std::string name_;
  int maxPlayers_ = 0;
  bool isOpen_ = true;
  bool isVisible_ = true;
  Props props_;
  std::vector<std::string> listed_;
};

class LocalPlayer {
 public:
  const std::string& nickName() const { return nickName_; }
  void setNickName(std::string nick);  // any time; pushed to the room when in one
  const std::string& userId() const { return userId_; }

 private:
  friend class Client;
  Client* client_ = nullptr;
  std::string nickName_;
  std::string userId_;
};

class Client {
 public:
  explicit Client(ServerSettings settings = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The process-wide client, pumped by the engine in the service-pump phase (engine bridge).
  static Client& Default();

  // ---- settings ----
  ServerSettings& settings() { return settings_; }
  std::string gameVersion;             // sent with every connect; the game sets "1"
  bool automaticallySyncScene = false;  // stored only: nothing loads scenes through the room service
  float keepAliveInBackground() const { return settings_.keepAliveInBackground; }
  void setKeepAliveInBackground(float seconds) { settings_.keepAliveInBackground = seconds; }

  // ---- queries ----
  bool isConnected() const;
  bool isConnectedAndReady() const;
  ClientState clientState() const { return state_; }
  bool inLobby() const { return inLobby_; }
  bool inRoom() const { return inRoom_; }
  bool isMasterClient() const;
  Room* currentRoom() { return inRoom_ ? &room_ : nullptr; }
  const std::vector<Player>& playerList() const { return players_; }
  LocalPlayer& localPlayer() { return local_; }
  int countOfRooms() const { return countOfRooms_; }
  DisconnectCause lastDisconnectCause() const { return lastCause_; }

  // ---- operations ----
  bool connectUsingSettings();
  bool disconnect();
  bool joinLobby();
  bool leaveLobby();
  bool createRoom(const std::string& name, RoomOptions options = {});
  bool joinRoom(const std::string& name);
  bool joinOrCreateRoom(const std::string& name, RoomOptions options = {});
  bool leaveRoom(bool becomeInactive = true);

  // Remote call to every handler named `method` on view `viewId`. When the target includes this
  // client its own handlers run synchronously before rpc() returns (after the remote copies
  // were queued), so nested calls follow the outer call on the wire.
  template <class... A>
  bool rpc(int viewId, std::string_view method, Target target, A&&... args) {
    return rpcArgs(viewId, method, target, Args{ToValue(std::forward<A>(args))...});
  }
  bool rpcArgs(int viewId, std::string_view method, Target target, Args args);

  // ---- callbacks and views ----
  void AddCallbackTarget(CallbackTarget* target);
  void RemoveCallbackTarget(CallbackTarget* target);
  void RegisterView(ViewCore* view);
  void UnregisterView(ViewCore* view);
  ViewCore* FindView(int viewId) const;

  // Reads the socket, applies what the server said and delivers the callbacks. Once per frame.
  void pump();

 private:
  friend class Room;
  friend class LocalPlayer;
  struct Net;

  enum class LobbyOp { None, Join, Leave };

  void Send(const nlohmann::json& msg);
  void UpdateState();
  bool CanEnterRoom() const;
  bool RequestRoom(const char* op, const std::string& name, const RoomOptions* options);
  bool Welcomed() const;
  void ProcessLine(std::string_view line);
  void Lose(DisconnectCause cause, const std::string& why);
  void ResetSession();
  Player MakePlayer(const nlohmann::json& j) const;
  void SortPlayers();
  const Player* FindPlayer(int seq) const;
  void Deliver(int viewId, const std::string& method, const Args& args, const Player& sender);
  void SendStreams();
  template <class F>
  void Emit(F&& f);

  ServerSettings settings_;
  std::unique_ptr<Net> net_;
  ClientState state_ = ClientState::PeerCreated;
  bool inLobby_ = false;
  bool inRoom_ = false;
  bool roomOpPending_ = false;
  bool leavePending_ = false;
  bool backOnMasterPending_ = false;
  bool disconnecting_ = false;
  int lobbyOpsPending_ = 0;
  LobbyOp lastLobbyOp_ = LobbyOp::None;
  int countOfRooms_ = 0;
  int localSeq_ = 0;
  int masterSeq_ = 0;
  Room room_;
  std::vector<Player> players_;
  LocalPlayer local_;
  DisconnectCause lastCause_ = DisconnectCause::None;
  bool pumping_ = false;
  std::vector<CallbackTarget*> targets_;
  std::map<int, ViewCore*> views_;
  std::chrono::steady_clock::time_point lastStream_{};
};

}  // namespace realtime
