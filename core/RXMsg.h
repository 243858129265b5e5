#pragma once
// The one message type on the bus (rx::MessageBroker). A message cannot change after it is made.
//
// The payload (`data`) is null, a record, a text or a bool. It is always held by shared pointer, so every
// receiver gets the very object the publisher made (records are not copied on the way). A handler takes it
// with `data().As<T>()`: the object when its run-time type is exactly T, otherwise null; a null payload and
// a payload of another type therefore look alike, and both are ignored (see core/Bus.h).
//
//   auto q = std::make_shared<QuestionRecvFormat>();
//   rx::MessageBroker::Default().Publish(RXMsg::Create(this, MSG_ID::SEND_SELECTED_QUESTION_DETAILS, q));
//   rx::MessageBroker::Default().Publish(RXMsg::Create(this, MSG_ID::WRONG_ANSWER_DONT_MOVE,
//                                                      Payload("Wrong Answer")));

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "core/MSG_ID.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace zorvik {

class Payload {
 public:
  Payload() = default;
  Payload(std::nullptr_t) {}
  // A record (or any object); an empty pointer makes a null payload.
  template <class T>
  Payload(std::shared_ptr<T> object)
      : object_(std::const_pointer_cast<std::remove_const_t<T>>(std::move(object))),
        type_(object_ ? &typeid(std::remove_const_t<T>) : nullptr) {}
  // A text; read back with As<std::string>().
  explicit Payload(std::string text) : Payload(std::make_shared<std::string>(std::move(text))) {}
  // A text; a null pointer makes a null payload.
  explicit Payload(const char* text) : Payload(text ? Payload(std::string(text)) : Payload()) {}
  // A flag; read back with As<bool>(). Only a real bool: pointers and numbers do not convert.
  template <class B>
    requires std::same_as<B, bool>
  explicit Payload(B flag) : Payload(std::make_shared<bool>(flag)) {}

  bool IsNull() const { return object_ == nullptr; }
  // The payload when it is exactly a T, otherwise null.
  template <class T>
  std::shared_ptr<T> As() const {
    if (!type_ || *type_ != typeid(std::remove_const_t<T>)) return nullptr;
    return std::static_pointer_cast<std::remove_const_t<T>>(object_);
  }

 private:
  std::shared_ptr<void> object_;
  const std::type_info* type_ = nullptr;
};

class RXMsg {
 public:
  static RXMsg Create(engine::Component* sender, MSG_ID msgID, Payload data);
  static RXMsg Create(engine::Component* sender, MSG_ID msgID);
  static RXMsg Create(MSG_ID msgID, std::optional<std::string> command);
  static RXMsg Create(MSG_ID msgID, std::nullptr_t);  // the command overload with a null command
  static RXMsg Create(engine::Component* sender, MSG_ID msgID, std::optional<std::string> command, Payload data);
  static RXMsg Create(MSG_ID msgID);
  static RXMsg Create(MSG_ID msgID, Payload data);

  // Null when made without a sender or once the sender is destroyed.
  engine::Component* sender() const { return sender_.get(); }
  MSG_ID msgID() const { return msgID_; }
  const Payload& data() const { return data_; }
  const std::optional<std::string>& command() const { return command_; }

 private:
  RXMsg(engine::Component* sender, MSG_ID msgID, std::optional<std::string> command, Payload data);

  engine::Ref<engine::Component> sender_;
  MSG_ID msgID_;
  Payload data_;
  std::optional<std::string> command_;
};

}  // namespace zorvik
