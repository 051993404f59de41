// Info screens in a small level with the shipped HUD and the shipped info-screen template: the pause they take and
// give back (alone, nested, chained), the level end held back while one is open, what they lift above the dimming
// and put back, the avatar's talk, the help button, their buttons, and the openers that levels place.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "flow/SpawnBehavior.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Replay.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/physics/BoxCollider2D.h"
#include "runtime/render/Camera.h"
#include "runtime/render/MeshRenderer.h"
#include "runtime/render/RenderBackend.h"
#include "runtime/render/RenderSystem.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"
#include "ui/InfoScreenBehavior.h"
#include "ui/IngameCanvas.h"
#include "ui/ShowInfoScreen.h"
#include "ui/ShowInfoScreenOnObjectClick.h"
#include "ui/ToolExplanation.h"
#include "elements/PlatformBase.h"
#include "placement/DraggableBehavior.h"
#include "placement/ToolInfoScreenData.h"
#include "ui/ToolButtonController.h"

using namespace quill;
using qr::GameObject;
using qr::Ref;

namespace {

// A level with the shipped HUD, an avatar and one opaque level object ("Goal") to lift; `ideas` to release (0: the
// level is over from its first step), `extra` objects appended.
std::string LevelScene(int ideas, const std::string& extra = "") {
  // The raw string is broken off where the two arguments go in. A non-empty extra has to begin
  // with its own comma, because it directly follows the HUD's entry, as the callers below do. The
  // scene name "Level1Result" is what the level-end tests wait for.
  return R"({"format":1,"objects":[
    {"id":"game","components":[{"type":"GInstance","SkipTutorialsOnlyInFirst":false,
      "audioSource":{"object":"game","component":"AudioSource"}},
      {"type":"AudioSource"},{"type":"SoundBankPlayer","sounds":{"asset":"sounds/SoundBank.bank"}}]},
    {"id":"camera","name":"Main Camera","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5.5}]},
    {"id":"level","components":[{"type":"LevelData","IdeasToSpawn":)" +
         std::to_string(ideas) + R"(,"ScoreScreenName":"Level1Result",
       "canvas":{"object":"hud","component":"IngameCanvas"},"spawner":{"object":"avatar","component":"SpawnBehavior"}},
      {"type":"AudioSource"},{"type":"SoundBankPlayer","sounds":{"asset":"sounds/SoundBank.bank"}}]},
    {"id":"avatar","name":"Avatar","position":[-5,2.9],"components":[
      {"type":"SpriteRenderer","sprite":{"asset":"sprites/level/avatar.svg"}},{"type":"SpawnBehavior","spawnWaitTime":1000}]},
    {"id":"goal","name":"Goal","position":[6,-2],"components":[{"type":"SpriteRenderer","sprite":{"asset":"sprites/level/floor_6.8x1.5.svg"}}]},
    {"id":"hud","instance":"ui/IngameHud"})" +
         extra + "]}";
}

// Shared ground for the tests of info screens: one engine over the shipped data, a level with its
// HUD, and helpers that open a screen and step frames. Pressing a button closes a screen at once
// as far as pause and visibility go, while its objects are given a frame to disappear. Derived
// fixtures keep the helpers and load their own scene over this one.
class InfoScreens : public testing::Test {
 protected:
  void SetUp() override {
    engine = testing_support::MakeEngine();
    Load(LevelScene(1));
  }
  // The engine stays the same, so a test may load another level over the one from SetUp. The level
  // and HUD are looked up again after a frame, as the pointers from before belong to the replaced
  // scene. Pointers a test took itself are not refreshed.
  void Load(const std::string& json) {
    auto def = testing_support::CompileScene(*engine, json);
    ASSERT_TRUE(def);
    ASSERT_TRUE(engine->LoadSceneNow(def));
    engine->Frame();
    level = GInstance::LD(*engine);
    hud = engine->FindObjectOfType<IngameCanvas>();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(hud, nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  qr::TemplateRef Template(const char* name = "ui/info/Welcome") { return qr::TemplateRef(&engine->assets(), name); }
  // Opens a plain info screen with no back action and the tutorial flag off, lifting to
  // GameInfoLayer and putting back on Default. Callers vary only the pause, the continue action
  // and the highlights.
  InfoScreenBehavior* Open(bool pause, std::function<void()> onContinue = {},
                           const std::vector<Ref<GameObject>>* highlight = nullptr, GameObject* main = nullptr) {
    return InfoScreenBehavior::Show(*engine, Template(), hud->transform(), nullptr, std::move(onContinue), highlight,
                                    main, SelectableSortingLayer::GameInfoLayer, SelectableSortingLayer::Default,
                                    pause, false);
  }
  bool Visible() { return InfoScreenBehavior::isInfoScreenVisible(*engine); }
  bool Paused() { return level->IsGamePaused(); }
  SpawnBehavior* Avatar() { return engine->Find("Avatar")->GetComponent<SpawnBehavior>(); }
  int Layer(const char* name) { return engine->Find(name)->GetComponent<qr::SpriteRenderer>()->sortingLayerID(); }

  std::unique_ptr<qr::Engine> engine;
  LevelData* level = nullptr;
  IngameCanvas* hud = nullptr;
};

// ---- pause -----------------------------------------------------------------------------------------------------

TEST_F(InfoScreens, AScreenPausesAsAskedAndGivesBackThePauseFromBefore) {
  struct Case {
    bool pausedBefore, pause;
    bool pausedWhileOpen;
  };
  // The game is paused while open if it was paused before or the screen asks for it. In the last
  // case it stays paused although the screen did not ask, so the level clock, which follows the
  // screen's own request, keeps counting there.
  const Case cases[] = {{false, true, true}, {true, true, true}, {false, false, false}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("paused before ") + (c.pausedBefore ? "yes" : "no") + ", pause " +
                 (c.pause ? "yes" : "no"));
    // Each round sets the state itself, because a level starts paused and the round before leaves
    // its own state behind.
    level->SetGamePaused(c.pausedBefore);
    InfoScreenBehavior* screen = Open(c.pause);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->wasPausedBefore, c.pausedBefore);
    EXPECT_EQ(screen->didPause, c.pause);
    Frames(2);
    EXPECT_EQ(Paused(), c.pausedWhileOpen);
    EXPECT_EQ(level->timeCountingPaused, c.pause) << "a pausing screen stops the level clock too";
    screen->OnInfoPressed();
    EXPECT_EQ(Paused(), c.pausedBefore);
    EXPECT_FALSE(level->timeCountingPaused);
    Frames(1);
    EXPECT_FALSE(Visible());
  }
}

