#pragma once

#include <optional>
#include <string>

#include "runtime/Component.h"

namespace qr {
class AssetDb;
class Engine;
}  // namespace qr

namespace quill {

// Shows the build's version in the label on its object: a Text, a RichText and an OutlinedText each get it (an
// OutlinedText last). The version is the whole text of the "VersionNumber" text asset, which the build writes (the
// project's version and its commit, see docs/command-line.md); it is read once per run and shared by every label.
// Without the asset the error "Version Number TextAsset not found!" is logged once and "1.0.0" is shown; an object
// with none of the three labels logs an error naming it.
class VersionNumberText : public qr::Component {
 public:
  static constexpr const char* assetPath = "VersionNumber";
  static constexpr const char* kFallback = "1.0.0";

  // The version of this run, read on first use.
  static const std::string& versionNumber(qr::Engine& engine);
  // The asset's text, none without it (the command line's --version, which has no run).
  static std::optional<std::string> Read(qr::AssetDb& assets);

  void Start() override;
};

}  // namespace quill
