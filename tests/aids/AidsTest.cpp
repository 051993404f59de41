// The small aids: the landscape and hidden-window bridges with the pause and the portrait hint in the shipped
// scenes, links (which addresses open, and an opener named by QUILLORY_OPENER seeing the address of a clicked
// rich-text link), hover overlays, editor-only markers, the on-screen log, the frame counter and line sketching.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aids/DebugOut.h"
#include "aids/DrawLines.h"
#include "aids/FPScounter.h"
#include "aids/OnHoverBtn.h"
#include "aids/PortraitHint.h"
#include "aids/ScreenToolsExtension.h"
#include "flow/FlowHooks.h"
#include "flow/GInstance.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Replay.h"
#include "runtime/SystemOpener.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/RichText.h"
#include "runtime/canvas/Text.h"
#include "runtime/render/Camera.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"

using namespace quill;

namespace {

namespace fs = std::filesystem;

// Each Frame() is one full engine step, so input pushed beforehand and scene changes asked for
// take effect only after this has run.
void Frames(qr::Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.Frame();
}

// Queues one pointer event stamped with the current frame count, so it must be called right before
// the Frame that is to consume it. Positions are window pixels counted from the top left; button 0
// is the left one and 1 the right.
void Send(qr::Engine& e, qr::InputEvent::Type t, qr::Vector2 windowPixel, int button = 0) {
  qr::InputEvent ev;
  ev.type = t;
  ev.position = windowPixel;
  ev.button = button;
  ev.frame = e.time().FrameCount();
  e.input().Push(ev);
}

TEST(ScreenAids, LandscapeAndHiddenAsTheWindowSaysThem) {
  auto e = testing_support::MakeEngine();
  // A square counts as landscape, so the limit is width >= height: 800x800 is landscape, while
  // 1079x1080 misses it by a single pixel.
  struct Case {
    int w, h;
    bool landscape;
  } cases[] = {{1280, 720, true}, {2340, 1080, true}, {800, 800, true}, {720, 1280, false}, {1079, 1080, false}};
  for (const Case& c : cases) {
    e->SetScreenSize(c.w, c.h);
    EXPECT_EQ(ScreenToolsExtension::isInLandscape(*e), c.landscape) << c.w << "x" << c.h;
  }
  EXPECT_FALSE(ScreenToolsExtension::isWindowHidden(*e));
  e->windowHidden = true;
  EXPECT_TRUE(ScreenToolsExtension::isWindowHidden(*e));
}

// In portrait the game pauses and the hint covers the picture: a tap on Play reaches the hint, not the button.
TEST(ScreenAids, PortraitPausesAndTheHintCoversTheMenuAndTheHud) {
  for (const char* scene : {"MainMenu", "Level1"}) {
    SCOPED_TRACE(scene);
    auto e = testing_support::MakeEngine();
    ASSERT_TRUE(e->LoadSceneNow("MainMenu"));
    // The level is entered from the menu through LoadScene, which is not immediate like
    // LoadSceneNow; the three frames below let the change finish before the active scene's name is
    // checked.
    if (std::string(scene) != "MainMenu") e->LoadScene(scene);
    Frames(*e, 3);
    ASSERT_EQ(e->ActiveSceneName(), scene);
    GInstance* gi = GInstance::Get(*e);
    ASSERT_TRUE(gi);
    qr::GameObject* panel = nullptr;
    // Only a hint whose object belongs to the active scene counts, so one living in another loaded
    // scene cannot be taken by mistake.
    for (auto* hint : e->FindObjectsOfType<PortraitHint>())
      if (hint->gameObject()->scene() == e->activeScene()) panel = hint->hint.Get();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(gi->isPausedGlobal());

    // Changing the size is the only trigger here. One frame must be enough both to pause the game
    // and to show the panel.
    e->SetScreenSize(720, 1280);
    Frames(*e, 1);
    EXPECT_TRUE(gi->isPausedGlobal());
    EXPECT_TRUE(panel->activeSelf());
    // What lies under the middle of the picture is the hint, not a button behind it.
    qr::CanvasSystem::Of(*e)->Layout();
    // (360, 640) is the middle of the 720 x 1280 screen. The layout is brought up to date first,
    // so the ray meets the rectangles of the new size and of the panel that has just appeared.
    qr::GameObject* hit = qr::EventSystem::Of(*e)->RaycastObject({360, 640});
    ASSERT_TRUE(hit);
    bool onHint = false;
    // The ray may hit a child of the panel, so the walk goes up through the parents and accepts
    // the panel anywhere on the way.
    for (qr::GameObject* g = hit; g; g = g->parentObject()) onHint = onHint || g == panel;
    EXPECT_TRUE(onHint) << hit->name();

    // Turning back must undo both effects within one frame, which also gives the hidden-window
    // check below an unpaused start.
    e->SetScreenSize(1280, 720);
    Frames(*e, 1);
    EXPECT_FALSE(gi->isPausedGlobal());
    EXPECT_FALSE(panel->activeSelf());

    // A minimised window pauses as well, without the hint (nobody sees it).
    e->windowHidden = true;
    // The screen is still 1280 x 720 here, so the pause can only come from the hidden flag. The
    // flag needs no reset, as the next scene gets a new engine.
    Frames(*e, 1);
    EXPECT_TRUE(gi->isPausedGlobal());
    EXPECT_FALSE(panel->activeSelf());
  }
}

TEST(Links, OnlyWebAndMailAddressesOpen) {
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {{"https://example.org/imprint", true}, {"http://example.org", true}, {"HTTPS://EXAMPLE.ORG", true},
               {"mailto:team@example.org", true},     {"example.org", false},       {"https://", false},
               {"file:///etc/passwd", false},         {"javascript:alert(1)", false}, {"steam://run/1", false},
               {"", false},                           {"-https://example.org", false}};
  std::vector<std::string> opened;
  // The hook outlives this test and holds a reference to the local vector, so it has to be cleared
  // before the vector goes away.
  FlowHooks::openUrl = [&](const std::string& a) { opened.push_back(a); };
  for (const Case& c : cases) {
    opened.clear();
    // A new capture each round makes the count of one warning belong to this address alone.
    qr::LogCapture log;
    LinksExtension::prepareLinkOpen(c.url);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    if (!c.opens) {
      EXPECT_EQ(log.CountLevel(qr::LogLevel::Warning), 1) << c.url;
    }
  }
  // With the hook gone, the call below takes the built-in path, which the log line then proves.
  FlowHooks::openUrl = nullptr;
  qr::LogCapture log;
  LinksExtension::prepareLinkOpen("https://example.org/");
  EXPECT_TRUE(log.Contains(qr::LogLevel::Info, "Opening https://example.org/")) << "headless: only the line";
}

// Both calls must warn, hence the count of two, and the query still answers false.
TEST(Links, TheFullscreenBridgeOnlyWarns) {
  qr::LogCapture log;
  FullscreenExtension::prepareFullscreenMouseUp();
  EXPECT_FALSE(FullscreenExtension::isFullScreen());
  EXPECT_EQ(log.Count(qr::LogLevel::Warning, "This should only be called in the WebGL Build!"), 2);
}

// A down on the rich-text link of the aids scene hands its address to the opener QUILLORY_OPENER names, as one
// argument; a down on its plain text opens nothing.
TEST(Links, AClickedLinkReachesTheOpenerTheEnvironmentNames) {
  const fs::path dir = testing_support::TempDir("opener");
  const fs::path seen = dir / "seen.txt";
  const fs::path opener = dir / "opener.sh";
  {
    std::ofstream s(opener);
    // The script appends each argument followed by a bar. One call with one address leaves
    // "address|"; a split argument or a second call would add another bar, so the final comparison
    // catches both.
    s << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << seen.string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);

  // Where the link and the plain text are, from the scene as the run lays it out.
  auto e = testing_support::MakeEngine();
  // This engine only measures; the click itself happens in the separate run below. The positions
  // hold there because the replay asks for the same scene on a 1280 x 720 screen.
  ASSERT_TRUE(e->LoadSceneNow("DevAids"));
  Frames(*e, 1);
  qr::CanvasSystem::Of(*e)->Layout();
  auto* label = e->Find("Links")->GetComponent<qr::RichText>();
  ASSERT_EQ(label->links().size(), 1u);
  const qr::Rect box = label->links()[0].boxes.at(0);
  const qr::Rect area = e->Find("Links")->GetComponent<qr::RectTransform>()->screenRect();
  // Screen rectangles count y from the bottom while replay lines count it from the top, so y is
  // flipped against the height of 720: 100 becomes 620.
  auto window = [&](float x, float y) { return std::to_string(x) + " " + std::to_string(720 - y); };
  const std::string onLink = window(box.x + box.width / 2, box.y + box.height / 2);
  // Ten pixels in from the label's left edge and ten down from its top, since y + height is the
  // upper edge before the flip.
  const std::string onText = window(area.x + 10, area.y + area.height - 10);

  const fs::path replay = dir / "click.replay";
  {
    std::ofstream r(replay);
    // After the scene's fade-in, which takes every tap while it covers the picture.
    r << "quillory-replay 1\nscreen 1280 720\nscene DevAids\n"
      << "60 down " << onText << "\n61 up " << onText << "\n"
      << "62 down " << onLink << "\n63 up " << onLink << "\nend 70\n";
  }
  // The run picks the variable up from this process's environment. It is unset as soon as the run
  // ends, so later tests do not inherit the script.
  setenv("QUILLORY_OPENER", opener.string().c_str(), 1);
  std::string out, err;
  const int status = testing_support::RunQuillory("--headless --replay '" + replay.string() + "'", &out, &err);
  unsetenv("QUILLORY_OPENER");
  EXPECT_EQ(status, 0) << err;
  // The opener runs on the side: give it a moment to write.
  std::string text;
  // Waits at most 200 times 10 ms, about two seconds, and stops at the first successful read.
  for (int i = 0; i < 200 && !qr::ReadFileText(seen, text); ++i) usleep(10000);
  usleep(200000);  // and a little longer, so a second opening would show too
  // Read again because the shell creates the file before printf fills it, so the first read may
  // have found it empty or incomplete.
  qr::ReadFileText(seen, text);
  EXPECT_EQ(text, "https://example.org/|") << "one address, once, as one argument";
  fs::remove_all(dir);
}

// The address is turned down for its first character, and the reason comes back through the error
// string.
TEST(Links, TheOpenerRefusesWhatItWouldReadAsAnOption) {
  std::string error;
  EXPECT_FALSE(qr::OpenWithSystem("--help", error, "true"));
  EXPECT_EQ(error, "an address cannot begin with '-'");
}

// A label with a hover overlay: the object's own image stops taking hits, the label over it takes them.
const char* kHover = R"({"format":1,"objects":[
  {"id":"cam","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5}]},
  {"id":"canvas","components":[{"type":"Canvas"},{"type":"RectTransform"},{"type":"GraphicRaycaster"}],"children":[
    {"id":"area","name":"Area","components":[{"type":"RectTransform","sizeDelta":[200,80]},{"type":"Image"},
      {"type":"OnHoverBtn","UseOverlayObject":true,"EnableOverlayOnHover":true,"OverlayObject":{"object":"tip"}}],
     "children":[
      {"id":"label","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-40,-20]},
                                  {"type":"Text","text":"Hover"}]},
      {"id":"tip","name":"Tip","active":false,"components":[{"type":"RectTransform"}]}
     ]}
  ]}
]})";

