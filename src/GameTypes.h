#pragma once

#include <string>
#include <vector>

namespace qr {
class Engine;
}

namespace quill {

// Registers every component, record and enumeration of the game (and of the runtime) with the registry. Safe to
// call more than once.
void RegisterAllTypes();

// The levels in play order, as the running game knows them (empty before the first scene has started).
std::vector<std::string> LevelNames(qr::Engine& engine);

// One registration call per game folder, each defined in that folder.
void RegisterFlowTypes();
void RegisterAgentTypes();
void RegisterElementsTypes();
void RegisterUiTypes();
void RegisterServicesTypes();
void RegisterResultsTypes();
void RegisterAidsTypes();

}  // namespace quill
