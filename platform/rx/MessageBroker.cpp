/*
 * Holds the single process-wide broker, built on the first Default call.
 */
#include "rx/MessageBroker.h"

namespace rx {

MessageBroker& MessageBroker::Default() {
  static MessageBroker broker;
  return broker;
}

}  // namespace rx
