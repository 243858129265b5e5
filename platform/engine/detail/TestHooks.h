#pragma once
// Seams for the engine's own tests.
#include <functional>

namespace engine::detail {
// Called once half of the preferences' temporary file has been written (a test "crashes" there).
void SetPreferencesWriteHook(std::function<void()> hook);
}  // namespace engine::detail
