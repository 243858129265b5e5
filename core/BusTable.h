#pragma once
// The one table of bus ids in use: the payload each id carries and how the room protocol puts it on the wire.
// Publishing or handling an id with another payload type, or an id that is not listed, does not compile
// (core/Bus.h). An id that only stays on the device is Wire::Local; ToWire/FromWire exist only for the others.
//
//   Wire::Compact   the record's compact JSON (moves, send-home, finish records)
//   Wire::Indented  the record's indented JSON (the final player record)
//   Wire::Text      a text sent unchanged (the pin colour list, already JSON when it is published)

#include <optional>
#include <string>
#include <string_view>

#include "core/BoardPayloads.h"
#include "core/MSG_ID.h"
#include "core/QuestionRecvFormat.h"
#include "core/User.h"
#include "json/Json.h"

namespace zorvik {

// The payload of an id that carries none (data is not looked at).
struct NoPayload {};

enum class Wire { Local, Compact, Indented, Text };

template <MSG_ID id>
struct BusEntry;  // only the ids below exist

#define ZORVIK_BUS_ENTRY(ID, PAYLOAD, WIRE)        \
  template <>                                       \
  struct BusEntry<MSG_ID::ID> {                     \
    using Payload = PAYLOAD;                        \
    static constexpr Wire wire = Wire::WIRE;        \
  };

ZORVIK_BUS_ENTRY(ADD_NEW_USER, User, Local)
ZORVIK_BUS_ENTRY(SEND_SELECTED_QUESTION_DETAILS, QuestionRecvFormat, Local)
ZORVIK_BUS_ENTRY(SET_USER_STATS_ATSTART, User, Local)
ZORVIK_BUS_ENTRY(REGSTRATN_SUCCESS, bool, Local)
ZORVIK_BUS_ENTRY(SAVE_STATS_OFFLINE, User, Local)
ZORVIK_BUS_ENTRY(SEND_ADDED_USER_FINAL_DATA, User, Indented)
ZORVIK_BUS_ENTRY(APPROVAL_GRANTED_TO_START_PLAYING, NoPayload, Local)
ZORVIK_BUS_ENTRY(REQUEST_TO_PLAY_TUTORIAL_VIDEO_ON_CLIENT, NoPayload, Local)
ZORVIK_BUS_ENTRY(WRONG_ANSWER_DONT_MOVE, std::string, Local)
ZORVIK_BUS_ENTRY(CC_ADD_NEW_USER, User, Local)
ZORVIK_BUS_ENTRY(CC_LOAD_BOARD_GAME, NoPayload, Local)
ZORVIK_BUS_ENTRY(CC_SEND_MESSAGE_TO_KILL, KillPinData, Compact)
ZORVIK_BUS_ENTRY(CC_RECEIVE_MESSAGE_TO_GET_KILLED, KillPinData, Compact)
ZORVIK_BUS_ENTRY(CC_SEND_GAMEOVER_MESSAGE, WinPlayerData, Compact)
ZORVIK_BUS_ENTRY(CC_SEND_MESSAGE_TO_MOVE_PIN_ONOTHERS_DEVICES, PlayerMove, Compact)
ZORVIK_BUS_ENTRY(CC_SEND_USER_ANSWERING_A_QUESTION_STATUS, NoPayload, Local)
// The answering player's network nickname, taken from the sender of the call that brought the notice.
ZORVIK_BUS_ENTRY(CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS, std::string, Local)
ZORVIK_BUS_ENTRY(CC_SEND_MESSAGE_TO_RESTART_TURN_TIMER, NoPayload, Local)
ZORVIK_BUS_ENTRY(CC_SEND_MESSAGE_FOR_LEAVINGGAME, PlayerLeftData, Local)
ZORVIK_BUS_ENTRY(CC_SEND_PIN_COLOR_CODE_LIST, std::string, Text)

#undef ZORVIK_BUS_ENTRY

template <MSG_ID id>
concept InBusTable = requires { typename BusEntry<id>::Payload; };

template <MSG_ID id>
  requires InBusTable<id>
using BusPayload = typename BusEntry<id>::Payload;

template <MSG_ID id>
concept CarriesPayload = InBusTable<id> && !std::is_same_v<BusPayload<id>, NoPayload>;

template <MSG_ID id>
concept OnTheWire = CarriesPayload<id> && BusEntry<id>::wire != Wire::Local;

// The room protocol's text of a payload.
template <MSG_ID id>
  requires OnTheWire<id>
std::string ToWire(const BusPayload<id>& payload) {
  if constexpr (BusEntry<id>::wire == Wire::Text)
    return payload;
  else
    return json::Write(payload, BusEntry<id>::wire == Wire::Indented ? json::Layout::Indented : json::Layout::Compact);
}

// The payload of a received text; nullopt (with `error` set) when it does not parse.
template <MSG_ID id>
  requires OnTheWire<id>
std::optional<BusPayload<id>> FromWire(std::string_view text, std::string* error = nullptr) {
  if constexpr (BusEntry<id>::wire == Wire::Text)
    return std::string(text);
  else
    return json::TryRead<BusPayload<id>>(text, error);
}

}  // namespace zorvik
