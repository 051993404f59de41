#pragma once

#include <string>

namespace qr {

// Hands a web address (or any document) to the desktop's opener, which picks the user's browser. The address is
// passed as one argument to the opener program and never goes through a shell, so nothing in it (spaces, quotes,
// ';', '$(...)') can run a command. Returns at once; the opener's exit is collected in the background. False with
// the reason when the opener cannot be started, or when the address begins with '-' (the opener would take it for
// one of its options). `opener` is looked up on PATH; empty means QUILLORY_OPENER when that is set (so a test, or
// a player without xdg-open, can name another program), else xdg-open.
bool OpenWithSystem(const std::string& address, std::string& error, const std::string& opener = {});

// The opener QUILLORY_OPENER names; empty when it is not set.
std::string OpenerOverride();

}  // namespace qr