TEST(OnHoverBtn, ShowsItsOverlayWhileThePointerIsOver) {
  // With the flag false the overlay works the other way round: hidden while the pointer is over
  // and shown once it leaves. The tip starts inactive, so in that case the second move is what
  // proves the switch.
  for (bool enableOnHover : {true, false}) {
    auto e = testing_support::MakeEngine();
    ASSERT_TRUE(e->LoadSceneNow(testing_support::CompileScene(*e, kHover)));
    auto* hover = e->FindObjectOfType<OnHoverBtn>();
    // Set before the first frame, so the component starts with the value under test.
    hover->EnableOverlayOnHover = enableOnHover;
    Frames(*e, 1);
    EXPECT_FALSE(e->Find("Area")->GetComponent<qr::Image>()->raycastTarget);
    qr::GameObject* tip = hover->OverlayObject.Get();
    // (640, 360) is the middle of the screen, where the area and its label lie; (100, 100) below
    // is well outside them.
    Send(*e, qr::InputEvent::Type::PointerMove, {640, 360});
    Frames(*e, 1);
    EXPECT_EQ(tip->activeSelf(), enableOnHover);
    Send(*e, qr::InputEvent::Type::PointerMove, {100, 100});
    Frames(*e, 1);
    EXPECT_EQ(tip->activeSelf(), !enableOnHover);
  }
}

