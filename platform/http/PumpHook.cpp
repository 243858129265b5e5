#include "engine/FrameLoop.h"
#include "http/Request.h"

namespace http {

// Hooks persist across engine resets, so one registration for the process is enough.
void InstallPumpHook() {
  static const engine::HookId id = engine::AddFrameHook(engine::Phase::ServicePump, [] { Pump(); });
  (void)id;
}

}  // namespace http
