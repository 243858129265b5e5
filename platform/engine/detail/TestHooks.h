#pragma once
// Seams for the engine's own tests.
#include <functional>

namespace engine::detail {
// Called once half of a temporary file has been written by an atomic write (preferences, Files); a test
// "crashes" there.
void SetAtomicWriteHook(std::function<void()> hook);
}  // namespace engine::detail