TEST_F(InfoScreens, NestedScreensRestoreThePauseFromBeforeTheFirst) {
  level->SetGamePaused(false);
  InfoScreenBehavior* outer = Open(true);
  Frames(1);
  // Each screen keeps its own note of the pause, which works like a stack: the outer one remembers
  // false and the inner one true. Closing the inner first puts back true, and closing the outer
  // then puts back false.
  InfoScreenBehavior* inner = Open(true);
  Frames(1);
  EXPECT_TRUE(inner->wasPausedBefore) << "the outer screen paused the game";
  inner->OnInfoPressed();
  EXPECT_TRUE(Paused()) << "the outer screen is still open";
  EXPECT_TRUE(Visible());
  outer->OnInfoPressed();
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(Visible());
}

TEST_F(InfoScreens, ChainedScreensRestoreThePauseFromBeforeTheChainWithoutAGap) {
  for (bool pausedBefore : {false, true}) {
    SCOPED_TRACE(pausedBefore ? "paused before" : "running before");
    level->SetGamePaused(pausedBefore);
    std::vector<InfoScreenBehavior*> shown;
    std::vector<bool> visibleWhenNextOpened;
    // Each screen's continue opens the next, three in all.
    std::function<void()> next = [&] {
      // This runs while a screen closes. The first screen is opened outside, so the presses on
      // screens 0 and 1 open two more and the press on screen 2 only records: three screens and
      // three records. The function refers to itself by reference, so it has to live until the
      // last press.
      visibleWhenNextOpened.push_back(Visible());
      if (shown.size() < 3) shown.push_back(Open(true, next));
    };
    shown.push_back(Open(true, next));
    for (int i = 0; i < 3; ++i) {
      Frames(1);
      ASSERT_EQ(shown.size(), static_cast<size_t>(i + 1));
      // Each screen of the chain has to remember the state from before the chain. Were a later one
      // to note its predecessor's pause, the last close would leave a game paused that was running
      // at the start.
      EXPECT_EQ(shown[i]->wasPausedBefore, pausedBefore) << "screen " << i;
      EXPECT_TRUE(Paused());
      shown[i]->OnInfoPressed();
    }
    EXPECT_EQ(Paused(), pausedBefore);
    EXPECT_FALSE(Visible());
    // While an action runs, its screen has left the registry and the next is not yet made.
    EXPECT_EQ(visibleWhenNextOpened, (std::vector<bool>{false, false, false}));
  }
}

// ---- the level end ---------------------------------------------------------------------------------------------

TEST_F(InfoScreens, TheLevelEndWaitsWhileAScreenIsOpen) {
  Load(LevelScene(0));  // nothing to release: the game over began with the first step
  GInstance* game = GInstance::Get(*engine);
  const float countdown = level->transitionCountdown;
  InfoScreenBehavior* screen = Open(true);
  // 200 frames of 0.02 s are 4 s, well past the one second of game over, so a countdown that still
  // ran would have ended the level by now.
  Frames(200);
  EXPECT_EQ(level->transitionCountdown, countdown) << "the countdown stands still while the screen is open";
  EXPECT_EQ(game->requestedResultScene(), "");
  screen->OnInfoPressed();
  int frames = 0;
  while (game->requestedResultScene().empty() && frames < 200) {
    engine->Frame();
    ++frames;
  }
  EXPECT_EQ(game->requestedResultScene(), "Level1Result");
  // The countdown counts upwards, and one second is 50 frames. Dividing by 0.02 gives the frames
  // already used, with 0.5 added to round: a countdown of 0.02 means 1 used and 49 left. The
  // tolerance of 1 allows for the frame that makes the request.
  EXPECT_NEAR(frames, 50 - static_cast<int>(countdown / 0.02f + 0.5f), 1) << "the rest of the one second of game over";
}

TEST_F(InfoScreens, TheLevelDoneExplanationOpensOnceAndTheEndFollowsWhenItCloses) {
  Load(LevelScene(0));
  // The template is given only after loading, because the shared scene has none. The level has to
  // pick it up during its game over, within the three frames below.
  level->levelDoneInfoScreen.infoScreenPrefab = Template("ui/info/LevelDone");
  level->IdeasFinished = 1;  // the explanation is only for a level some idea finished
  level->SetGamePaused(false);
  Frames(3);
  ASSERT_TRUE(Visible());
  ASSERT_EQ(InfoScreenBehavior::currentScreens(*engine).size(), 1u);
  InfoScreenBehavior* screen = InfoScreenBehavior::currentScreens(*engine)[0].Get();
  ASSERT_NE(screen, nullptr);
  // 100 frames are 2 s, twice the length of the game over, so the wait is the screen's doing. The
  // 60 frames after closing are 1.2 s and cover the full second even if nothing had been counted
  // before.
  Frames(100);
  EXPECT_EQ(GInstance::Get(*engine)->requestedResultScene(), "");
  screen->OnInfoPressed();
  Frames(60);
  EXPECT_EQ(GInstance::Get(*engine)->requestedResultScene(), "Level1Result");
  EXPECT_EQ(InfoScreenBehavior::currentScreens(*engine).size(), 0u) << "shown once";
}

TEST_F(InfoScreens, ScreensDestroyedWithoutClosingDoNotCountForEver) {
  InfoScreenBehavior* a = Open(false);
  InfoScreenBehavior* b = Open(false);
  // Destroying the object goes round the button handlers, so the entry stays in the list with
  // nothing behind it. Visibility therefore has to look for a live entry and not just at the size:
  // two entries with one alive still count as visible, and the list empties only when none is
  // alive.
  engine->Destroy(a->gameObject());
  Frames(1);
  EXPECT_TRUE(Visible()) << "one of the two is still there";
  EXPECT_EQ(InfoScreenBehavior::currentScreens(*engine).size(), 2u) << "a mixed list is not cleared";
  engine->Destroy(b->gameObject());
  Frames(1);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(InfoScreenBehavior::currentScreens(*engine).size(), 0u);
}

