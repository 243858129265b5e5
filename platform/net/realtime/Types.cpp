/*
 * Turns the realtime enums and values into readable text and turns a disconnect cause name back
 * into its enumerator. State and cause names sit in tables indexed by the enumerator's number,
 * targets go through a switch, and a Value is formatted by the alternative it holds. The functions
 * share no mutable state.
 */
#include "net/realtime/Types.h"

#include <array>
#include <cstdio>

namespace realtime {
namespace {

// Order and size must match ClientState, because ToString indexes with the enumerator's number and
// checks no bounds. Joined is 7, so it picks the eighth name.
constexpr std::array<std::string_view, 11> kStateNames{
    "PeerCreated", "ConnectingToMaster", "ConnectedToMaster", "JoiningLobby", "JoinedLobby", "LeavingLobby",
    "Joining",     "Joined",             "Leaving",           "Disconnecting", "Disconnected"};

constexpr std::array<std::string_view, 10> kCauseNames{"None",
                                                       "ExceptionOnConnect",
                                                       "Exception",
                                                       "ServerTimeout",
                                                       "ClientTimeout",
                                                       "DisconnectByServerLogic",
                                                       "DisconnectByServerReasons",
                                                       "DisconnectByClientLogic",
                                                       "InvalidAuthentication",
                                                       "MaxCcuReached"};

}  // namespace

std::string_view ToString(ClientState state) { return kStateNames[static_cast<size_t>(state)]; }

std::string_view ToString(DisconnectCause cause) { return kCauseNames[static_cast<size_t>(cause)]; }

// Scans the table that ToString reads, so the two stay inverse. The match is exact, case included:
// "Exception" is found at index 2.
std::optional<DisconnectCause> DisconnectCauseFromString(std::string_view name) {
  for (size_t i = 0; i < kCauseNames.size(); ++i)
    if (kCauseNames[i] == name) return static_cast<DisconnectCause>(i);
  return std::nullopt;
}

std::string_view ToString(Target target) {
  switch (target) {
    case Target::All: return "All";
    case Target::Others: return "Others";
    case Target::MasterClient: return "MasterClient";
  }
  return "?";
}

std::string Describe(const Value& v) {
  char buf[96];
  switch (v.index()) {
    case 0: return "null";
    case 1: return std::to_string(std::get<int32_t>(v));
    // %g keeps six significant digits: 1234567 prints as 1.23457e+06, and a float 5 prints as 5,
    // just like an int32.
    case 2: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(std::get<float>(v))); return buf;
    case 3: return std::get<bool>(v) ? "true" : "false";
    case 4: return "\"" + std::get<std::string>(v) + "\"";
    case 5: {
      const auto& a = std::get<Vec3>(v);
      std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(a.x), double(a.y), double(a.z));
      return buf;
    }
    // Quat, the last alternative. The case numbers follow the declaration order of Value, so
    // reordering that variant breaks this switch.
    default: {
      const auto& q = std::get<Quat>(v);
      std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", double(q.x), double(q.y), double(q.z), double(q.w));
      return buf;
    }
  }
}

}  // namespace realtime
