#include "services/SoundBank.h"

#include <sstream>

#include "flow/GInstance.h"
#include "flow/ISoundPlayer.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/audio/AudioSource.h"
#include "services/SoundPlayerBase.h"

namespace quill {

namespace {

// Set while the bank plays through the game instance's fallback player: a fallback that itself hands out no
// handle must drop the sound instead of falling back again forever.
int g_fallbackDepth = 0;

bool IsCommentKey(const std::string& key) { return key == "comment" || key.rfind("//", 0) == 0; }

}  // namespace

const SoundBank::Entry* SoundBank::FindSound(std::string_view soundID) const {
  for (const Entry& e : Entries)
    if (e.SoundID == soundID) return &e;
  return nullptr;
}

float SoundBank::DrawPitch(const Entry& e) {
  if (e.PitchVariation == 0) return e.Pitch;
  qr::Engine* engine = qr::Engine::Current();
  // Range() can reach its upper end only by rounding; both ends of the spread are meant to be possible.
  float r = engine ? engine->random().Range(-e.PitchVariation, e.PitchVariation) : 0.0f;
  return e.Pitch + r;
}

void SoundBank::PlaySound(const std::string& SoundID, qr::AudioSource* audio) const {
  const Entry* e = FindSound(SoundID);
  if (e && audio) {
    audio->pitch = DrawPitch(*e);
    audio->volume = e->Volume;
    audio->PlayOneShot(e->Sound);
    return;
  }
  if (!e) qr::Log::Warning(SoundID + " not found in SoundBank!");
  if (!audio) qr::Log::Warning(SoundID + " AudioSource = NULL!");
}

void SoundBank::PlaySound(const std::string& SoundID, SoundPlayerBase* soundPlayer) const {
  const Entry* e = FindSound(SoundID);
  if (e && soundPlayer) {
    auto handle = soundPlayer->Play(e->Sound, {}, e->Volume, DrawPitch(*e), 0.0f, nullptr, qr::Vector3{});
    if (handle || g_fallbackDepth > 0) return;
    GInstance* gi = GInstance::Get();
    ISoundPlayer* fallback = gi ? gi->sounds.Get() : nullptr;
    if (!fallback) return;
    ++g_fallbackDepth;
    fallback->PlaySound(SoundID);
    --g_fallbackDepth;
    return;
  }
  if (!e) qr::Log::Warning(SoundID + " not found in SoundBank!");
  if (!soundPlayer) qr::Log::Warning(SoundID + " SoundPlayer = NULL!");
}

void SoundBank::PlayMusic(const std::string& SoundID, qr::AudioSource* audio) const {
  const Entry* e = FindSound(SoundID);
  if (e && audio) {
    audio->pitch = DrawPitch(*e);
    audio->clip = e->Sound;
    audio->volume = e->Volume;
    audio->loop = true;
    audio->Play();
    return;
  }
  if (!e) qr::Log::Warning(SoundID + " Music not found in SoundBank!");
  if (!audio) qr::Log::Warning(SoundID + " Music AudioSource = NULL!");
}

std::shared_ptr<SoundBank> ParseSoundBank(
    const nlohmann::json& doc, const std::string& file,
    const std::function<qr::Asset<qr::AudioClip>(const std::string& rel, std::vector<std::string>& errors)>& loadClip,
    std::vector<std::string>& errors) {
  const size_t before = errors.size();
  auto error = [&](const std::string& path, const std::string& reason) {
    errors.push_back(file + ": " + path + ": " + reason);
  };
  if (!doc.is_object()) {
    error("$", "expected a sound bank object, got " + qr::JsonTypeName(doc));
    return nullptr;
  }
  if (!doc.contains("format")) error("$.format", "missing: this build reads sound banks of format 1");
  else if (!doc["format"].is_number_integer() || doc["format"].get<long long>() != 1)
    error("$.format", "this build reads sound banks of format 1, got " + doc["format"].dump());
  for (auto& [key, value] : doc.items())
    if (key != "format" && key != "Entries" && !IsCommentKey(key))
      error("$." + key, "unknown key of a sound bank (expected \"format\", \"Entries\")");

  auto bank = std::make_shared<SoundBank>();
  bank->path = file;
  if (!doc.contains("Entries")) {
    error("$.Entries", "missing: a sound bank lists its sounds in \"Entries\"");
  } else if (!doc["Entries"].is_array()) {
    error("$.Entries", "expected an array, got " + qr::JsonTypeName(doc["Entries"]));
  } else {
    const auto& list = doc["Entries"];
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = "$.Entries[" + std::to_string(i) + "]";
      const auto& j = list[i];
      if (!j.is_object()) {
        error(at, "expected an entry object, got " + qr::JsonTypeName(j));
        continue;
      }
      SoundBank::Entry e;
      bool ok = true;
      auto number = [&](const char* key, float& out, float min, float max) {
        if (!j.contains(key)) return;
        if (!j[key].is_number()) {
          error(at + "." + key, std::string("expected a number, got ") + qr::JsonTypeName(j[key]));
          ok = false;
          return;
        }
        float v = j[key].get<float>();
        if (v < min || v > max) {
          std::ostringstream s;
          s << "expected a number from " << min << " to " << max << ", got " << v;
          error(at + "." + key, s.str());
          ok = false;
          return;
        }
        out = v;
      };
      for (auto& [key, value] : j.items())
        if (key != "SoundID" && key != "Sound" && key != "Volume" && key != "Pitch" && key != "PitchVariation" &&
            !IsCommentKey(key)) {
          error(at + "." + key, "unknown field of a sound bank entry");
          ok = false;
        }
      if (!j.contains("SoundID") || !j["SoundID"].is_string() || j["SoundID"].get<std::string>().empty()) {
        error(at + ".SoundID", j.contains("SoundID") && !j["SoundID"].is_string()
                                   ? "expected a string, got " + qr::JsonTypeName(j["SoundID"])
                                   : "expected a sound identifier (a non-empty string)");
        ok = false;
      } else {
        e.SoundID = j["SoundID"].get<std::string>();
      }
      number("Volume", e.Volume, 0.0f, 1.0f);
      number("Pitch", e.Pitch, 0.01f, 3.0f);
      number("PitchVariation", e.PitchVariation, 0.0f, 1.0f);
      if (ok && e.PitchVariation >= e.Pitch) {
        error(at + ".PitchVariation", "must stay below Pitch, or some plays would have no pitch at all");
        ok = false;
      }
      const std::string soundAt = at + ".Sound";
      if (!j.contains("Sound")) {
        error(soundAt, "missing: the clip to play ({\"asset\": \"sounds/....json\"})");
        ok = false;
      } else if (!j["Sound"].is_object() || !j["Sound"].contains("asset") || !j["Sound"]["asset"].is_string() ||
                 j["Sound"].size() != 1) {
        error(soundAt, "expected {\"asset\": \"path inside data\"}, got " + j["Sound"].dump());
        ok = false;
      } else {
        std::vector<std::string> clipErrors;
        e.Sound = loadClip(j["Sound"]["asset"].get<std::string>(), clipErrors);
        for (auto& ce : clipErrors) error(soundAt, ce);
        if (!e.Sound) {
          if (clipErrors.empty()) error(soundAt, "the clip did not load");
          ok = false;
        }
      }
      if (ok) bank->Entries.push_back(std::move(e));
    }
  }
  if (errors.size() != before) return nullptr;
  return bank;
}