// ---- what the screen does while open ---------------------------------------------------------------------------

TEST_F(InfoScreens, TheAvatarTalksForTalkDurationOfRealTimeWhileTheGameIsPaused) {
  InfoScreenBehavior* screen = Open(true);
  Frames(1);
  EXPECT_TRUE(Avatar()->isTalking);
  EXPECT_FLOAT_EQ(screen->talkDuration, 2.5f);
  // Half speed tells the two clocks apart. The 130 frames below are 2.6 s of real time but only
  // 1.3 s of game time, so talk measured in game time would still be going on at the last check.
  engine->time().SetTimeScale(0.5f);  // game time is not what counts
  Frames(120);
  EXPECT_TRUE(Avatar()->isTalking) << "2.4 s of 2.5";
  Frames(10);
  EXPECT_FALSE(Avatar()->isTalking);
  EXPECT_TRUE(Visible()) << "the screen stays until a button closes it";
}

TEST_F(InfoScreens, TheHelpButtonIsOffWhileAScreenIsOpen) {
  auto* help = hud->HelpButton.Get();
  auto* image = hud->HelpButtonImage.Get();
  ASSERT_NE(help, nullptr);
  InfoScreenBehavior* screen = Open(true);
  Frames(1);
  EXPECT_FALSE(help->interactable);
  EXPECT_FLOAT_EQ(image->color.a, 0.01f);
  screen->OnInfoPressed();
  // No frame has run since the press: the button, its alpha and the avatar's talk are all put back
  // within the closing itself.
  EXPECT_TRUE(help->interactable);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);
  EXPECT_FALSE(Avatar()->isTalking);
}

TEST_F(InfoScreens, HighlightedObjectsStandAboveTheDimmingUntilTheScreenCloses) {
  const int defaultLayer = InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::Default);
  const int infoLayer = InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::GameInfoLayer);
  ASSERT_NE(defaultLayer, infoLayer);
  // The null entry must be skipped without keeping Goal from being lifted. The main highlight is a
  // HUD object, so it is raised through a canvas, where Goal is raised through its sprite
  // renderer.
  std::vector<Ref<GameObject>> highlight{engine->Find("Goal"), nullptr};
  InfoScreenBehavior* screen = Open(true, {}, &highlight, hud->RemoveToolObj.Get());
  Frames(1);
  EXPECT_EQ(Layer("Goal"), infoLayer);
  EXPECT_EQ(Layer("Avatar"), infoLayer) << "the speaking avatar stands above the dimming";
  auto* removeCanvas = hud->RemoveToolObj->GetComponent<qr::Canvas>();
  ASSERT_NE(removeCanvas, nullptr);
  EXPECT_TRUE(removeCanvas->overrideSorting);
  EXPECT_EQ(removeCanvas->sortingLayerID(), infoLayer);
  // The dimming and the bubble: everything lifted sorts between the two.
  auto* dim = engine->Find("Dimming")->GetComponent<qr::Canvas>();
  ASSERT_NE(dim, nullptr);
  // Dimming, lifted button and bubble share one layer, so their order within it alone decides what
  // covers what. If the lifted button fell to the dimming's order or below, it could be darkened
  // with the rest.
  EXPECT_EQ(dim->sortingLayerID(), infoLayer);
  EXPECT_LT(dim->sortingOrder, removeCanvas->sortingOrder);
  EXPECT_EQ(screen->ForegroundCanvas->sortingLayerID(), infoLayer);
  EXPECT_GT(screen->ForegroundCanvas->sortingOrder, removeCanvas->sortingOrder);

  screen->OnInfoPressed();
  EXPECT_EQ(Layer("Goal"), defaultLayer);
  EXPECT_EQ(Layer("Avatar"), defaultLayer);
  EXPECT_FALSE(removeCanvas->overrideSorting);
  EXPECT_EQ(removeCanvas->sortingLayerID(), defaultLayer);
  // The closed screen is read before the next frame, and it has to have let go of what it lifted.
  EXPECT_TRUE(screen->highlighted.empty());
  EXPECT_EQ(screen->mainHighlight.Get(), nullptr);
}

// The picture itself: what is lifted keeps its colours, the rest of the level and the HUD darken, the bubble is
// white, and closing gives every pixel back.
TEST_F(InfoScreens, ThePlayerSeesTheLiftedObjectsAboveTheDimming) {
  auto shoot = [&] {
    // Draws the current state into a picture of fixed size, off the screen, so pictures taken
    // before, during and after a screen can be compared point by point. The size is repeated as a
    // number in the helpers below and has to change with them.
    qr::OffscreenRenderBackend out(1280, 720);
    EXPECT_TRUE(out.ok()) << out.error();
    qr::RenderSystem::Of(*engine)->Render(out);
    std::vector<uint32_t> px;
    EXPECT_TRUE(out.ReadPixels(px));
    return px;
  };
  struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
  };
  auto at = [](const std::vector<uint32_t>& px, qr::Vector2 p) {
    // The picture is stored row by row, 1280 values to a row: the point 400, 30 is entry 30 * 1280
    // + 400 = 38800. Fractions are cut off, and nothing checks the range, so a point has to lie
    // inside the picture.
    const uint32_t v = px[static_cast<size_t>(p.y) * 1280 + static_cast<size_t>(p.x)];
    return Rgb{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
  };
  qr::Camera* camera = qr::Camera::main(*engine);
  auto window = [&](qr::Vector3 world) {
    qr::Vector3 s = camera->WorldToScreenPoint(world);
    // The camera counts y from the bottom while the picture's rows start at the top, so a point at
    // height 700 lies in row 20. This needs the engine's screen to be as large as the picture.
    return qr::Vector2{s.x, 720 - s.y};
  };
  const qr::Vector2 goal = window(engine->Find("Goal")->transform()->position());
  const qr::Vector2 sky = window({7, -4, 0});       // the background, nothing lifted there
  const qr::Vector2 scorePanel{400, 30};             // the HUD's score panel, not lifted
  const auto before = shoot();
  std::vector<Ref<GameObject>> highlight{engine->Find("Goal")};
  InfoScreenBehavior* screen = Open(true, {}, &highlight);
  Frames(1);
  const auto open = shoot();
  // Brightness is compared as the sum of red, green and blue. A lifted object may differ by 6 in
  // total, while a dimmed point has to lose more than a third: a sum of 600 must fall below 400.
  EXPECT_NEAR(at(open, goal).Sum(), at(before, goal).Sum(), 6) << "the goal is lifted above the dimming";
  EXPECT_LT(at(open, sky).Sum(), at(before, sky).Sum() * 2 / 3) << "the level behind is dimmed";
  EXPECT_LT(at(open, scorePanel).Sum(), at(before, scorePanel).Sum() * 2 / 3) << "so is the HUD";
  qr::Rect bubble = screen->InfoBubbleTop->GetComponent<qr::RectTransform>()->screenRect();
  // The probe lies 30 to the right of and 24 above the bubble's lower left corner, to keep off its
  // edge. The sum must exceed 735 of a possible 765.
  const Rgb paper = at(open, {bubble.x + 30, 720 - (bubble.y + 24)});
  EXPECT_GT(paper.Sum(), 3 * 245) << "the bubble is white paper";
  screen->OnInfoPressed();
  Frames(1);
  const auto after = shoot();
  for (qr::Vector2 p : {goal, sky, scorePanel}) EXPECT_EQ(at(after, p).Sum(), at(before, p).Sum());
}

