#pragma once

#include <cstdint>
#include <string>

#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"

namespace qr {
class SkeletonAnimation;
class Text;
}  // namespace qr

namespace quill {

// The root of a level's result scene: tells the result screen which level it belongs to (before the screen
// starts, so that the score is posted to the right board), lets the avatar comment on the score with one of three
// texts (above HighScoreValue, above MidScoreValue, else the low one; strictly above), and switches between the
// result, highscore, imprint and privacy panels. When the games service is asked to show a leaderboard (the
// result's leaderboard button), the highscore panel opens at that board's level.
class ScoreScreenCanvas : public qr::Component {
 public:
  // ---- settings ----
  int levelIndex = 0;
  qr::Ref<qr::GameObject> HighscorePanel, SubmitScorePanel, AvatarAndBubblePanel, ImprintPanel, PrivacyPanel;
  qr::Ref<qr::Text> speechBubbleText;
  qr::Ref<qr::SkeletonAnimation> avatar;
  float avatarTalkTime = 4.6f;  // seconds
  std::string HighScoreText, MidScoreText, LowScoreText;
  int32_t HighScoreValue = 1500;
  int32_t MidScoreValue = 600;

  // ---- state ----
  float animationTimer = 0;
  bool timerComplete = false;
  bool highscoreWasActive = false;

  int GetLevelIndex() const { return levelIndex; }
  // The comment for a score.
  const std::string& CommentFor(int32_t score) const;

  void OnImprintClicked();
  void OnPrivacyClicked();
  void OnReturnToScoreClicked();
  // The highscore panel, at level `index` (the leaderboard screen the games service was asked for), and back.
  void ShowHighscores(int index);
  void ShowResult();
  void OnLogoOrvanePressed();
  void OnLogoHaldrekPressed();
  void OnLogoMoskelPressed();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static bool Showing(const qr::Ref<qr::GameObject>& panel);
  static void Show(const qr::Ref<qr::GameObject>& panel, bool show);
  int leaderboardListener_ = 0;
};

}  // namespace quill
