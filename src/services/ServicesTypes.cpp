/*
 * Makes the sound, localization and version components usable from data by registering their
 * names, fields and operations, and tells the registry how to read sound banks. The strings are
 * the names data has to use, so changing one breaks data written with the old name, while the C++
 * member behind it can be renamed.
 */
#include "GameTypes.h"

#include "runtime/Assets.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/Transform.h"
#include "services/ButtonClickSound.h"
#include "services/RichTextLocalization.h"
#include "services/SoundBank.h"
#include "services/SoundBankPlayer.h"
#include "services/SoundInstance.h"
#include "services/SoundPlayer.h"
#include "services/SoundPlayerProxy.h"
#include "services/SoundRefs.h"
#include "services/TextLocalization.h"
#include "services/VersionNumberText.h"

namespace quill {

void RegisterServicesTypes(qr::Registry& r) {
  r.Component<RichTextLocalization>("RichTextLocalization")
      .Field("autoRelocalize", &RichTextLocalization::autoRelocalize);
  r.Component<VersionNumberText>("VersionNumberText");

  // ParseSoundBankText reads banks through these records, so they must be in the registry before a
  // bank is loaded.
  RegisterSoundBankRecords(r);
  r.RegisterLoader<SoundBank>(&LoadSoundBankFile);
  // Banks sit beside the sound descriptions but carry their own extension, so --validate reads each file as
  // what it is.
  r.RegisterFolder<SoundBank>("sounds", ".bank");

  r.Component<SoundPlayer>("SoundPlayer")
      .Field("soundPrefab", &SoundPlayer::soundPrefab)
      .Field("defaultParent", &SoundPlayer::defaultParent);
  r.Component<SoundPlayerProxy>("SoundPlayerProxy").Field("soundPlayer", &SoundPlayerProxy::soundPlayer);
  r.Component<SoundInstance>("SoundInstance").Operation("Stop", &SoundInstance::Stop);
  // The audio source and sound player are left out because Start fills them from the own object.
  // PlaySound is overloaded, so the operation of that name is bound to PlaySoundByName, which has
  // a single signature.
  r.Component<SoundBankPlayer>("SoundBankPlayer")
      .Field("sounds", &SoundBankPlayer::sounds)
      .Field("playMusicAtStart", &SoundBankPlayer::playMusicAtStart)
      .Field("SoundID", &SoundBankPlayer::SoundID)
      .Operation("PlaySound", &SoundBankPlayer::PlaySoundByName);
  r.Component<ButtonClickSound>("ButtonClickSound")
      .Field("soundID", &ButtonClickSound::soundID)
      .Field("soundBank", &ButtonClickSound::soundBank)
      .Field("soundPlayerBase", &ButtonClickSound::soundPlayerBase)
      .Operation("PlayClickSound", &ButtonClickSound::PlayClickSound);
  r.Component<SoundRefs>("SoundRefs").Field("audios", &SoundRefs::audios);

  r.Component<TextLocalization>("TextLocalization").Field("autoRelocalize", &TextLocalization::autoRelocalize);
}

}  // namespace quill
