/*
 * Boots the game in a fresh engine, either to read its version and levels or to play a replay on
 * one level. VerifyReplay turns away an unreadable or mismatched replay before it builds an
 * engine, then queues the whole input, boots the first scene and the level, and steps frames until
 * the game instance names a result scene or the frame limit is reached. Refusals carry a code; a
 * verdict with an empty code is a success.
 */
#include "server/Verify.h"

#include <memory>

#include "GameTypes.h"
#include "flow/GInstance.h"
#include "runtime/Engine.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "server/LevelScore.h"
#include "services/LocalizationDatabase.h"
#include "services/VersionNumberText.h"

namespace quill {

namespace {

std::unique_ptr<qr::Engine> MakeEngine(const VerifyConfig& config, uint64_t seed) {
  qr::EngineConfig ec = qr::EngineConfig::Scratch(config.dataDir);
  ec.seed = seed;
  ec.resourceFolders = config.resourceFolders;
  ec.registerTypes = &RegisterAllTypes;
  auto engine = std::make_unique<qr::Engine>(ec);
  qr::InstallRuntimeSystems(*engine);
  return engine;
}

Verdict Refuse(const char* code, std::string message, long long frames = 0) {
  Verdict v;
  v.code = code;
  v.message = std::move(message);
  v.frames = frames;
  return v;
}

}  // namespace

// Facts may be partly filled when error is set, so the caller has to look at error, which success
// leaves untouched.
GameFacts ReadGameFacts(const VerifyConfig& config, std::string& error) {
  GameFacts facts;
  auto engine = MakeEngine(config, 0);
  facts.version = VersionNumberText::versionNumber(*engine);
  const std::string first = engine->project().firstScene;
  LocalizationDatabase::Init(*engine);
  if (first.empty() || !engine->LoadSceneNow(first)) {
    error = "the first scene '" + first + "' does not load from " + config.dataDir.string();
    return facts;
  }
  engine->Frame();  // the game instance starts, and with it the level list
  facts.levels = LevelNames(*engine);
  if (facts.levels.empty()) error = "the data names no levels";
  return facts;
}

Verdict VerifyReplay(const VerifyConfig& config, const std::string& level, const std::string& replayText,
                     bool skipTutorials) {
  qr::Replay replay;
  std::vector<std::string> errors;
  if (!qr::Replay::Parse(replayText, "replay", replay, errors))
    return Refuse("malformed_replay", errors.empty() ? "the replay cannot be read" : errors.front());
  // The name in the message is cut to 80 bytes because it comes from the replay and may be long.
  if (replay.scene != level)
    return Refuse("wrong_level", "the replay plays '" + replay.scene.substr(0, 80) + "', not '" + level + "'");

  auto engine = MakeEngine(config, replay.seed);
  engine->SetScreenSize(replay.screenWidth, replay.screenHeight);
  for (const qr::InputEvent& e : replay.events) engine->input().Push(e);
  const std::string first = engine->project().firstScene;
  LocalizationDatabase::Init(*engine);
  if (first.empty() || !engine->LoadSceneNow(first)) return Refuse("level_broken", "the first scene does not load");
  if (skipTutorials)
    if (GInstance* game = GInstance::Get(*engine)) game->SetSkipTutorials(true);
  std::vector<std::string> sceneErrors;
  // Asked for before LoadScene, whose outcome is not looked at, so that a level that cannot load
  // gets its own code instead of running on.
  if (!engine->assets().GetScene(level, sceneErrors)) return Refuse("level_broken", "the level does not load");
  engine->LoadScene(level);

  // The run is the executable's headless one: each frame as long as the recording says (0.02 s otherwise), until
  // the level hands over to its result. A replay's own end line is not obeyed: only the level's end counts.
  GInstance* game = nullptr;
  long long frames = 0;
  while (frames < config.frameLimit) {
    // Deltas are looked up by the engine's own frame number, taken before Frame runs; a frame
    // without an entry takes the fixed step.
    auto dt = replay.frameDeltas.find(engine->time().FrameCount());
    engine->Frame(dt != replay.frameDeltas.end() ? dt->second : engine->time().FixedDeltaTime());
    ++frames;
    game = GInstance::Get(*engine);
    if (game && !game->requestedResultScene().empty()) break;
  }
  // Tells a finished level from a spent limit; game is still null if no frame ran.
  if (!game || game->requestedResultScene().empty())
    return Refuse("level_unfinished",
                  "the level did not reach its result within " + std::to_string(config.frameLimit) + " frames", frames);
  bool anyFinished = false;
  // One idea above zero is enough: 0, 3, 0 passes and 0, 0 does not.
  for (int32_t points : game->IdeasFinished) anyFinished = anyFinished || points > 0;
  if (!anyFinished) return Refuse("no_idea_finished", "no idea reached the goal", frames);
  Verdict v;
  v.score = LevelScore(*game);
  v.frames = frames;
  return v;
}

}  // namespace quill
