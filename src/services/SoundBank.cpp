/*
 * Plays bank entries by identifier and loads banks from their files. The play methods share one
 * pattern: find the entry, draw a pitch, pass clip and volume to the target, or warn when entry or
 * target is missing. Playing through a sound player can take a detour over the game instance's
 * player, guarded by a depth counter. On the loading side, LoadSoundBankFile reads the text and
 * ParseSoundBankText turns it into a bank.
 */
#include "services/SoundBank.h"

#include "flow/GInstance.h"
#include "flow/ISoundPlayer.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "services/SoundPlayerBase.h"

namespace quill {

namespace {

// Set while the bank plays through the game instance's fallback player: a fallback that itself hands out no
// handle must drop the sound instead of falling back again forever.
int g_fallbackDepth = 0;

}  // namespace

const SoundBank::Entry* SoundBank::FindSound(std::string_view soundID) const {
  for (const Entry& e : Entries)
    if (e.SoundID == soundID) return &e;
  return nullptr;
}

float SoundBank::DrawPitch(const Entry& e, qr::Random& random) {
  // Without a spread no random number is drawn, so such a play leaves the engine's random sequence
  // where it was. Otherwise Pitch 1 with PitchVariation 0.2 gives a value from 0.8 to 1.2.
  if (e.PitchVariation == 0) return e.Pitch;
  // Range() can reach its upper end only by rounding; both ends of the spread are meant to be possible.
  return e.Pitch + random.Range(-e.PitchVariation, e.PitchVariation);
}

void SoundBank::PlaySound(const std::string& SoundID, qr::AudioSource* audio) const {
  const Entry* e = FindSound(SoundID);
  if (e && audio) {
    audio->pitch = DrawPitch(*e, audio->engine().random());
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
    auto handle = soundPlayer->Play(e->Sound, {}, e->Volume, DrawPitch(*e, soundPlayer->engine().random()), 0.0f,
                                    nullptr, qr::Vector3{});
    // A depth above 0 means this call already comes from the fallback, so it ends here. Otherwise
    // the fallback gets the identifier, not the clip or the pitch drawn above, and has to resolve
    // it itself.
    if (handle || g_fallbackDepth > 0) return;
    GInstance* gi = GInstance::Get();
    ISoundPlayer* fallback = gi ? gi->sounds.Get() : nullptr;
    if (!fallback) return;
    // Raised only around the call: left above 0, it would switch off the fallback for later
    // sounds.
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
    audio->pitch = DrawPitch(*e, audio->engine().random());
    audio->clip = e->Sound;
    audio->volume = e->Volume;
    audio->loop = true;
    audio->Play();
    return;
  }
  if (!e) qr::Log::Warning(SoundID + " Music not found in SoundBank!");
  if (!audio) qr::Log::Warning(SoundID + " Music AudioSource = NULL!");
}

namespace {

struct BankFile {
  std::vector<SoundBank::Entry> Entries;
};

const qr::DataFileKind kBankFile{"a sound bank"};

}  // namespace

void RegisterSoundBankRecords(qr::Registry& r) {
  r.Record<SoundBank::Entry>("a sound bank entry")
      .Field("SoundID", &SoundBank::Entry::SoundID)
      .Required()
      .NonEmpty()
      .Field("Sound", &SoundBank::Entry::Sound)
      .Required()
      .Field("Volume", &SoundBank::Entry::Volume)
      .Range(0, 1)
      .Field("Pitch", &SoundBank::Entry::Pitch)
      .Range(0.01, 3)
      .Field("PitchVariation", &SoundBank::Entry::PitchVariation)
      .Range(0, 1);
  r.Record<BankFile>("a sound bank").Field("Entries", &BankFile::Entries).Required();
}

std::shared_ptr<SoundBank> ParseSoundBankText(std::string_view text, const std::string& file, qr::AssetDb& db,
                                              std::vector<std::string>& errors) {
  qr::CompileContext ctx(file, *db.registry(), &db, db.project());
  qr::Json doc;
  int format = 0;
  BankFile f;
  std::shared_ptr<SoundBank> bank;
  if (qr::OpenDataFile(text, kBankFile, ctx, doc, format) && qr::ReadRecord(doc, "$", ctx, f)) {
    // The field ranges alone would let Pitch 1 with PitchVariation 1 through, which can draw 0.
    // Only the two values together show this, so they are compared after the records are read,
    // with one error per bad entry.
    for (size_t i = 0; i < f.Entries.size(); ++i)
      if (f.Entries[i].PitchVariation >= f.Entries[i].Pitch)
        ctx.Error("$.Entries[" + std::to_string(i) + "].PitchVariation",
                  "must stay below Pitch, or some plays would have no pitch at all");
    bank = std::make_shared<SoundBank>();
    bank->path = file;
    bank->Entries = std::move(f.Entries);
  }
  // Errors are appended, so what the caller's list already held stays and has no say in the
  // result. A bank built despite a bad pitch pair is dropped here, because ctx.ok() is then false.
  errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
  return ctx.ok() ? bank : nullptr;
}

std::shared_ptr<const SoundBank> LoadSoundBankFile(qr::AssetDb& db, const std::filesystem::path& file,
                                                   const std::string& rel, std::vector<std::string>& errors) {
  std::string text;
  if (!qr::ReadFileText(file, text)) {
    errors.push_back(rel + ": $: cannot read the file");
    return nullptr;
  }
  return ParseSoundBankText(text, rel, db, errors);
}

}  // namespace quill
