// The main menu's controller: the speech bubble's texts and their fades (times as a table), the click that skips
// to the next text, the reset of a finished game, the automatic and manual sign-in and the sign-out with their
// buttons, the imprint and privacy pages, and the partner logos that open their pages on pointer-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "flow/FlowHooks.h"
#include "flow/GInstance.h"
#include "menus/MainMenu.h"
#include "results/GooglePlayController.h"
#include "results/ScriptedGamesClient.h"
#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/Log.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Text.h"
#include "services/LocalizationDatabase.h"
#include "support/TestSupport.h"

using namespace quill;
namespace fs = std::filesystem;

namespace {

struct MenuStage {
  std::unique_ptr<qr::Engine> engine = testing_support::MakeEngine();
  ScriptedGamesClient* client = nullptr;
  MainMenu* menu = nullptr;
  // `before` runs after the scene is made and before anything in it starts.
  explicit MenuStage(const std::function<void(MenuStage&)>& before = {}) {
    auto c = std::make_unique<ScriptedGamesClient>();
    client = c.get();
    qr::GamesService::In(*engine).SetClient(std::move(c));
    if (before) before(*this);
    EXPECT_TRUE(engine->LoadSceneNow("MainMenu"));
    menu = engine->FindObjectOfType<MainMenu>();
    EXPECT_NE(menu, nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  float Alpha() const { return menu->AvatarSpeechbubbleText->color.a; }
  GooglePlayController* games() const { return GooglePlayController::instance(*engine); }
  bool Shown(const qr::Ref<qr::GameObject>& o) const { return o && o->activeSelf(); }
  bool Shown(const qr::Ref<qr::Button>& b) const { return b && b->gameObject()->activeSelf(); }
};

// With S = 10 and F = 0.5: the alpha rises from 0 to 1 over the first 0.25 s, stays 1 until 9.75 s, falls to 0 at
// 10 s, and then the next text begins. Frames of 0.02 s from the menu's start.
TEST(MainMenu, TheBubblesTextsFadeInAndOutInTurn) {
  MenuStage s;
  s.menu->ShowTextDuration = 10;
  s.menu->FadeDuration = 0.5f;
  struct Sample {
    float at;  // seconds since the menu started
    float alpha;
    int text;  // IntroTextPosition
  };
  // At 10 s the text's time is up: the next text starts from 0 (the switch itself lands in that frame or the one
  // after, as 500 float additions of 0.02 fall), so the samples after it stay clear of it.
  const Sample samples[] = {{0.1f, 0.4f, 0}, {0.2f, 0.8f, 0}, {0.3f, 1, 0},      {5, 1, 0},
                            {9.74f, 1, 0},   {9.8f, 0.8f, 0}, {9.9f, 0.4f, 0},   {9.98f, 0.08f, 0},
                            {10.1f, 0.4f, 1}, {10.3f, 1, 1},  {20.1f, 0.4f, 2},  {40.1f, 0.4f, 0}};
  int frame = 0;
  for (const Sample& sample : samples) {
    const int until = static_cast<int>(std::lround(sample.at / 0.02f));
    for (; frame < until; ++frame) s.engine->Frame();
    SCOPED_TRACE(sample.at);
    EXPECT_NEAR(s.Alpha(), sample.alpha, 0.02f);
    EXPECT_EQ(s.menu->IntroTextPosition, sample.text);
  }
  EXPECT_EQ(s.menu->AvatarSpeechbubbleText->text, quill::LocalizationDatabase::Get(*s.engine, "menu.intro1"))
      << "four texts, round again";
}

TEST(MainMenu, AClickOnTheBubbleFadesTheTextOutAtOnce) {
  MenuStage s;
  s.menu->ShowTextDuration = 10;
  s.menu->FadeDuration = 0.5f;
  s.Frames(150);  // 3 s
  s.menu->OnSpeechBubbleClicked();
  EXPECT_NEAR(s.menu->IntroTextTimer, 9.745f, 1e-4f);
  s.Frames(1);
  EXPECT_LT(s.Alpha(), 1) << "the fade-out began 0.005 s after the click's point";
  s.Frames(12);
  EXPECT_EQ(s.menu->IntroTextPosition, 1) << "and the next text follows";
  // A click during the fade-out changes nothing.
  s.Frames(490);
  const float before = s.menu->IntroTextTimer;
  ASSERT_GT(before, 9.75f);
  s.menu->OnSpeechBubbleClicked();
  EXPECT_EQ(s.menu->IntroTextTimer, before);
}

TEST(MainMenu, AFadeOfNoTimeAndASingleText) {
  MenuStage s;
  s.menu->FadeDuration = 0;
  s.menu->ShowTextDuration = 1;
  s.menu->IntroTexts = {"menu.intro2"};
  s.Frames(1);
  EXPECT_FLOAT_EQ(s.menu->FadeDuration, 0.01f) << "0 counts as 0.01";
  s.Frames(10);
  EXPECT_EQ(s.Alpha(), 1);
  s.Frames(40);  // past 1 s: the one text fades out and in again
  EXPECT_EQ(s.menu->IntroTextPosition, 0);
  EXPECT_EQ(s.menu->AvatarSpeechbubbleText->text, quill::LocalizationDatabase::Get(*s.engine, "menu.intro2"));
  EXPECT_LT(s.Alpha(), 1);
}

// Every level completed (the settings store says so): the menu resets the progress before anything else, in
// memory and in the store. Three of four: nothing is reset.
TEST(MainMenu, AFinishedGameStartsOverWhenTheMenuStarts) {
  for (bool all : {true, false}) {
    SCOPED_TRACE(all ? "all completed" : "one left");
    // Keys for more levels than the list holds: the instance reads those of its own levels.
    constexpr int kKeys = 32;
    MenuStage s([&](MenuStage& st) {
      for (int i = 0; i < kKeys; ++i) st.engine->settings().SetInt(GInstance::LevelKey(i), all || i < 3 ? 1 : 0);
    });
    GInstance* gi = GInstance::Get(*s.engine);
    ASSERT_NE(gi, nullptr);
    ASSERT_GT(gi->Scenes.size(), 3u);
    ASSERT_LT(gi->Scenes.size(), static_cast<size_t>(kKeys));
    EXPECT_EQ(gi->Scenes[0].SceneCompleted, true) << "read back from the store when the instance was made";
    s.Frames(1);
    for (int i = 0; i < static_cast<int>(gi->Scenes.size()); ++i) {
      EXPECT_EQ(gi->Scenes[static_cast<size_t>(i)].SceneCompleted, !all && i < 3) << i;
      EXPECT_EQ(s.engine->settings().GetInt(GInstance::LevelKey(i), -1), !all && i < 3 ? 1 : 0) << i;
    }
  }
}

// The automatic sign-in holds the sign-in button while it is on its way; success shows the sign-out button, a
// failure leaves the sign-in button usable. Signing out and in by hand switches them back and forth.
TEST(MainMenu, SignsInAtTheStartAndSwitchesItsButtons) {
  MenuStage s([](MenuStage& st) { st.client->Script(ScriptedGamesClient::Call::Authenticate, {{true, 3}}); });
  s.Frames(1);
  EXPECT_EQ(s.client->Count("Authenticate"), 1);
  EXPECT_FALSE(s.menu->LoginButton->interactable) << "held while the attempt is on its way";
  s.Frames(4);
  EXPECT_TRUE(s.games()->isLoggedIn());
  EXPECT_FALSE(s.Shown(s.menu->LoginButton));
  EXPECT_TRUE(s.Shown(s.menu->LogoutButton));
  EXPECT_TRUE(s.menu->LoginButton->interactable);

  s.menu->OnLogoutPressed();
  EXPECT_FALSE(s.games()->isLoggedIn());
  EXPECT_TRUE(s.Shown(s.menu->LoginButton));
  EXPECT_FALSE(s.Shown(s.menu->LogoutButton));
  EXPECT_FALSE(s.games()->AutoLogin()) << "signed out: no automatic sign-in next time";

  s.client->Script(ScriptedGamesClient::Call::Authenticate, {{false, 0}});
  s.menu->OnLoginPressed();
  EXPECT_FALSE(s.menu->LoginButton->interactable);
  s.Frames(1);
  EXPECT_TRUE(s.menu->LoginButton->interactable) << "a failed sign-in leaves the button usable";
  EXPECT_TRUE(s.Shown(s.menu->LoginButton));
  s.Frames(2000);
  EXPECT_EQ(s.client->Count("Authenticate"), 2) << "a manual attempt is not retried";

  s.menu->OnLoginPressed();
  s.Frames(1);
  EXPECT_TRUE(s.games()->isLoggedIn());
  EXPECT_TRUE(s.Shown(s.menu->LogoutButton));

  // Back in the menu signed in: no attempt, and the sign-out button shows.
  ASSERT_TRUE(s.engine->LoadSceneNow("MainMenu"));
  MainMenu* again = s.engine->FindObjectOfType<MainMenu>();
  s.Frames(2);
  EXPECT_EQ(s.client->Count("Authenticate"), 3);
  EXPECT_TRUE(again->LogoutButton->gameObject()->activeSelf());
  EXPECT_FALSE(again->LoginButton->gameObject()->activeSelf());
}

// The leaderboard button signs a signed-out player in before the board opens; the menu's buttons follow, so the
// player does not come back from the board to a "Sign in" button while signed in. A failed sign-in changes nothing.
TEST(MainMenu, ASignInForTheLeaderboardSwitchesTheMenusButtonsToo) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    MenuStage s([ok](MenuStage& st) {
      st.engine->settings().SetInt("AutoLogin", 0);
      st.client->Script(ScriptedGamesClient::Call::Authenticate, {{ok, 1}});
    });
    s.Frames(1);
    ASSERT_TRUE(s.Shown(s.menu->LoginButton));
    s.menu->OnHigscorePressed();
    s.Frames(3);
    EXPECT_EQ(s.client->Count("Authenticate"), 1);
    EXPECT_EQ(s.games()->isLoggedIn(), ok);
    EXPECT_EQ(s.Shown(s.menu->HighscorePanel), ok) << "the board opens only after a successful sign-in";
    s.menu->OnReturnHomePressed();
    s.Frames(1);
    EXPECT_EQ(s.Shown(s.menu->LoginButton), !ok);
    EXPECT_EQ(s.Shown(s.menu->LogoutButton), ok);
    EXPECT_TRUE(s.menu->LoginButton->interactable);
  }
}

TEST(MainMenu, NoAutomaticSignInWhenTheSettingSaysNo) {
  MenuStage s([](MenuStage& st) { st.engine->settings().SetInt("AutoLogin", 0); });
  s.Frames(3);
  EXPECT_EQ(s.client->Count("Authenticate"), 0);
  EXPECT_TRUE(s.menu->LoginButton->gameObject()->activeSelf());
  EXPECT_TRUE(s.menu->LoginButton->interactable);
}

TEST(MainMenu, SwitchesBetweenTheMenuTheImprintAndThePrivacyPage) {
  MenuStage s;
  s.Frames(1);
  struct Step {
    void (MainMenu::*press)();
    bool menu, imprint, privacy, avatar;
  };
  const Step steps[] = {{&MainMenu::OnImprintPressed, false, true, false, false},
                        {&MainMenu::OnPrivacyPressed, false, false, true, false},
                        {&MainMenu::OnReturnHomePressed, true, false, false, true},
                        {&MainMenu::OnPrivacyPressed, false, false, true, false},
                        {&MainMenu::OnReturnHomePressed, true, false, false, true}};
  for (const Step& st : steps) {
    (s.menu->*st.press)();
    EXPECT_EQ(s.Shown(s.menu->MainMenuPanel), st.menu);
    EXPECT_EQ(s.Shown(s.menu->ImprintPanel), st.imprint);
    EXPECT_EQ(s.Shown(s.menu->PrivacyPanel), st.privacy);
    EXPECT_EQ(s.Shown(s.menu->AvatarPanel), st.avatar);
    EXPECT_FALSE(s.Shown(s.menu->HighscorePanel));
  }
  // The pages' texts come from the table and carry their links.
  EXPECT_NE(quill::LocalizationDatabase::Get(*s.engine, "menu.imprintText").find("<link=https://example.org/>"),
            std::string::npos);
}

// A partner's page opens on pointer-down; the click after it only says that links cannot open on click. Played by
// the executable with QUILLORY_OPENER naming a script, which sees the address as one argument.
TEST(MainMenu, APartnerLogoOpensItsPageOnPointerDown) {
  const fs::path dir = testing_support::TempDir("partner");
  const fs::path seen = dir / "seen.txt";
  const fs::path opener = dir / "opener.sh";
  {
    std::ofstream o(opener);
    o << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << seen.string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);
  // Where the second logo is, as the menu lays it out.
  std::string at;
  {
    MenuStage s;
    s.Frames(1);
    qr::CanvasSystem::Of(*s.engine)->Layout();
    const qr::Rect r = s.engine->Find("LogoHaldrek")->GetComponent<qr::RectTransform>()->screenRect();
    at = std::to_string(r.x + r.width / 2) + " " + std::to_string(720 - (r.y + r.height / 2));
  }
  const fs::path replay = dir / "logo.replay";
  std::ofstream(replay) << "quillory-replay 1\nscreen 1280 720\n40 down " << at << "\n41 up " << at << "\nend 50\n";
  setenv("QUILLORY_OPENER", opener.string().c_str(), 1);
  setenv("QUILLORY_DATA_HOME", dir.c_str(), 1);
  std::string out, err;
  const int status = testing_support::RunQuillory("--headless --replay '" + replay.string() + "'", &out, &err);
  unsetenv("QUILLORY_OPENER");
  EXPECT_EQ(status, 0) << err;
  std::string text;
  for (int i = 0; i < 200 && !qr::ReadFileText(seen, text); ++i) usleep(10000);
  usleep(200000);
  qr::ReadFileText(seen, text);
  EXPECT_EQ(text, "https://haldrek.example.org/|") << "once, on the down";
  EXPECT_NE(err.find("Links can't be opened on click!"), std::string::npos) << "the click only says so";
  fs::remove_all(dir);
}

}  // namespace
