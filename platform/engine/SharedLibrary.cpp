#include "engine/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "cannot load " + soname_ + (why ? std::string(": ") + why : std::string());
  }
}

void* SharedLibrary::Symbol(const char* name) {
  if (!handle_) return nullptr;
  dlerror();
  void* p = dlsym(handle_, name);
  if (!p) error_ = soname_ + " has no " + name;
  return p;
}

}  // namespace engine
