#pragma once

#include <string>
#include <vector>

#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"

namespace qr {
class Button;
class Text;
}  // namespace qr

namespace quill {

// The main menu's controller. When the menu starts it starts a finished game over (every level completed: the
// progress is reset) and signs the player in automatically when "AutoLogin" allows it. Beside the buttons the
// avatar's speech bubble shows IntroTexts one after another, each ShowTextDuration seconds, fading in over the
// first half of FadeDuration and out over the last half (only the text colour's alpha changes); a click on the
// bubble moves on to the fade-out at once.
//
// Buttons: play, the highscores (the games service's overview, which opens the menu's highscore panel at the first
// level), sign-in and sign-out (one of the two shown), the imprint and privacy pages and back, and the three
// partner logos, which open their pages on pointer-down (a click only logs that links cannot open on click).
class MainMenu : public qr::Component {
 public:
  // ---- settings ----
  qr::Ref<qr::GameObject> MainMenuPanel, HighscorePanel, PrivacyPanel, ImprintPanel, AvatarPanel;
  qr::Ref<qr::Button> LoginButton, LogoutButton;
  qr::Ref<qr::Text> AvatarSpeechbubbleText;
  std::vector<std::string> IntroTexts;  // keys of the text table, or texts
  float ShowTextDuration = 10;  // seconds, fades included
  float FadeDuration = 0.5f;    // seconds: fade-in and fade-out together; 0 counts as 0.01

  // ---- state ----
  float IntroTextTimer = 0;
  int IntroTextPosition = 0;

  void OnPlayPressed();
  void OnHigscorePressed();
  void OnLoginPressed();
  void OnLogoutPressed();
  void OnImprintPressed();
  void OnPrivacyPressed();
  void OnReturnHomePressed();
  void OnLogoOrvanePressed();
  void OnLogoOrvaneDown();
  void OnLogoHaldrekPressed();
  void OnLogoHaldrekDown();
  void OnLogoMoskelPressed();
  void OnLogoMoskelDown();
  void OnSpeechBubbleClicked();
  void OnLoginComplete();
  void SwitchIntroText();
  // The highscore panel at level `index` (the games service was asked for that board; -1: the overview, which
  // starts at the first level).
  void ShowHighscores(int index);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowIntroText();
  void SetTextAlpha(float alpha);
  void ShowSignInState();
  int leaderboardListener_ = 0;
};

}  // namespace quill
