/*
 * Builds bus messages: each Create overload fills what it was not given with a null sender, no
 * command or a null payload, then goes through the one private constructor. A message has no
 * setters, so all four parts must be settled in that call.
 */
#include "core/RXMsg.h"

#include <utility>

namespace zorvik {

RXMsg::RXMsg(engine::Component* sender, MSG_ID msgID, std::optional<std::string> command, Payload data)
    : sender_(sender), msgID_(msgID), data_(std::move(data)), command_(std::move(command)) {}

RXMsg RXMsg::Create(engine::Component* sender, MSG_ID msgID, Payload data) {
  return RXMsg(sender, msgID, std::nullopt, std::move(data));
}
RXMsg RXMsg::Create(engine::Component* sender, MSG_ID msgID) { return RXMsg(sender, msgID, std::nullopt, {}); }
RXMsg RXMsg::Create(MSG_ID msgID, std::optional<std::string> command) {
  return RXMsg(nullptr, msgID, std::move(command), {});
}
// An exact match for a bare nullptr, which Payload would accept too.
RXMsg RXMsg::Create(MSG_ID msgID, std::nullptr_t) { return RXMsg(nullptr, msgID, std::nullopt, {}); }
RXMsg RXMsg::Create(engine::Component* sender, MSG_ID msgID, std::optional<std::string> command, Payload data) {
  return RXMsg(sender, msgID, std::move(command), std::move(data));
}
RXMsg RXMsg::Create(MSG_ID msgID) { return RXMsg(nullptr, msgID, std::nullopt, {}); }
RXMsg RXMsg::Create(MSG_ID msgID, Payload data) { return RXMsg(nullptr, msgID, std::nullopt, std::move(data)); }

}  // namespace zorvik