TEST_F(InfoScreens, TheBubbleHangsUnderTheAvatarInsideThePicture) {
  InfoScreenBehavior* screen = Open(true);
  Frames(1);
  auto* cs = qr::CanvasSystem::Of(*engine);
  // Layout is run by hand so that the rectangles measured below are up to date.
  cs->Layout();
  qr::Rect bubble = screen->InfoBubbleTop->GetComponent<qr::RectTransform>()->screenRect();
  qr::Rect tail = screen->BubbleTail->screenRect();
  qr::Vector3 avatar = qr::Camera::main(*engine)->WorldToScreenPoint(engine->Find("Avatar")->transform()->position());
  // Screen rectangles start at their lower left corner with y growing upwards, so y plus height is
  // the top edge. The bubble's top is therefore compared with the avatar's height, and the tail
  // has to reach above that top.
  EXPECT_GE(bubble.x, 0);
  EXPECT_LE(bubble.x + bubble.width, engine->screenWidth());
  EXPECT_GE(bubble.y, 0);
  EXPECT_LT(bubble.y + bubble.height, avatar.y) << "under the avatar";
  EXPECT_NEAR(tail.x + tail.width / 2, avatar.x, 2) << "the tail points at it";
  EXPECT_GT(tail.y + tail.height, bubble.y + bubble.height) << "the tail stands on the bubble's top edge";
}

// ---- buttons ---------------------------------------------------------------------------------------------------

TEST_F(InfoScreens, EachButtonClosesWithItsOwnAction) {
  struct Case {
    const char* button;
    bool withSkipAction;
    const char* ran;
  };
  // Skip has an action only if one was set afterwards; without it, closing by skip runs the
  // continue action, so whatever was waiting for the screen still goes on.
  const Case cases[] = {{"continue", true, "continue"},
                        {"back", true, "back"},
                        {"skip", true, "skip"},
                        {"skip", false, "continue"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.withSkipAction ? " with a skip action" : " without a skip action"));
    // The skip setting belongs to the game and outlasts a screen, so a skip in one round would
    // otherwise still be set in the next.
    GInstance::Get(*engine)->SetSkipTutorials(false);
    std::vector<std::string> ran;
    // The back action comes before the continue action among the parameters. Both write to the
    // same list, so the check below shows which one ran and that it ran once.
    InfoScreenBehavior* screen = InfoScreenBehavior::Show(
        *engine, Template(), hud->transform(), [&] { ran.push_back("back"); }, [&] { ran.push_back("continue"); },
        nullptr, nullptr, SelectableSortingLayer::GameInfoLayer, SelectableSortingLayer::Default, true, true);
    if (c.withSkipAction) screen->SetCallbackOnSkip([&] { ran.push_back("skip"); });
    Frames(1);
    const std::string b = c.button;
    if (b == "continue") screen->OnInfoPressed();
    if (b == "back") screen->OnBackPressed();
    if (b == "skip") screen->OnSkipTutorialPressed();
    screen->OnInfoPressed();  // a second press in the same frame closes nothing more
    EXPECT_EQ(ran, (std::vector<std::string>{c.ran}));
    EXPECT_EQ(GInstance::Get(*engine)->SkipTutorials(), b == "skip");
    Frames(1);
    EXPECT_FALSE(Visible());
  }
}

TEST_F(InfoScreens, ATutorialScreenShowsTheTutorialButtons) {
  for (bool tutorial : {false, true}) {
    SCOPED_TRACE(tutorial ? "tutorial" : "info");
    InfoScreenBehavior* screen = InfoScreenBehavior::Show(*engine, Template(), hud->transform(), {}, {}, nullptr,
                                                          nullptr, SelectableSortingLayer::GameInfoLayer,
                                                          SelectableSortingLayer::Default, true, tutorial);
    // The flag is on in both rounds, which shows that it does not bring the tutorial buttons by
    // itself: the screen must also have been opened as a tutorial. It is set before the first
    // frame, and the panels are checked after it.
    screen->UsePreviosNextBtnsForTutorial = true;
    Frames(1);
    EXPECT_EQ(screen->TutorialBtnPanel->activeSelf(), tutorial);
    EXPECT_EQ(screen->InfoBtnPanel->activeSelf(), !tutorial);
    EXPECT_EQ(screen->InfoContinueTextTop->activeSelf(), !tutorial);
    screen->OnInfoPressed();
    Frames(1);
  }
}

