#pragma once

#include <string>
#include <string_view>

#include "services/LocalizationReader.h"

namespace qr {
class Engine;
}

namespace quill {

// Every text the player reads, by key, from one table shipped with the game (the text asset
// "Loca/Quillory_texts", data/resources/Loca/Quillory_texts.csv; format in LocalizationReader.h and
// docs/localization.md). There is one language.
//
// The table belongs to an engine: it is read once per engine, by Init before the first scene (the executable
// calls it), or else on first use, and never changes afterwards. Each engine reads its own data folder, so tests
// and tools with fixture data get their own table.
//
// Failures leave an empty table, so every lookup gives its fallback and labels keep showing their keys:
//  - no text asset: the error "Localization TextAsset not found!";
//  - a malformed table: the error "Localization table Loca/Quillory_texts: <what the reader found>".
class LocalizationDatabase {
 public:
  static constexpr std::string_view textAssetPath = "Loca/Quillory_texts";

  // Reads the engine's table now, unless it was read already.
  static void Init(qr::Engine& engine);

  // The text for `key`, or `key` itself when the table has none.
  static std::string Get(qr::Engine& engine, std::string_view key);
  // The text for `key`, or `fallback` when the table has none.
  static std::string Get(qr::Engine& engine, std::string_view key, std::string_view fallback);
  // The text for `key`, or none; lives as long as the engine.
  static const std::string* Find(qr::Engine& engine, std::string_view key);

  // The whole table (read on first use).
  static const LocalizationTable& database(qr::Engine& engine);
};

}  // namespace quill
