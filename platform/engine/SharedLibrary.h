#pragma once
// A system library opened at first use instead of at start-up, so the process maps it (and everything it
// needs) only once a feature asks for it. Names are fixed by the caller (an ABI name such as
// "libSDL2_mixer-2.0.so.0"), never taken from input.
#include <string>

namespace engine {

class SharedLibrary {
 public:
  // Opens `soname` (kept open for the life of the process: its code may still run from callbacks at exit).
  explicit SharedLibrary(const char* soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // Why opening or the last Bind failed ("" while all went well).
  const std::string& error() const { return error_; }

  // Points `fn` at the symbol `name`; false (and error()) when the library or the symbol is missing.
  template <class F>
  bool Bind(F*& fn, const char* name) {
    fn = reinterpret_cast<F*>(Symbol(name));
    return fn != nullptr;
  }

 private:
  void* Symbol(const char* name);
  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace engine
