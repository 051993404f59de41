#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace qr {
class Button;
class ScrollRect;
class Text;
}  // namespace qr

namespace quill {

class HighscoreItemBehavior;
class MainMenu;
struct MergedBoard;

// The highscore list of one level at a time, in the result scene and as a panel of the main menu: the entries
// authored in the level list together with the games service's board for that level (this machine's players),
// best first, with the player's latest entry highlighted; buttons page to the level before and after.
//
// The rows are made once when the screen starts: LoadLimit rows for the list and one more for the player's own
// entry when it ranks below them. Every fill reads the board again, so a new score or a new name shows at once.
//
// Send (the result screen's name field) renames the signed-in player's profile, so every entry of theirs shows the
// new name, and shows the level's list.
class ScoreHighscoreScreen : public qr::Component {
 public:
  static constexpr int kDefaultLoadLimit = 100;
  static constexpr int kMaxScore = 9999998;
  static constexpr size_t kMaxNameCharacters = 31;

  // ---- settings ----
  qr::Ref<MainMenu> MainMenuPanel;  // set when the screen is a panel of the main menu
  qr::Ref<qr::Text> LevelNameText;
  qr::Ref<qr::GameObject> ScoreScrollView;
  qr::TemplateRef HighScoreItemPrefab;
  qr::Ref<qr::Button> PreviousLevelBtnRef, NextLevelBtnRef;
  int32_t LoadLimit = kDefaultLoadLimit;
  int32_t MaxUserNameLength = 32;   // read by nothing
  int32_t MaxLevelNameLength = 16;  // read by nothing

  // ---- state ----
  int32_t LoadElements = 0;
  int lastPlayedIndex = 0;
  std::string nameToSet;
  int32_t scoreToSend = 0;
  bool sendData = false;
  std::vector<qr::Ref<HighscoreItemBehavior>> scoreObjects;
  qr::Ref<qr::ScrollRect> scrollRect;

  void Reload() { UpdateList(); }
  void UpdateList();
  // Shows level `index`'s list (the leaderboard the games service was asked to open).
  void ShowLevel(int index);
  void Send(std::string name, int score, int levelIndex);

  void OnNextLevelHighscorePressed();
  void OnPrevLevelHighscorePressed();
  void OnBackToHomePressed();
  void OnPlayAgainPressed();
  void OnPlayNextPressed();

  // Rows are made when the screen starts, and a screen that starts hidden starts when first shown: this makes
  // them at once (the openers call it before they fill the list).
  void EnsureRows();

  void Start() override;

 private:
  void SetPagingButtons();
  void Fill(const MergedBoard& board);
  bool rowsMade_ = false;
  int request_ = 0;  // the newest board asked for; older answers are dropped
};

}  // namespace quill
