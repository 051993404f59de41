#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/Engine.h"
#include "runtime/Template.h"

namespace qr {
class Registry;
}

namespace testing_support {

// An engine over the shipped data (or a fixture folder) with an in-memory settings store.
std::unique_ptr<qr::Engine> MakeEngine(const std::filesystem::path& dataDir = {}, bool installSystems = true);

// Adds test-only types to every engine's registry made from now on in this test program, after the game's own
// (the same registrar given twice counts once).
void UseTestTypes(void (*types)(qr::Registry&));
// Fills a registry as a new engine's is filled: the runtime's, the game's and the test types so far.
void RegisterTestRegistry(qr::Registry& registry);
// A registry filled that way, for readers tested without an engine. Made on first use.
const qr::Registry& TestRegistry();

// Compiles JSON text as a scene (or template); on errors, fails the current test with them and returns none.
std::shared_ptr<qr::TemplateDef> CompileScene(qr::Engine& engine, const std::string& json, const std::string& name = "Test");
std::shared_ptr<qr::TemplateDef> CompileTemplate(qr::Engine& engine, const std::string& json,
                                                  const std::string& name = "TestTemplate");
// The errors compiling the text gives (none when it compiles).
std::vector<std::string> CompileErrors(qr::Engine& engine, const std::string& json, bool isTemplate = false);

std::filesystem::path DataDir();
std::filesystem::path FixturesDir();
// A fresh empty folder under the system's temporary folder, removed by the caller when it likes.
std::filesystem::path TempDir(const std::string& tag);

// Runs the quillory executable with the arguments; returns the exit status and fills stdout/stderr.
int RunQuillory(const std::string& args, std::string* out, std::string* err = nullptr);

}  // namespace testing_support
