#pragma once

#include <initializer_list>
#include <mutex>
#include <string>

namespace qr {

// A shared library opened at run time instead of at program start. The media libraries bring dozens of libraries
// of their own (X11, Wayland, PulseAudio, image and font codecs); loading them only when a window, a picture or a
// sound device is wanted keeps a headless run's start-up to the few libraries it really uses.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  // Libraries stay loaded for the life of the process: other libraries' threads and atexit handlers may still run
  // their code after we are done with them.
  ~SharedLibrary() = default;

  // Opens the first of the names that loads (sonames, so the runtime package is enough, not the -dev one). On
  // failure, `error` names every library tried and the loader's reason.
  bool Open(std::initializer_list<const char*> names, std::string& error);
  bool open() const { return handle_ != nullptr; }
  const std::string& name() const { return name_; }

  // Looks up a function by its exported name into a typed pointer; on failure `error` names the symbol and library.
  template <class F>
  bool Bind(F& function, const char* symbol, std::string& error) const {
    void* p = Symbol(symbol, error);
    function = reinterpret_cast<F>(p);
    return p != nullptr;
  }

 private:
  void* Symbol(const char* symbol, std::string& error) const;
  void* handle_ = nullptr;
  std::string name_;
};

// Fills a process-wide table of library functions once: the first Run calls `load` (which opens the libraries,
// binds a table and copies it into place only when everything bound, so a table is all or nothing), and every
// call gives that first answer, with its error.
class LoadOnce {
 public:
  template <class Load>
  bool Run(Load&& load, std::string& error) {
    std::call_once(once_, [&] { loaded_ = load(failure_); });
    if (!loaded_) error = failure_;
    return loaded_;
  }

 private:
  std::once_flag once_;
  bool loaded_ = false;
  std::string failure_;
};

}  // namespace qr

// For tables of a library's functions, written as lists of X(prefix, name) (see SdlLibraries.h): declares one
// member per function, typed from the library's own header, and binds them all, stopping at the first missing one:
//   struct Table { LIST(QR_DECLARE_FUNCTION) };
//   bool ok = true LIST(QR_BIND_FUNCTION);  // with `library`, `table` and `error` in scope
#define QR_DECLARE_FUNCTION(prefix, name) decltype(&::prefix##name) name = nullptr;
#define QR_BIND_FUNCTION(prefix, name) &&library.Bind(table.name, #prefix #name, error)