TEST_F(InfoScreens, TheContinueButtonClosesTheScreenWhenThePlayerClicksIt) {
  int continued = 0;
  Open(true, [&] { ++continued; });
  Frames(1);
  // The button's rectangle has to be current before the click position is worked out from it.
  qr::CanvasSystem::Of(*engine)->Layout();
  qr::Rect r = engine->Find("ContinueButton")->GetComponent<qr::RectTransform>()->screenRect();
  // The click goes to the middle of the button. Pointer positions count y from the top of the
  // window while the rectangle counts from the bottom, so the height is turned over.
  const float x = r.x + r.width / 2, y = engine->screenHeight() - (r.y + r.height / 2);
  // Both events carry the current frame number, so press and release fall into the same frame and
  // are due in the next one stepped.
  const long long f = engine->time().FrameCount();
  const std::string text = "quillory-replay 1\n" + std::to_string(f) + " down " + std::to_string(x) + " " +
                           std::to_string(y) + "\n" + std::to_string(f) + " up " + std::to_string(x) + " " +
                           std::to_string(y) + "\n";
  qr::Replay replay;
  std::vector<std::string> errors;
  ASSERT_TRUE(qr::Replay::Parse(text, "<tap>", replay, errors));
  // The capture starts after the screen has opened, so the count of warnings covers the click and
  // the closing only.
  qr::LogCapture log;
  for (auto& e : replay.events) engine->input().Push(e);
  Frames(2);
  EXPECT_EQ(continued, 1);
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(level->timeCountingPaused);
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Warning), 0) << "its sounds are in the bank and have somewhere to play";
}

// ---- first-use explanations ------------------------------------------------------------------------------------

TEST_F(InfoScreens, AToolExplanationRunsItsActionWhenClosedOrAtOnceWithoutATemplate) {
  ToolInfoScreenData none;
  int started = 0;
  // Without a template there is no screen to wait for, so the action runs within the call and null
  // is returned. A caller must not take null as a sign that its action still has to be run.
  EXPECT_EQ(InfoScreenBehavior::ShowToolInfo(*engine, none, hud->transform(), [&] { ++started; }), nullptr);
  EXPECT_EQ(started, 1) << "nothing to explain: positioning starts at once";
  EXPECT_FALSE(Visible());

  ToolInfoScreenData ladder;
  // With a template the same call holds the action back: the counter stays at 1 while the screen
  // is open and reaches 2 when it closes.
  ladder.infoScreenPrefab = Template("ui/info/ToolLadder");
  ladder.mainHighlight = engine->Find("Goal");
  level->SetGamePaused(false);
  InfoScreenBehavior* screen = InfoScreenBehavior::ShowToolInfo(*engine, ladder, hud->transform(), [&] { ++started; });
  ASSERT_NE(screen, nullptr);
  Frames(1);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(Layer("Goal"), InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::GameInfoLayer));
  screen->OnInfoPressed();
  EXPECT_EQ(started, 2);
  EXPECT_FALSE(Paused());
}

TEST_F(InfoScreens, RemoveExplainsItselfOnTheFirstPressOnly) {
  ASSERT_TRUE(hud->removeToolInfoScreen.infoScreenPrefab) << "the shipped HUD explains removing";
  hud->OnRemoveClicked();
  EXPECT_TRUE(Visible());
  EXPECT_FALSE(level->IsInBuildMode()) << "remove mode waits for the explanation";
  // Closing the explanation is what switches remove mode on, so the player's first press is
  // carried out late and not lost.
  InfoScreenBehavior::currentScreens(*engine)[0]->OnInfoPressed();
  EXPECT_TRUE(level->IsInBuildMode());
  EXPECT_EQ(level->buildMode(), EBuildMode::BM_Remove);
  // The second press finds remove mode on and ends it, so it shows both that the explanation is
  // not repeated and that the button toggles.
  hud->OnRemoveClicked();
  EXPECT_FALSE(Visible()) << "explained once per level";
  EXPECT_FALSE(level->IsInBuildMode());
  EXPECT_EQ(level->buildMode(), EBuildMode::BM_None);
}

TEST_F(InfoScreens, ATemplateWithoutAnInfoScreenIsAnErrorAndShowsNothing) {
  // The children are counted before the attempt, so an object made from the wrong template and
  // left under the HUD would show up as one too many.
  const size_t children = hud->transform()->children().size();
  qr::LogCapture log;
  int started = 0;
  ToolInfoScreenData wrong;
  // This template can be loaded but has no screen component on its root, which is a different
  // failure from having no template: it is logged as an error, though the action runs in both
  // cases.
  wrong.infoScreenPrefab = Template("ui/HudButton");
  EXPECT_EQ(InfoScreenBehavior::ShowToolInfo(*engine, wrong, hud->transform(), [&] { ++started; }), nullptr);
  EXPECT_EQ(started, 1) << "the player's action is not lost";
  EXPECT_EQ(log.Count(qr::LogLevel::Error,
                      "Info screen template \"ui/HudButton\" has no InfoScreenBehavior on its root; nothing is shown"),
            1);
  // The rejected object is given a frame to leave the HUD before the children are counted again.
  Frames(1);
  EXPECT_EQ(hud->transform()->children().size(), children) << "the wrong object does not stay in the scene";
}

// ---- layers ----------------------------------------------------------------------------------------------------

