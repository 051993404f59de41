/*
 * Start gets one string from versionNumber and hands it to the labels on its object. The first
 * call for an engine stores what Read returns, or the fallback, in a system on that engine; later
 * calls return the stored string without loading the asset.
 */
#include "services/VersionNumberText.h"

#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/canvas/RichText.h"
#include "runtime/canvas/Text.h"
#include "ui/OutlinedText.h"

namespace quill {
namespace {

// The version once read, for the rest of the run: one per engine, so each test reads it afresh.
class VersionNumberCache : public qr::EngineSystem {
 public:
  std::string text;
};

}  // namespace

std::optional<std::string> VersionNumberText::Read(qr::AssetDb& assets) {
  qr::Asset<qr::TextAsset> asset = assets.LoadText(assetPath);
  // Only a missing asset gives none; an empty one yields an empty string, which is then shown
  // instead of the fallback.
  if (!asset) return std::nullopt;
  return asset->text;  // whole, as written: no trimming
}

const std::string& VersionNumberText::versionNumber(qr::Engine& engine) {
  if (auto* cached = engine.GetSystem<VersionNumberCache>()) return cached->text;
  // Added before the read, so a failed read is remembered too and is not retried for the next
  // label.
  auto& cache = engine.AddSystem<VersionNumberCache>();
  if (std::optional<std::string> text = Read(engine.assets())) {
    cache.text = std::move(*text);
  } else {
    qr::Log::Error("Version Number TextAsset not found!");
    cache.text = kFallback;
  }
  // The reference points into the engine's system, so it must not be kept beyond that engine.
  return cache.text;
}

void VersionNumberText::Start() {
  const std::string& version = versionNumber(engine());
  bool found = false;
  if (auto* t = GetComponent<qr::Text>()) {
    t->SetText(version);
    found = true;
  }
  if (auto* r = GetComponent<qr::RichText>()) {
    r->SetText(version);
    found = true;
  }
  if (auto* o = GetComponent<OutlinedText>()) {
    o->SetText(version);
    // Leaving here skips the check below, so `found` need not be set.
    return;
  }
  if (!found) qr::Log::Error("VersionNumberText: no valid text component is assigned to " + gameObject()->name());
}

}  // namespace quill
