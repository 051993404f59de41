#include "runtime/audio/OpenAlLibrary.h"

#include <mutex>

namespace qr {

AlFunctions al;
AlcFunctions alc;

namespace {

bool Bind(const SharedLibrary& library, AlFunctions& table, std::string& error) {
  return true QR_AL_FUNCTIONS(QR_BIND_FUNCTION);
}
bool Bind(const SharedLibrary& library, AlcFunctions& table, std::string& error) {
  return true QR_ALC_FUNCTIONS(QR_BIND_FUNCTION);
}

}  // namespace

bool LoadOpenAl(std::string& error) {
  static std::once_flag once;
  static bool loaded = false;
  static std::string failure;
  std::call_once(once, [] {
    static SharedLibrary library;
    AlFunctions a;
    AlcFunctions c;
    loaded = library.Open({"libopenal.so.1", "libopenal.so"}, failure) && Bind(library, a, failure) &&
             Bind(library, c, failure);
    if (!loaded) return;
    al = a;
    alc = c;
  });
  if (!loaded) error = failure;
  return loaded;
}

}  // namespace qr