TEST_F(InfoScreens, SetAssetLayerIdLiftsAndRestoresEachKindOfObject) {
  // Each object needs its own treatment: a sprite already on the info layer, a mesh, and UI
  // objects with and without a canvas and click receiver. The tool button differs from
  // "withReceiver" only in its child, which carries the draggable component.
  Load(LevelScene(1, R"(,
    {"id":"onInfo","name":"onInfo","components":[{"type":"SpriteRenderer","sortingLayerName":"GameInfoLayer"}]},
    {"id":"mesh","name":"mesh","components":[{"type":"MeshRenderer"}]},
    {"id":"ui","name":"ui","components":[{"type":"Canvas"},{"type":"GraphicRaycaster"}],"children":[
      {"id":"panel","name":"panel","components":[{"type":"Image"}]},
      {"id":"button","name":"button","components":[{"type":"Image"},{"type":"Button"}]},
      {"id":"withReceiver","name":"withReceiver","components":[{"type":"Image"},{"type":"Canvas"},{"type":"GraphicRaycaster"}]},
      {"id":"toolButton","name":"toolButton","components":[{"type":"Image"},{"type":"Canvas"},{"type":"GraphicRaycaster"}],
       "children":[{"id":"drag","components":[{"type":"DraggableBehavior"}]}]}]})"));
  const int def = InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::Default);
  const int info = InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::GameInfoLayer);
  // Tells a receiver that is switched off from one that was never there, since lifting may do
  // either.
  auto receiverState = [&](const char* name) -> std::string {
    auto* r = engine->Find(name)->GetComponent<qr::GraphicRaycaster>();
    return r ? (r->enabled() ? "on" : "off") : "none";
  };
  struct Case {
    const char* name;
    bool disableRaycaster;
    const char* receiverLifted;
    const char* receiverRestored;  // restoring always passes disableRaycaster true, as the screens do
  };
  // Rows for the same object build on each other. The first panel row must come before the second,
  // because the second adds a receiver that stays, and the state could then no longer be "none". A
  // canvas added by an earlier row is reused in the same way.
  const Case cases[] = {
      {"panel", true, "none", "none"},         // not clickable before, after or between
      {"panel", false, "on", "on"},            // asked to stay clickable: a receiver is added
      {"button", true, "none", "on"},          // a button gets its clicks back when restored
      {"withReceiver", true, "off", "on"},
      {"withReceiver", false, "on", "on"},
      {"toolButton", false, "off", "on"},      // a tool button is never clicked through a screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.disableRaycaster ? " (no clicks)" : " (clicks)"));
    GameObject* go = engine->Find(c.name);
    InfoScreenBehavior::SetAssetLayerID(go, SelectableSortingLayer::GameInfoLayer, c.disableRaycaster);
    auto* canvas = go->GetComponent<qr::Canvas>();
    ASSERT_NE(canvas, nullptr) << "a canvas is added when there is none";
    EXPECT_TRUE(canvas->enabled());
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingLayerID(), info);
    EXPECT_EQ(receiverState(c.name), c.receiverLifted);
    // Restoring leaves the canvas enabled and only ends its own sorting, so the object is ordered
    // with its parent again and the next lift finds the same canvas.
    InfoScreenBehavior::SetAssetLayerID(go, SelectableSortingLayer::Default, true);
    EXPECT_EQ(go->GetComponent<qr::Canvas>(), canvas) << "the canvas stays";
    EXPECT_TRUE(canvas->enabled());
    EXPECT_FALSE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingLayerID(), def);
    EXPECT_EQ(receiverState(c.name), c.receiverRestored);
  }

  // Sprites end on Default whatever layer they had; a mesh renderer is lifted and left there.
  InfoScreenBehavior::SetAssetLayerID(engine->Find("onInfo"), SelectableSortingLayer::GameInfoLayer);
  InfoScreenBehavior::SetAssetLayerID(engine->Find("onInfo"), SelectableSortingLayer::Default);
  EXPECT_EQ(Layer("onInfo"), def);
  auto* mesh = engine->Find("mesh")->GetComponent<qr::MeshRenderer>();
  InfoScreenBehavior::SetAssetLayerID(engine->Find("mesh"), SelectableSortingLayer::GameInfoLayer);
  EXPECT_EQ(mesh->sortingLayerID(), info);
  InfoScreenBehavior::SetAssetLayerID(engine->Find("mesh"), SelectableSortingLayer::Default);
  EXPECT_EQ(mesh->sortingLayerID(), info);
  EXPECT_EQ(engine->Find("mesh")->GetComponent<qr::Canvas>(), nullptr);
  // None and destroyed objects are skipped.
  InfoScreenBehavior::SetAssetLayerID(nullptr, SelectableSortingLayer::GameInfoLayer);
  // The reference gives null once the object is gone, where a plain pointer would be left pointing
  // at freed memory. The calls below depend on that to have something they can skip.
  Ref<GameObject> gone(engine->Find("panel"));
  engine->Destroy(gone.Get());
  Frames(1);
  InfoScreenBehavior::SetAssetLayerID(gone.Get(), SelectableSortingLayer::GameInfoLayer);
  std::vector<Ref<GameObject>> withGone{gone, engine->Find("onInfo")};
  InfoScreenBehavior::SetSortingLayer(&withGone, nullptr, SelectableSortingLayer::GameInfoLayer);
  EXPECT_EQ(Layer("onInfo"), info) << "the rest of a list is lifted";
}

// ---- openers ---------------------------------------------------------------------------------------------------

class Openers : public InfoScreens {
 protected:
  // The base setup runs first because it makes the engine; its level is then replaced by one with
  // four openers. The first names the second as its follower, the third opens by trigger contact,
  // and the last has none of these settings and also carries the collider the tests pass around.
  void SetUp() override {
    InfoScreens::SetUp();
    Load(LevelScene(1, R"(,
      {"id":"first","name":"first","components":[{"type":"ShowInfoScreen","InfoScreenPrefab":{"template":"ui/info/Welcome"},
        "IsFirstTutorialScreen":true,"NextTutorialScreen":{"object":"second","component":"ShowInfoScreen"},
        "ToHighlight":[{"object":"goal"}]}]},
      {"id":"second","name":"second","components":[{"type":"ShowInfoScreen","InfoScreenPrefab":{"template":"ui/info/ToolLadder"}}]},
      {"id":"trigger","name":"trigger","components":[{"type":"ShowInfoScreen","InfoScreenPrefab":{"template":"ui/info/ToolStopper"},
        "IsTriggerBased":true}]},
      {"id":"plain","name":"plain","components":[{"type":"ShowInfoScreen","InfoScreenPrefab":{"template":"ui/info/ToolStopper"}},
        {"type":"BoxCollider2D","isTrigger":true}]})"));
  }
  ShowInfoScreen* Opener(const char* name) { return engine->Find(name)->GetComponent<ShowInfoScreen>(); }
  InfoScreenBehavior* Top() {
    // The newest screen is the last in the list. An entry whose object was destroyed gives null as
    // well, so null does not prove that the list is empty.
    auto& list = InfoScreenBehavior::currentScreens(*engine);
    return list.empty() ? nullptr : list.back().Get();
  }
  // The contact handler needs some collider as its argument, and the tests give it the same one
  // whichever opener they call.
  qr::Collider2D& AnyCollider() { return *engine->Find("plain")->GetComponent<qr::BoxCollider2D>(); }
};

TEST_F(Openers, TheFirstTutorialScreenOpensAtLevelStartAndItsCloseOpensTheNext) {
  ShowInfoScreen* first = Opener("first");
  ShowInfoScreen* second = Opener("second");
  ASSERT_NE(first->infoScreen.Get(), nullptr) << "opened when the level started";
  EXPECT_TRUE(Paused());
  int resetRan = 0;
  // The action is set while the screen is already open. It has to stay unused when the close leads
  // on to a follower, because the chain is not over then.
  first->SetResetCallback([&] { ++resetRan; });
  EXPECT_EQ(Layer("Goal"), InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::GameInfoLayer));
  EXPECT_EQ(engine->Find("first")->GetComponent<qr::Canvas>(), nullptr) << "a level object that draws nothing is left alone";
  first->infoScreen->OnInfoPressed();
  EXPECT_EQ(resetRan, 0) << "the chain goes on instead";
  EXPECT_FALSE(first->isShownAsTutorial);
  // The follower opens within the press that closes the first screen, so its screen can be read
  // without running a frame.
  ASSERT_NE(second->infoScreen.Get(), nullptr);
  EXPECT_TRUE(second->isShownAsTutorial);
  EXPECT_TRUE(Visible());
  second->infoScreen->OnInfoPressed();
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(Paused()) << "a level starts paused, and that is the state from before the chain";
}

