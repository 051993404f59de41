/*
 * Runs the main menu: it decides which panel and which sign-in button show, passes presses on to
 * the game instance and the games service, and cycles the avatar's texts. Awake puts up the first
 * text, then Start resets finished progress, may begin an automatic login and listens for
 * leaderboard requests, which lead to the highscore panel. Update compares the sign-in buttons
 * with the service and drives the text fade from IntroTextTimer, which a click on the bubble also
 * moves. The service and the game instance are looked up on each use, and without them the
 * handlers do nothing beyond the menu's own objects.
 */
#include "menus/MainMenu.h"

#include <algorithm>

#include "flow/GInstance.h"
#include "results/GooglePlayController.h"
#include "results/ScoreHighscoreScreen.h"
#include "runtime/Engine.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Text.h"

namespace quill {
namespace {

void Show(const qr::Ref<qr::GameObject>& panel, bool show) {
  if (qr::GameObject* p = panel.Get()) p->SetActive(show);
}

void ShowButton(const qr::Ref<qr::Button>& button, bool show) {
  if (qr::Button* b = button.Get()) b->gameObject()->SetActive(show);
}

}  // namespace

void MainMenu::Awake() { ShowIntroText(); }

void MainMenu::ShowIntroText() {
  if (IntroTexts.empty()) return;
  // The position is a public field, so it is forced into range before indexing. The empty check
  // above must come first, because an empty list would give an upper bound of -1.
  IntroTextPosition = std::clamp(IntroTextPosition, 0, static_cast<int>(IntroTexts.size()) - 1);
  if (qr::Text* t = AvatarSpeechbubbleText.Get()) t->SetText(IntroTexts[static_cast<size_t>(IntroTextPosition)]);
}

void MainMenu::Start() {
  if (FadeDuration == 0) FadeDuration = 0.01f;
  GInstance* gi = GInstance::Get(engine());
  if (gi) {
    const bool allDone = std::all_of(gi->Scenes.begin(), gi->Scenes.end(), [](const SceneDatas& s) { return s.SceneCompleted; });
    if (gi->Scenes.empty() || allDone) gi->ResetAll();  // a finished game starts over from the first level
  }
  GooglePlayController* games = GooglePlayController::instance(engine());
  if (!games) return;
  ShowSignInState();
  if (games->AutoLogin() && !games->isLoggedIn()) {
    if (qr::Button* b = LoginButton.Get()) b->SetInteractable(false);
    // The callback goes through a handle instead of a raw this, since the menu may be gone by the
    // time the login finishes.
    qr::Ref<MainMenu> self(this);
    games->Login(
        [self] {
          if (MainMenu* m = self.Get()) m->OnLoginComplete();
        },
        true);
  }
  qr::Ref<MainMenu> self(this);
  // The returned id is kept for OnDestroy. It stays 0 when Start returns early for lack of a
  // service, and OnDestroy takes 0 to mean there is nothing to remove.
  leaderboardListener_ = games->leaderboardScreenRequested.AddListener([self](const std::string& board) {
    if (MainMenu* m = self.Get()) m->ShowHighscores(GPGSIds::LevelIndex(board));
  });
}

void MainMenu::OnDestroy() {
  if (GooglePlayController* games = GooglePlayController::instance(engine()); games && leaderboardListener_)
    games->leaderboardScreenRequested.RemoveListener(leaderboardListener_);
}

// ---- the speech bubble ----------------------------------------------------------------------------------------

void MainMenu::SetTextAlpha(float alpha) {
  if (qr::Text* t = AvatarSpeechbubbleText.Get()) t->color.a = alpha;
}

void MainMenu::ShowSignInState() {
  // The buttons say what a press would do. They follow the service, not only the menu's own attempts: the
  // leaderboard button signs a signed-out player in before it opens the board, and the menu is under the board
  // meanwhile, so without this the player would come back to a "Sign in" button while signed in.
  GooglePlayController* games = GooglePlayController::instance(engine());
  if (!games) return;
  const bool in = games->isLoggedIn();
  qr::Button* login = LoginButton.Get();
  qr::Button* logout = LogoutButton.Get();
  // True when either existing button contradicts the service, for example the login button still
  // active while signed in. Only then are both set, so a frame without a change switches nothing,
  // and a missing button never counts as wrong.
  if ((login && login->gameObject()->activeSelf() == in) || (logout && logout->gameObject()->activeSelf() != in)) {
    ShowButton(LoginButton, !in);
    ShowButton(LogoutButton, in);
  }
}

void MainMenu::Update() {
  ShowSignInState();
  const float S = ShowTextDuration, F = FadeDuration;
  IntroTextTimer += engine().time().DeltaTime();
  const float t = IntroTextTimer;
  if (t > S) {
    // Hidden before the switch, so the next text starts from alpha 0. The timer restarts at 0, and
    // any overshoot past S is dropped.
    SetTextAlpha(0);
    SwitchIntroText();
    IntroTextTimer = 0;
  } else if (t > S - F / 2) {
    // With S = 10 and F = 0.5 the fade-out begins after 9.75 s, and at 9.9 s alpha is 2 * 0.1 /
    // 0.5 = 0.4. The fade-in mirrors it over the first 0.25 s.
    SetTextAlpha(2 * (S - t) / F);
  } else if (t < F / 2) {
    SetTextAlpha(2 * t / F);
  } else if (qr::Text* text = AvatarSpeechbubbleText.Get(); text && text->color.a < 1) {
    // Frames rarely land exactly on the end of the fade-in, so the first one past it lifts alpha
    // to full.
    text->color.a = 1;
  }
}

void MainMenu::SwitchIntroText() {
  if (IntroTexts.empty()) return;
  IntroTextPosition = (IntroTextPosition + 1) % static_cast<int>(IntroTexts.size());
  ShowIntroText();
}

void MainMenu::OnSpeechBubbleClicked() {
  // A hundredth of the fade before its fade-out point: the fade-out begins at once and the next text follows.
  const float at = ShowTextDuration - 0.51f * FadeDuration;
  // With the defaults this jumps to 9.745 s, just short of 9.75. The timer only ever moves forward
  // here, so a click during the fade-out does not restart it.
  if (IntroTextTimer < at) IntroTextTimer = at;
}

// ---- buttons --------------------------------------------------------------------------------------------------

void MainMenu::OnPlayPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->TransitionToNextWithoutSound();
}

