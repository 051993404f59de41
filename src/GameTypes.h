#pragma once

namespace quill {

// Registers every component, record and enumeration of the game (and of the runtime) with the registry. Safe to
// call more than once.
void RegisterAllTypes();

}  // namespace quill