TEST_F(Openers, TriggerContactsOpenAsTheOpenerIsSetUp) {
  while (Top()) {  // the level-start chain
    Top()->OnInfoPressed();
    Frames(1);
  }
  ShowInfoScreen* trigger = Opener("trigger");
  ShowInfoScreen* plain = Opener("plain");
  // The handler is called directly, twice in a row, so that neither physics nor movement plays a
  // part. Only one screen may come of it.
  trigger->OnTriggerEnter2D(AnyCollider());
  trigger->OnTriggerEnter2D(AnyCollider());
  EXPECT_EQ(InfoScreenBehavior::currentScreens(*engine).size(), 1u);
  Top()->OnInfoPressed();
  Frames(1);
  trigger->OnTriggerEnter2D(AnyCollider());
  // Asking for the screen by the direct call is refused as well, so the opener itself remembers
  // that it was triggered, and not just its contact handler.
  trigger->SpawnInfoScreen();
  EXPECT_FALSE(Visible()) << "a triggered trigger-based opener never opens again";

  plain->OnTriggerEnter2D(AnyCollider());
  plain->OnTriggerEnter2D(AnyCollider());
  EXPECT_EQ(InfoScreenBehavior::currentScreens(*engine).size(), 1u) << "one screen while its first is open";
  int reset = 0;
  plain->SetResetCallback([&] { ++reset; });
  Top()->OnInfoPressed();
  EXPECT_EQ(reset, 1);
  // Without the trigger setting an opener is held back only while its screen is open. The reset
  // action was used up by the first close, so the second close leaves the count at 1.
  plain->OnTriggerEnter2D(AnyCollider());
  EXPECT_EQ(InfoScreenBehavior::currentScreens(*engine).size(), 1u) << "and again after it closed";
  Top()->OnInfoPressed();
  EXPECT_EQ(reset, 1) << "the reset action runs once";
}

// ---- level objects that explain themselves when pressed ---------------------------------------------------------

class ObjectClicks : public InfoScreens {
 protected:
  // Builds a whole new engine and level, so a test may call it again to start over, as the build
  // mode test does for each of its cases.
  void SetUp() override {
    InfoScreens::SetUp();
    // A sign that explains itself, a placed tool carrying an explanation (removable, as placed tools are), and a
    // ledge that is not revealed yet, each with an opener on its own object.
    const std::string opener = R"({"type":"ShowInfoScreenOnObjectClick","infoScreenPrefab":{"template":"ui/info/Welcome"},
        "objectsToHighlight":[{"object":"goal"}]})";
    // The same opener text goes into three objects, so they differ only in what stands beside it:
    // a solid collider, a removable tool with a trigger collider, or a hidden platform.
    Load(LevelScene(1, R"(,
      {"id":"sign","name":"sign","position":[2,0],"components":[
        {"type":"SpriteRenderer","sprite":{"asset":"sprites/elements/goal.svg"}},{"type":"BoxCollider2D","size":[1,1]},)" +
                           opener + R"(]},
      {"id":"tool","name":"tool","position":[4,0],"components":[
        {"type":"SpriteRenderer","sprite":{"asset":"sprites/tools/stopper.svg"}},
        {"type":"BoxCollider2D","size":[1,1],"isTrigger":true},{"type":"ToolRemovable"},)" +
                           opener + R"(]},
      {"id":"ledge","name":"ledge","position":[-2,-2],"components":[
        {"type":"SpriteRenderer","sprite":{"asset":"sprites/elements/platform.svg"}},{"type":"BoxCollider2D","size":[3,0.5]},
        {"type":"PlatformBase","IsHidden":true},)" +
                           opener + R"(]})"));
  }
  // A press and release on the level at a world point, through the event system as a pointer gives it.
  void PressAt(float x, float y) {
    // The press is due in the current frame and the release one frame later, so three frames cover
    // both and leave one for what follows. The word "world" makes the position count in level
    // units, where the click on the continue button above uses window pixels.
    const long long f = engine->time().FrameCount();
    const std::string text = "quillory-replay 1\n" + std::to_string(f) + " down world " + std::to_string(x) + " " +
                             std::to_string(y) + "\n" + std::to_string(f + 1) + " up world " + std::to_string(x) +
                             " " + std::to_string(y) + "\n";
    qr::Replay replay;
    std::vector<std::string> errors;
    ASSERT_TRUE(qr::Replay::Parse(text, "<press>", replay, errors));
    for (auto& e : replay.events) engine->input().Push(e);
    Frames(3);
  }
  ShowInfoScreenOnObjectClick* Opener(const char* name) {
    return engine->Find(name)->GetComponent<ShowInfoScreenOnObjectClick>();
  }
  size_t Open() { return InfoScreenBehavior::currentScreens(*engine).size(); }
  InfoScreenBehavior* Top() {
    auto& list = InfoScreenBehavior::currentScreens(*engine);
    return list.empty() ? nullptr : list.back().Get();
  }
  int InfoLayer() { return InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::GameInfoLayer); }
};