TEST(OnHoverBtn, WithoutItsSettingItLeavesTheOverlayAlone) {
  auto e = testing_support::MakeEngine();
  ASSERT_TRUE(e->LoadSceneNow(testing_support::CompileScene(*e, kHover)));
  // Switched off before the first frame. The pointer then rests on the area for two frames, and
  // the tip must keep its authored inactive state.
  e->FindObjectOfType<OnHoverBtn>()->UseOverlayObject = false;
  Send(*e, qr::InputEvent::Type::PointerMove, {640, 360});
  Frames(*e, 2);
  EXPECT_FALSE(e->FindObjectOfType<OnHoverBtn>()->OverlayObject->activeSelf());
}

TEST(VisibleEditorOnly, TheMarkerIsHiddenWhenTheSceneStarts) {
  auto e = testing_support::MakeEngine();
  ASSERT_TRUE(e->LoadSceneNow("DevAids"));
  auto* sprite = e->Find("AuthorMarker")->GetComponent<qr::SpriteRenderer>();
  // Loading alone leaves the sprite visible; it is the first frame that hides it, so this check
  // has to come before Frames.
  EXPECT_TRUE(sprite->enabled()) << "as authored";
  Frames(*e, 1);
  EXPECT_FALSE(sprite->enabled());
}

