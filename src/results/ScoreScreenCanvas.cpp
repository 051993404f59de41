/*
 * Sets up the result scene and then acts as its panel switch. Start hands the level index to the
 * result screen, picks the avatar's text from the score and subscribes to leaderboard requests;
 * OnDestroy takes that subscription back. The imprint and privacy pages replace the other panels,
 * and highscoreWasActive remembers which one OnReturnToScoreClicked has to bring back.
 */
#include "results/ScoreScreenCanvas.h"

#include "flow/GInstance.h"
#include "results/GooglePlayController.h"
#include "results/ScoreHighscoreScreen.h"
#include "results/ScoreSubmitScreen.h"
#include "runtime/Engine.h"
#include "runtime/animation/SkeletonAnimation.h"
#include "runtime/canvas/Text.h"

namespace quill {

// Reads the panel's own active flag; a panel that is not set counts as hidden.
bool ScoreScreenCanvas::Showing(const qr::Ref<qr::GameObject>& panel) {
  const qr::GameObject* p = panel.Get();
  return p && p->activeSelf();
}

void ScoreScreenCanvas::Show(const qr::Ref<qr::GameObject>& panel, bool show) {
  if (qr::GameObject* p = panel.Get()) p->SetActive(show);
}

// The higher limit is tested first. With the default limits 1501 gets the high text, 1500 and 601
// the middle one, and 600 the low one.
const std::string& ScoreScreenCanvas::CommentFor(int32_t score) const {
  if (score > HighScoreValue) return HighScoreText;
  if (score > MidScoreValue) return MidScoreText;
  return LowScoreText;
}

void ScoreScreenCanvas::Start() {
  qr::GameObject* panel = SubmitScorePanel.Get();
  ScoreSubmitScreen* screen = panel ? panel->GetComponentInChildren<ScoreSubmitScreen>(true) : nullptr;
  if (screen) {
    screen->SetLevelIndex(levelIndex);
    // GetLevelScore works from the game instance's totals, so it can be asked before the result
    // screen has started or counted anything.
    if (qr::Text* t = speechBubbleText.Get()) t->SetText(CommentFor(screen->GetLevelScore()));
  }
  if (qr::SkeletonAnimation* a = avatar.Get()) a->SetAnimationName("talking");
  if (GooglePlayController* games = GooglePlayController::instance(engine())) {
    // The listener holds a handle and looks the canvas up at each call, so a request that finds
    // the canvas gone does nothing.
    qr::Ref<ScoreScreenCanvas> self(this);
    leaderboardListener_ = games->leaderboardScreenRequested.AddListener([self](const std::string& board) {
      if (ScoreScreenCanvas* c = self.Get()) c->ShowHighscores(GPGSIds::LevelIndex(board));
    });
  }
}

void ScoreScreenCanvas::OnDestroy() {
  if (GooglePlayController* games = GooglePlayController::instance(engine()); games && leaderboardListener_)
    games->leaderboardScreenRequested.RemoveListener(leaderboardListener_);
}

void ScoreScreenCanvas::Update() {
  if (timerComplete) return;
  animationTimer += engine().time().DeltaTime();
  if (animationTimer > avatarTalkTime) {
    timerComplete = true;
    if (qr::SkeletonAnimation* a = avatar.Get()) a->SetAnimationName("idle");
  }
}

void ScoreScreenCanvas::OnImprintClicked() {
  // Coming from the privacy page the highscore panel is already hidden, so reading it again would
  // lose what was noted when that page opened.
  if (!Showing(PrivacyPanel)) highscoreWasActive = Showing(HighscorePanel);
  Show(HighscorePanel, false);
  Show(SubmitScorePanel, false);
  Show(AvatarAndBubblePanel, false);
  Show(PrivacyPanel, false);
  Show(ImprintPanel, true);
}

void ScoreScreenCanvas::OnPrivacyClicked() {
  if (!Showing(ImprintPanel)) highscoreWasActive = Showing(HighscorePanel);
  Show(HighscorePanel, false);
  Show(SubmitScorePanel, false);
  Show(AvatarAndBubblePanel, false);
  Show(ImprintPanel, false);
  Show(PrivacyPanel, true);
}

void ScoreScreenCanvas::OnReturnToScoreClicked() {
  Show(PrivacyPanel, false);
  Show(ImprintPanel, false);
  if (highscoreWasActive) {
    Show(HighscorePanel, true);
  } else {
    Show(SubmitScorePanel, true);
    qr::GameObject* panel = SubmitScorePanel.Get();
    // Restart comes after the panel is shown again, and picks up a count whose animation was cut
    // off by the hiding.
    if (ScoreSubmitScreen* screen = panel ? panel->GetComponentInChildren<ScoreSubmitScreen>(true) : nullptr)
      screen->Restart();
  }
  Show(AvatarAndBubblePanel, true);
}

void ScoreScreenCanvas::ShowHighscores(int index) {
  Show(SubmitScorePanel, false);
  Show(ImprintPanel, false);
  Show(PrivacyPanel, false);
  Show(HighscorePanel, true);
  qr::GameObject* panel = HighscorePanel.Get();
  // A negative index stands for no particular level and falls back to this scene's own.
  if (ScoreHighscoreScreen* list = panel ? panel->GetComponentInChildren<ScoreHighscoreScreen>(true) : nullptr)
    list->ShowLevel(index < 0 ? levelIndex : index);
}

void ScoreScreenCanvas::ShowResult() {
  // Cleared first, so that the shared return path takes its result branch and not the highscore
  // one.
  highscoreWasActive = false;
  Show(HighscorePanel, false);
  OnReturnToScoreClicked();
}

void ScoreScreenCanvas::OnLogoOrvanePressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->PrepareOrvaneLinkOpen();
}
void ScoreScreenCanvas::OnLogoHaldrekPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->PrepareHaldrekLinkOpen();
}
void ScoreScreenCanvas::OnLogoMoskelPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->prepareMoskelLinkOpen();
}

}  // namespace quill
