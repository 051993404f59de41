#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qr {
class Engine;
}

namespace quill {

// Everything --validate finds wrong with the data folder the engine reads, one line each ("<file>: <json path>:
// <reason>" where there is a path). It reads every file of every kind, then runs what a run would run: the first
// scene, and after it every scene as --scene would load it, checking the scenes the running game names (the level
// list, the main menu, each level's result scene) and that nothing logs a warning or an error on the way.
std::vector<std::string> ValidateData(qr::Engine& engine, int& filesRead);

}  // namespace quill