// An empty scene with one object carrying both the label and the log component. The two pointers
// do not own anything and stay valid only as long as the engine held here.
struct LogStage {
  std::unique_ptr<qr::Engine> e = testing_support::MakeEngine();
  qr::Text* label = nullptr;
  DebugOut* out = nullptr;
  LogStage() {
    e->LoadSceneNow(testing_support::CompileScene(*e, R"({"format":1,"objects":[]})"));
    qr::GameObject* go = e->CreateObject("Log");
    label = go->AddComponent<qr::Text>();
    out = go->AddComponent<DebugOut>();
    out->textObj = label;
  }
};

TEST(DebugOut, NewestFirstNumberedAndRepeatsDropped) {
  LogStage s;
  DebugOut::Log(*s.e, "first\n");
  DebugOut::Log(*s.e, "first\n");
  EXPECT_EQ(s.label->text, "1 first\n") << "the same message again adds nothing";
  // The dropped repeat used up no number, so this message gets 2. New lines go in front, and the
  // line break comes from the caller's text.
  DebugOut::Log(*s.e, "second\n");
  EXPECT_EQ(s.label->text, "2 second\n1 first\n");
  EXPECT_EQ(s.out->logCount, 2);
  DebugOut::Log(*s.e, "first\n");
  EXPECT_EQ(s.label->text, "3 first\n2 second\n1 first\n") << "only the one just before counts as a repeat";
}

TEST(DebugOut, OneLiveInstanceAndNoneIsNothing) {
  auto e = testing_support::MakeEngine();
  e->LoadSceneNow(testing_support::CompileScene(*e, R"({"format":1,"objects":[]})"));
  DebugOut::Log(*e, "nobody listens");  // no instance: nothing happens
  LogStage s;
  // The second component has its own label, so a message sent to the wrong instance would show up
  // there.
  qr::GameObject* other = s.e->CreateObject("Other");
  auto* second = other->AddComponent<DebugOut>();
  second->textObj = other->AddComponent<qr::Text>();
  EXPECT_EQ(DebugOut::inst(*s.e), s.out);
  DebugOut::Log(*s.e, "to the first");
  EXPECT_EQ(second->textObj->text, "");
  // Without a label the message is not even counted.
  s.out->textObj = nullptr;
  // The count stays at 1, from "to the first" above.
  DebugOut::Log(*s.e, "lost");
  EXPECT_EQ(s.out->logCount, 1);
}

