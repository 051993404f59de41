#pragma once

#include <string>

namespace qr {

// Hands a web address (or any document) to the desktop's opener, which picks the user's browser. The address is
// passed as one argument to the opener program and never goes through a shell, so nothing in it (spaces, quotes,
// ';', '$(...)') can run a command. Returns at once; the opener's exit is collected in the background. False with
// the reason when the opener cannot be started. `opener` is looked up on PATH; tests pass a stand-in.
bool OpenWithSystem(const std::string& address, std::string& error, const std::string& opener = "xdg-open");

}  // namespace qr
