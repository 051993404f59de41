#include "runtime/audio/OpenAlLibrary.h"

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
  static LoadOnce once;
  return once.Run(
      [](std::string& failure) {
        static SharedLibrary library;
        AlFunctions a;
        AlcFunctions c;
        if (!library.Open({"libopenal.so.1", "libopenal.so"}, failure) || !Bind(library, a, failure) ||
            !Bind(library, c, failure))
          return false;
        al = a;
        alc = c;
        return true;
      },
      error);
}

}  // namespace qr
