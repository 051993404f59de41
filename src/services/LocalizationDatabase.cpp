/*
 * Looks up player-facing text by key in a table held by a system of the engine. The lookups go
 * through Store, which creates that system on the first call, and its constructor loads and parses
 * the text asset. Init therefore only has to touch the store to force the load early.
 */
#include "services/LocalizationDatabase.h"

#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"

namespace quill {

namespace {

// The engine owns its table as one of its systems: gone with the engine, found in O(1) through the engine's
// singleton slot. It takes no part in the frame.
class LocalizationStore : public qr::EngineSystem {
 public:
  // Failure is only logged. The store is registered all the same, with an empty table, so the load
  // is not tried again for this engine.
  explicit LocalizationStore(qr::Engine& engine) {
    const std::string path(LocalizationDatabase::textAssetPath);
    qr::Asset<qr::TextAsset> asset = engine.assets().LoadText(path);
    if (!asset) {
      qr::Log::Error("Localization TextAsset not found!");
      return;
    }
    std::string error;
    if (!ReadLocalizationTable(asset->text, table, error))
      qr::Log::Error("Localization table " + path + ": " + error);
  }
  LocalizationTable table;
};

LocalizationStore& Store(qr::Engine& engine) {
  if (auto* s = engine.GetSingleton<LocalizationStore>()) return *s;
  auto& s = engine.AddSystem<LocalizationStore>(engine);
  engine.SetSingleton<LocalizationStore>(&s);
  return s;
}

}  // namespace

void LocalizationDatabase::Init(qr::Engine& engine) { Store(engine); }

const LocalizationTable& LocalizationDatabase::database(qr::Engine& engine) { return Store(engine).table; }

const std::string* LocalizationDatabase::Find(qr::Engine& engine, std::string_view key) {
  const LocalizationTable& table = Store(engine).table;
  auto it = table.find(key);
  return it != table.end() ? &it->second : nullptr;
}

std::string LocalizationDatabase::Get(qr::Engine& engine, std::string_view key) { return Get(engine, key, key); }

std::string LocalizationDatabase::Get(qr::Engine& engine, std::string_view key, std::string_view fallback) {
  const std::string* text = Find(engine, key);
  // A key whose text is empty counts as found and gives the empty text, not the fallback.
  return text ? *text : std::string(fallback);
}

}  // namespace quill
