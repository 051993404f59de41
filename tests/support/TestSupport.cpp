/*
 * Builds what the tests share: engines, type registries, compiled scenes, temporary folders and
 * runs of the real executable. Registrars of test-only types collect in one list, which is
 * replayed after the game's types, so a test has to add its types before it makes the engine or
 * registry that needs them. Scenes and templates compile through one helper that turns errors into
 * test failures, while CompileErrors hands the errors back to tests that expect them.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "GameTypes.h"
#include "app/DataDir.h"
#include "runtime/Assets.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"

namespace testing_support {
namespace fs = std::filesystem;

fs::path DataDir() { return fs::path(QUILLORY_TEST_DATA_DIR); }
fs::path FixturesDir() { return fs::path(QUILLORY_TEST_FIXTURES_DIR); }

namespace {
// The list is built on first use, so a registrar added during the static initialisation of another
// source file still finds it ready.
std::vector<void (*)(qr::Registry&)>& TestTypeRegistrars() {
  static std::vector<void (*)(qr::Registry&)> list;
  return list;
}
}  // namespace

void UseTestTypes(void (*types)(qr::Registry&)) {
  auto& list = TestTypeRegistrars();
  if (std::find(list.begin(), list.end(), types) == list.end()) list.push_back(types);
}

void RegisterTestRegistry(qr::Registry& registry) {
  quill::RegisterAllTypes(registry);
  for (auto* types : TestTypeRegistrars()) types(registry);
}

const qr::Registry& TestRegistry() {
  // Made again when test types were added since; earlier ones stay, as what was read with them may point into them.
  static std::vector<std::unique_ptr<qr::Registry>> made;
  static size_t typesSeen = 0;
  // Comparing the count is enough because the list only grows. A call with no registrars and a
  // later one with one registrar leave two registries in the list.
  if (made.empty() || typesSeen != TestTypeRegistrars().size()) {
    typesSeen = TestTypeRegistrars().size();
    made.push_back(std::make_unique<qr::Registry>());
    qr::RegisterRuntimeTypes(*made.back());
    RegisterTestRegistry(*made.back());
  }
  return *made.back();
}

std::unique_ptr<qr::Engine> MakeEngine(const fs::path& dataDir, bool installSystems) {
  qr::EngineConfig config = qr::EngineConfig::Scratch(dataDir.empty() ? DataDir() : dataDir);
  config.resourceFolders = {quill::BuildResourcesDir()};  // the version the build wrote, as the game finds it
  auto e = std::make_unique<qr::Engine>(config);
  if (installSystems) qr::InstallRuntimeSystems(*e);
  return e;
}

static std::shared_ptr<qr::TemplateDef> Compile(qr::Engine& engine, const std::string& json, const std::string& name,
                                                bool isTemplate) {
  qr::CompileContext ctx("<test>", engine.registry(), &engine.assets(), &engine.project());
  auto def = qr::CompileDataText(json, isTemplate, name, ctx);
  // This records a failure without stopping the test, so a caller still has to check the
  // definition it gets back.
  for (auto& e : ctx.errors()) ADD_FAILURE() << e;
  return def;
}

std::shared_ptr<qr::TemplateDef> CompileScene(qr::Engine& engine, const std::string& json, const std::string& name) {
  return Compile(engine, json, name, false);
}

std::shared_ptr<qr::TemplateDef> CompileTemplate(qr::Engine& engine, const std::string& json, const std::string& name) {
  return Compile(engine, json, name, true);
}

std::vector<std::string> CompileErrors(qr::Engine& engine, const std::string& json, bool isTemplate) {
  qr::CompileContext ctx("<test>", engine.registry(), &engine.assets(), &engine.project());
  qr::CompileDataText(json, isTemplate, "Test", ctx);
  return ctx.errors();
}

fs::path TempDir(const std::string& tag) {
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / ("quillory-test-" + tag + "-" + std::to_string(rd()));
  fs::create_directories(p);
  return p;
}

int RunQuillory(const std::string& args, std::string* out, std::string* err) {
  // popen carries one stream only, so stderr goes to a file in a fresh folder that is removed once
  // it has been read.
  fs::path errFile = TempDir("stderr") / "err.txt";
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + QUILLORY_EXECUTABLE + "' " + args +
                    " 2>'" + errFile.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  int status = pclose(p);
  if (out) *out = text;
  if (err && !qr::ReadFileText(errFile, *err)) err->clear();
  fs::remove_all(errFile.parent_path());
  // A program ended by a signal has no exit code and gives -1, as a failed popen does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
