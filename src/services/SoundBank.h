#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Assets.h"
#include "runtime/audio/AudioClip.h"

namespace qr {
class AudioSource;
class Random;
class Registry;
}

namespace quill {

class SoundPlayerBase;

// A table from sound identifiers to clips, loaded from a bank file (data/sounds/*.bank, JSON; the format is in
// docs/sounds.md). Game code never names clips: it asks a bank to play an identifier, once on an audio source,
// once through a pooled sound player, or looped as music.
//
// Every play draws its pitch anew: Pitch + a uniform value in [-PitchVariation, +PitchVariation], from the
// engine's one random source so that a replay sounds (and counts) the same.
//
// Nothing here throws or stops play: an unknown identifier or a missing target logs one warning line per problem
// (the exact texts are part of the contract, tests and tools match them) and the call does nothing.
class SoundBank {
 public:
  struct Entry {
    std::string SoundID;  // matched exactly, case-sensitive
    qr::Asset<qr::AudioClip> Sound;
    float Volume = 1;          // 0..1, given to the source or player
    float Pitch = 1;           // 1 = as recorded
    float PitchVariation = 0;  // half-width of the random spread around Pitch
  };

  // Order matters only for duplicates: the first entry with an identifier wins.
  std::vector<Entry> Entries;
  std::string path;  // the bank file as named in data, for messages

  // The first entry with exactly this identifier, or none.
  const Entry* FindSound(std::string_view soundID) const;
  // A pitch for one play of `e`, drawn from the engine's random source (so that a replay sounds the same).
  static float DrawPitch(const Entry& e, qr::Random& random);

  // Once on `audio`, overlapping what it already plays. Warnings: "<id> not found in SoundBank!",
  // "<id> AudioSource = NULL!" (both, in that order, when both apply).
  void PlaySound(const std::string& SoundID, qr::AudioSource* audio) const;
  // Once through `soundPlayer`. When the player hands out no handle the identifier is played once more through
  // the game instance's fallback player; if that gives nothing either the sound is dropped. Warnings:
  // "<id> not found in SoundBank!", "<id> SoundPlayer = NULL!".
  void PlaySound(const std::string& SoundID, SoundPlayerBase* soundPlayer) const;
  // Looped on `audio`, replacing its clip. Warnings: "<id> Music not found in SoundBank!",
  // "<id> Music AudioSource = NULL!".
  void PlayMusic(const std::string& SoundID, qr::AudioSource* audio) const;
};

// Reads a bank file through the registry's records (RegisterSoundBankRecords). `file` names it in error lines
// ("<file>: <json path>: <reason>"); its clips are loaded through `db`. None when there was any error.
std::shared_ptr<SoundBank> ParseSoundBankText(std::string_view text, const std::string& file, qr::AssetDb& db,
                                              std::vector<std::string>& errors);
// The asset loader registered for SoundBank.
std::shared_ptr<const SoundBank> LoadSoundBankFile(qr::AssetDb& db, const std::filesystem::path& file,
                                                   const std::string& rel, std::vector<std::string>& errors);
void RegisterSoundBankRecords(qr::Registry& registry);

}  // namespace quill
