#pragma once

#include <string>
#include <vector>

namespace qr {
class Engine;
class Registry;
}

namespace quill {

// Registers every component, record, enumeration and asset kind of the game with an engine's registry (the engine
// registers its own runtime types first). The executable and the tests make it the default registrar.
void RegisterAllTypes(qr::Registry& registry);

// The levels in play order, as the running game knows them (empty before the first scene has started).
std::vector<std::string> LevelNames(qr::Engine& engine);

// One registration call per game folder, each defined in that folder.
void RegisterFlowTypes(qr::Registry& registry);
void RegisterAgentTypes(qr::Registry& registry);
void RegisterElementsTypes(qr::Registry& registry);
void RegisterPlacementTypes(qr::Registry& registry);
void RegisterUiTypes(qr::Registry& registry);
void RegisterServicesTypes(qr::Registry& registry);
void RegisterResultsTypes(qr::Registry& registry);
void RegisterMenusTypes(qr::Registry& registry);
void RegisterAidsTypes(qr::Registry& registry);

}  // namespace quill