TEST_F(ObjectClicks, APressedObjectExplainsItselfPausedAndOnlyOneScreenAtATime) {
  level->SetGamePaused(false);
  PressAt(2, 0);
  ASSERT_EQ(Open(), 1u);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(Layer("Goal"), InfoLayer()) << "its highlights are lifted";
  // Two ways are tried against the open screen: a pointer press on the same object and a direct
  // call to another object's handler. Neither may add a second screen.
  PressAt(2, 0);
  Opener("tool")->OnObjectClicked();
  EXPECT_EQ(Open(), 1u) << "nothing opens over an open screen";
  Top()->OnInfoPressed();
  Frames(1);
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(Paused()) << "the pause from before comes back";
  // Unlike a tool's first-use explanation, an object's explanation is not used up when it has been
  // shown.
  PressAt(2, 0);
  EXPECT_EQ(Open(), 1u) << "and it explains itself again on the next press";
}

TEST_F(ObjectClicks, AnElementNotRevealedSaysNothingUntilItIs) {
  ShowInfoScreenOnObjectClick* ledge = Opener("ledge");
  // The handler is called directly here, so the silence is the opener's own rule and does not
  // depend on the pointer finding a collider. After the reveal a real press is used, which also
  // shows that the platform can be hit.
  ledge->OnObjectClicked();
  EXPECT_FALSE(Visible());
  engine->Find("ledge")->GetComponent<PlatformBase>()->Activate();
  PressAt(-2, -2);
  EXPECT_EQ(Open(), 1u) << "revealed, it is solid and explains itself";
}

// In build mode a press belongs to the placed tool: in remove mode it removes the tool (which tells the opener on
// it to let the press pass) and opens nothing; while a tool is positioned it does neither.
TEST_F(ObjectClicks, InBuildModeThePressIsThePlacedTools) {
  struct Case {
    const char* what;
    bool removeMode;
    bool removed;
  };
  const Case cases[] = {{"remove mode", true, true}, {"positioning a tool", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new level, because remove mode takes the tool away and raises the count of
    // removed tools.
    SetUp();
    level->SetBuildMode(true);
    // Build mode is already on from the line above; this only picks the kind. The other case keeps
    // the kind it got by switching on.
    if (c.removeMode) level->SetBuildMode(EBuildMode::BM_Remove);
    // Held as a reference, the tool reads as null once it has been removed, which is how the check
    // below sees it.
    qr::Ref<GameObject> tool(engine->Find("tool"));
    PressAt(4, 0);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(tool.Get() == nullptr, c.removed);
    EXPECT_EQ(level->toolsRemoved, c.removed ? 1 : 0);
    // The opener's own handling forwards to the tool's the same way: in remove mode it removes.
    if (!c.removed) {
      // This is done only where the tool is still there, since looking up its opener after the
      // removal would find nothing to call.
      Opener("tool")->OnObjectClicked();
      EXPECT_FALSE(Visible());
      EXPECT_NE(tool.Get(), nullptr);
    }
    // Only the opener on the pressed tool is told to let the press pass. A mark left on the sign
    // would swallow a later press that has nothing to do with the tool.
    EXPECT_FALSE(Opener("sign")->ignoreNextPointer);
  }
}

TEST_F(ObjectClicks, ToldToLetAPressPassItSwallowsExactlyOne) {
  ShowInfoScreenOnObjectClick* sign = Opener("sign");
  sign->IgnoreNextPointer();
  PressAt(2, 0);
  // The mark is used up by the press it swallows, so the first press opens nothing and clears it,
  // and the second press works as usual.
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(sign->ignoreNextPointer);
  PressAt(2, 0);
  EXPECT_EQ(Open(), 1u);
}

// ---- a level's own explanations of its tools ---------------------------------------------------------------------

// A level names the explanation of its tool at index 1; the HUD's button 1 shows it on its first click, lifting
// the button itself and the level's highlight; the other buttons keep theirs (none).
TEST_F(InfoScreens, ALevelGivesItsToolButtonItsFirstClickExplanation) {
  Load(LevelScene(1, R"(,
    {"id":"explain","components":[{"type":"ToolExplanation","toolIndex":1,
      "explanation":{"infoScreenPrefab":{"template":"ui/info/ToolStopper"},"objectsToHighlight":[{"object":"goal"}]}}]})"));
  // The size is checked as a fatal assertion, because the loop and the lookup of button 1 index
  // the list without a check.
  ASSERT_EQ(hud->toolBtnRefs.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ToolButtonController* button = hud->toolBtnRefs[static_cast<size_t>(i)].Get();
    ASSERT_NE(button, nullptr);
    const ToolInfoScreenData& data = button->GetComponent<DraggableBehavior>()->toolInfoScreen;
    EXPECT_EQ(static_cast<bool>(data.infoScreenPrefab), i == 1);
    // The scene names no main highlight, so the button has to be filled in as its own when the
    // explanation is handed over. The others stay without a template and without a highlight.
    EXPECT_EQ(data.mainHighlight.Get(), i == 1 ? button->gameObject() : nullptr);
  }
  GameObject* button = hud->toolBtnRefs[1]->gameObject();
  // The first click opens the explanation and pauses the level. It raises both kinds of highlight:
  // Goal by its sprite layer and the button by a canvas.
  button->GetComponent<DraggableBehavior>()->OnClickDragStart();
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(Paused());
  EXPECT_EQ(Layer("Goal"), InfoScreenBehavior::GetSortingLayerID(*engine, SelectableSortingLayer::GameInfoLayer));
  auto* canvas = button->GetComponent<qr::Canvas>();
  ASSERT_NE(canvas, nullptr) << "the button stands above the dimming on a canvas of its own";
  EXPECT_TRUE(canvas->overrideSorting);
  InfoScreenBehavior::currentScreens(*engine).back()->OnInfoPressed();
  Frames(1);
  // The explanation has been closed before this second click, so it is the memory of having shown
  // it, and not an open screen, that keeps it from coming back.
  button->GetComponent<DraggableBehavior>()->OnClickDragStart();
  EXPECT_FALSE(Visible()) << "explained once per level";
}

}  // namespace