std::shared_ptr<const SoundBank> LoadSoundBankFile(const std::filesystem::path& file, const std::string& rel,
                                                   std::vector<std::string>& errors) {
  std::string text;
  if (!qr::ReadFileText(file, text)) {
    errors.push_back(rel + ": $: cannot read the file");
    return nullptr;
  }
  nlohmann::json doc;
  std::string reason;
  if (!qr::ParseJsonText(text, doc, reason)) {
    errors.push_back(rel + ": $: " + reason);
    return nullptr;
  }
  // The data folder the bank's clip paths are relative to: the file's path without its own relative part.
  const std::filesystem::path dataDir = qr::AssetDb::DataRootOf(file, rel);
  qr::Engine* engine = qr::Engine::Current();
  qr::AssetDb* db = nullptr;
  std::error_code ec;
  if (engine && std::filesystem::equivalent(engine->assets().dataDir(), dataDir, ec)) db = &engine->assets();
  auto loadClip = [&](const std::string& clipRel, std::vector<std::string>& clipErrors) {
    if (db) return db->Load<qr::AudioClip>(clipRel, clipErrors);
    std::filesystem::path p(clipRel);
    for (auto& part : p)
      if (part == "..") {
        clipErrors.push_back("the path " + qr::Quote(clipRel) + " leaves the data folder");
        return qr::Asset<qr::AudioClip>();
      }
    if (p.is_absolute() || !std::filesystem::is_regular_file(dataDir / p)) {
      clipErrors.push_back("no file " + qr::Quote(clipRel) + " in the data folder");
      return qr::Asset<qr::AudioClip>();
    }
    return qr::Asset<qr::AudioClip>(qr::LoadAudioClipFile(dataDir / p, clipRel, clipErrors));
  };
  return ParseSoundBank(doc, rel, loadClip, errors);
}

}  // namespace quill