void MainMenu::OnHigscorePressed() {
  if (GooglePlayController* games = GooglePlayController::instance(engine())) games->ShowLeaderboardUI(-1);
}

void MainMenu::OnLoginPressed() {
  GooglePlayController* games = GooglePlayController::instance(engine());
  if (!games) return;
  if (qr::Button* b = LoginButton.Get()) b->SetInteractable(false);
  qr::Ref<MainMenu> self(this);
  games->Login(
      [self] {
        if (MainMenu* m = self.Get()) m->OnLoginComplete();
      },
      false);
}

void MainMenu::OnLoginComplete() {
  // Enabled again whatever the outcome, so a failed login can be retried; the buttons swap only if
  // the service reports a signed-in player.
  if (qr::Button* b = LoginButton.Get()) b->SetInteractable(true);
  GooglePlayController* games = GooglePlayController::instance(engine());
  if (games && games->isLoggedIn()) {
    ShowButton(LoginButton, false);
    ShowButton(LogoutButton, true);
  }
}

void MainMenu::OnLogoutPressed() {
  if (GooglePlayController* games = GooglePlayController::instance(engine())) games->Logout();
  // Swapped at once without asking the service; the next Update checks the buttons against its
  // real state.
  ShowButton(LoginButton, true);
  ShowButton(LogoutButton, false);
}

void MainMenu::OnImprintPressed() {
  Show(MainMenuPanel, false);
  Show(HighscorePanel, false);
  Show(PrivacyPanel, false);
  Show(AvatarPanel, false);
  Show(ImprintPanel, true);
}

void MainMenu::OnPrivacyPressed() {
  Show(MainMenuPanel, false);
  Show(HighscorePanel, false);
  Show(ImprintPanel, false);
  Show(AvatarPanel, false);
  Show(PrivacyPanel, true);
}

void MainMenu::OnReturnHomePressed() {
  Show(HighscorePanel, false);
  Show(ImprintPanel, false);
  Show(PrivacyPanel, false);
  Show(MainMenuPanel, true);
  Show(AvatarPanel, true);
}

// Leaves AvatarPanel as it is, unlike the imprint and privacy pages. A negative index falls back
// to level 0.
void MainMenu::ShowHighscores(int index) {
  Show(MainMenuPanel, false);
  Show(ImprintPanel, false);
  Show(PrivacyPanel, false);
  Show(HighscorePanel, true);
  qr::GameObject* panel = HighscorePanel.Get();
  if (ScoreHighscoreScreen* list = panel ? panel->GetComponentInChildren<ScoreHighscoreScreen>(true) : nullptr)
    list->ShowLevel(index < 0 ? 0 : index);
}

void MainMenu::OnLogoOrvaneDown() {
  if (GInstance* gi = GInstance::Get(engine())) gi->PrepareOrvaneLinkOpen();
}
void MainMenu::OnLogoHaldrekDown() {
  if (GInstance* gi = GInstance::Get(engine())) gi->PrepareHaldrekLinkOpen();
}
void MainMenu::OnLogoMoskelDown() {
  if (GInstance* gi = GInstance::Get(engine())) gi->prepareMoskelLinkOpen();
}
void MainMenu::OnLogoOrvanePressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->LogoOrvanePressed();
}
void MainMenu::OnLogoHaldrekPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->LogoHaldrekPressed();
}
void MainMenu::OnLogoMoskelPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->LogoMoskelPressed();
}

}  // namespace quill
