/*
 * Loads shared libraries through the dynamic loader and looks functions up in them. Open keeps the
 * first listed name that loads, Symbol needs that handle, and both hand failures back as text.
 */
#include "runtime/SharedLibrary.h"

#include <dlfcn.h>

namespace qr {

bool SharedLibrary::Open(std::initializer_list<const char*> names, std::string& error) {
  std::string reasons;
  for (const char* name : names) {
    // Local: nothing else in the process binds to these symbols by accident.
    if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
      handle_ = h;
      name_ = name;
      return true;
    }
    // Copied before the next dlopen, which may overwrite the loader's message.
    const char* why = dlerror();
    if (!reasons.empty()) reasons += "; ";
    reasons += why ? why : name;
  }
  error = "cannot load " + std::string(names.size() ? *names.begin() : "a library") + " (" + reasons + ")";
  return false;
}

void* SharedLibrary::Symbol(const char* symbol, std::string& error) const {
  if (!handle_) {
    error = std::string("no library open to find ") + symbol + " in";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(handle_, symbol);
  if (!p) error = name_ + " has no function " + symbol;
  return p;
}

}  // namespace qr
