#pragma once

namespace quill {

// Registers every component, record and enumeration of the game (and of the runtime) with the registry. Safe to
// call more than once.
void RegisterAllTypes();

// One registration call per game folder, each defined in that folder.
void RegisterFlowTypes();
void RegisterAgentTypes();
void RegisterElementsTypes();
void RegisterUiTypes();
void RegisterServicesTypes();

}  // namespace quill
