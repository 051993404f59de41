#include "runtime/audio/OpenAlLibrary.h"

#include <cstdlib>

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
        // OpenAL Soft writes its own error lines to stderr when no device opens; our one warning says it better.
        // A player who wants the library's lines sets ALSOFT_LOGLEVEL themselves.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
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
