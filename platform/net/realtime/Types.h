#pragma once
// Value types of the realtime client: states, causes, players, rooms and remote-call arguments.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace realtime {

enum class ClientState {
  PeerCreated,
  ConnectingToMaster,
  ConnectedToMaster,
  JoiningLobby,
  JoinedLobby,
  LeavingLobby,
  Joining,
  Joined,
  Leaving,
  Disconnecting,
  Disconnected,
};
std::string_view ToString(ClientState state);

enum class DisconnectCause {
  None,
  ExceptionOnConnect,
  Exception,
  ServerTimeout,
  ClientTimeout,
  DisconnectByServerLogic,
  DisconnectByServerReasons,
  DisconnectByClientLogic,
  InvalidAuthentication,
  MaxCcuReached,
};
std::string_view ToString(DisconnectCause cause);
std::optional<DisconnectCause> DisconnectCauseFromString(std::string_view name);

enum class Target { All, Others, MasterClient };
std::string_view ToString(Target target);

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quat&) const = default;
};

// A remote-call argument or stream value. std::monostate is a null text, distinct from "".
using Value = std::variant<std::monostate, int32_t, float, bool, std::string, Vec3, Quat>;
using Args = std::vector<Value>;
std::string Describe(const Value& v);  // for log lines

// Room property values: text or int32, also bool and float.
using PropValue = std::variant<std::string, int32_t, bool, float>;
using Props = std::map<std::string, PropValue>;

struct Player {
  int seq = 0;  // join sequence number in the room: 1, 2, 3 ... never reused
  std::string nickName;
  std::string userId;
  bool isMasterClient = false;
  bool isLocal = false;
};

struct RoomInfo {
  std::string name;
  int maxPlayers = 0;  // 0 = no limit
  int playerCount = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool removedFromList = false;
  Props customProperties;  // only the keys listed in the lobby
};

struct LobbyStats {
  std::string name;
  std::string type;
  int roomCount = 0;
  int playerCount = 0;
};

struct RoomOptions {
  int maxPlayers = 0;  // a byte; 0 = no limit
  bool isOpen = true;
  bool isVisible = true;
};

struct MessageInfo {
  Player sender;
};

}  // namespace realtime
