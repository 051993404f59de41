#include "support/TestSupport.h"

#include <array>
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "runtime/Assets.h"
#include "runtime/Registry.h"
#include "runtime/RuntimeModules.h"

namespace testing_support {
namespace fs = std::filesystem;

fs::path DataDir() { return fs::path(QUILLORY_TEST_DATA_DIR); }
fs::path FixturesDir() { return fs::path(QUILLORY_TEST_FIXTURES_DIR); }

std::unique_ptr<qr::Engine> MakeEngine(const fs::path& dataDir, bool installSystems) {
  auto e = std::make_unique<qr::Engine>(qr::EngineConfig::Scratch(dataDir.empty() ? DataDir() : dataDir));
  if (installSystems) qr::InstallRuntimeSystems(*e);
  return e;
}

static std::shared_ptr<qr::TemplateDef> Compile(qr::Engine& engine, const std::string& json, const std::string& name,
                                                bool isTemplate) {
  qr::CompileContext ctx("<test>", qr::Registry::Global(), &engine.assets(), &engine.project());
  auto def = qr::CompileDataText(json, isTemplate, name, ctx);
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
  qr::CompileContext ctx("<test>", qr::Registry::Global(), &engine.assets(), &engine.project());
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
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
