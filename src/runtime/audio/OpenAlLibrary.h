#pragma once

#include <string>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "runtime/SharedLibrary.h"

namespace qr {

// OpenAL Soft, loaded when a sound device is first opened rather than linked: a headless run stays silent and never
// pays for it or the sound-server libraries it brings. The lists are every function the audio system calls; the
// tables are filled once, all or nothing, by LoadOpenAl, and only code that has had it succeed calls through them.
#define QR_AL_FUNCTIONS(X)                                                                                             \
  X(al, BufferData) X(al, DeleteBuffers) X(al, DeleteSources) X(al, DistanceModel) X(al, GenBuffers)                 \
  X(al, GenSources) X(al, GetError) X(al, GetSourcef) X(al, GetSourcei) X(al, Listener3f) X(al, Listenerf)            \
  X(al, Source3f) X(al, SourcePause) X(al, SourcePlay) X(al, SourceRewind) X(al, SourceStop) X(al, Sourcef)          \
  X(al, Sourcei)
#define QR_ALC_FUNCTIONS(X)                                                                                            \
  X(alc, CloseDevice) X(alc, CreateContext) X(alc, DestroyContext) X(alc, GetCurrentContext) X(alc, GetIntegerv)     \
  X(alc, GetProcAddress) X(alc, IsExtensionPresent) X(alc, MakeContextCurrent) X(alc, OpenDevice)

struct AlFunctions {
  QR_AL_FUNCTIONS(QR_DECLARE_FUNCTION)
};
struct AlcFunctions {
  QR_ALC_FUNCTIONS(QR_DECLARE_FUNCTION)
};

// Called as al.SourcePlay(...), alc.OpenDevice(...).
extern AlFunctions al;
extern AlcFunctions alc;

// Loads the library and fills the tables, once per process; later calls give the first call's answer. On failure
// `error` says what is missing.
bool LoadOpenAl(std::string& error);

}  // namespace qr