TEST(DebugOut, MirrorsWarningsAndErrorsWhenAsked) {
  LogStage s;
  // Switched off and on again around the setting, so that the component is enabled with mirrorLog
  // already true.
  s.out->SetEnabled(false);
  s.out->mirrorLog = true;
  s.out->SetEnabled(true);
  qr::Log::Info("not this");
  qr::Log::Warning("this one");
  // The mirror adds the level in front and the line break behind. The info line before it was
  // ignored and took no number, so the warning is 1.
  EXPECT_EQ(s.label->text, "1 warning: this one\n");
  s.out->SetEnabled(false);
  qr::Log::Error("not after it is switched off");
  EXPECT_EQ(s.out->logCount, 1);
}

TEST(FPScounter, FramesPerSecondOfTheLastFrame) {
  auto e = testing_support::MakeEngine();
  e->LoadSceneNow(testing_support::CompileScene(*e, R"({"format":1,"objects":[]})"));
  qr::GameObject* go = e->CreateObject("Fps");
  auto* counter = go->AddComponent<FPScounter>();
  counter->fpsText = go->AddComponent<qr::Text>();
  // The argument is the frame's length in seconds: 1 / 0.02 gives 50, and 1 / 0.03 = 33.3 is cut
  // to 33 below.
  e->Frame(0.02);
  EXPECT_EQ(counter->FPS(), 50);
  EXPECT_EQ(counter->fpsText->text, "50");
  e->Frame(0.03);
  EXPECT_EQ(counter->FPS(), 33) << "cut to a whole number";
  // At time scale 0 the game's own time stands still, so only the unscaled frame length can still
  // give 50.
  e->time().SetTimeScale(0);
  e->Frame(0.02);
  EXPECT_EQ(counter->FPS(), 50) << "real time: a paused game still has a frame rate";
}

TEST(DrawLines, PointsClearedAndALineThroughThem) {
  auto e = testing_support::MakeEngine();
  ASSERT_TRUE(e->LoadSceneNow("DevAids"));
  Frames(*e, 1);
  qr::LogCapture log;
  // Looked up by tag on each call, because markers are created and destroyed between the checks.
  auto markers = [&] { return e->FindGameObjectsWithTag("PointMarker"); };
  // A click at the left of the picture's middle: the marker stands at that world point.
  Send(*e, qr::InputEvent::Type::PointerDown, {320, 360});
  Send(*e, qr::InputEvent::Type::PointerUp, {320, 360});
  Frames(*e, 1);
  ASSERT_EQ(markers().size(), 1u);
  const qr::Vector3 at = markers()[0]->transform()->position();
  // The picture is 19.5555 units wide and centred on 0. Pixel 320 of 1280 is a quarter of the way
  // across, thus a quarter of the width left of the middle: about -4.889.
  EXPECT_NEAR(at.x, -19.5555f / 4, 0.01f);
  EXPECT_NEAR(at.y, 0, 0.01f);
  // Presses a key in the current frame and releases it in the next one, which is why two frames
  // are run to consume both events.
  auto key = [&](const char* k) {
    qr::InputEvent d;
    d.type = qr::InputEvent::Type::KeyDown;
    d.key = k;
    d.frame = e->time().FrameCount();
    e->input().Push(d);
    d.type = qr::InputEvent::Type::KeyUp;
    d.frame = e->time().FrameCount() + 1;
    e->input().Push(d);
    Frames(*e, 2);
  };
  // One marker is not enough for a line, so this press only logs the message.
  key("E");
  EXPECT_EQ(log.Count(qr::LogLevel::Info, "Need 2 or more points to draw a line."), 1);
  // The down alone sets a marker, without an up. This second one gives the line its other end.
  Send(*e, qr::InputEvent::Type::PointerDown, {960, 180});
  Frames(*e, 1);
  key("E");
  std::vector<qr::LineRenderer*> lines = e->FindObjectsOfType<qr::LineRenderer>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->positionCount(), 2);
  // The line runs through the markers in the order they were placed, so its first point is the
  // position saved from the first click.
  EXPECT_EQ(lines[0]->GetPosition(0), at);
  Frames(*e, 251);  // 5 seconds of game time
  EXPECT_TRUE(e->FindObjectsOfType<qr::LineRenderer>().empty()) << "the line goes after 5 seconds";
  // Button 1 is the right one. Both markers are still there at this point, as the line's end
  // removed only the line.
  Send(*e, qr::InputEvent::Type::PointerDown, {640, 360}, 1);
  Frames(*e, 1);
  EXPECT_TRUE(markers().empty()) << "a right click clears every marker";
}

}  // namespace
