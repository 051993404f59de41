/*
 * Shows the highscores of one level in a fixed set of reused rows and lets the player page between
 * levels. lastPlayedIndex is the shared state: the paging calls change it, then SetPagingButtons
 * and UpdateList bring the buttons and rows into line. UpdateList fills the rows twice, first from
 * the authored entries and again when the merged board arrives. Send passes a new player name to
 * the games service and refreshes the list once that answers.
 */
#include "results/ScoreHighscoreScreen.h"

#include "flow/GInstance.h"
#include "menus/MainMenu.h"
#include "results/GooglePlayController.h"
#include "results/HighscoreBoard.h"
#include "results/HighscoreItemBehavior.h"
#include "results/ScoreScreenCanvas.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/Transform.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/ScrollRect.h"
#include "runtime/canvas/Text.h"

namespace quill {
namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. "é" is the
// bytes C3 A9: C3 counts, A9 does not, so the result is 1.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Text made up only of white space gives an empty string. For "  Al " the first kept index is 2
// and the last is 3, so 3 - 2 + 1 = 2 characters remain.
std::string Trimmed(const std::string& s) {
  const char* space = " \t\r\n";
  const size_t from = s.find_first_not_of(space);
  if (from == std::string::npos) return {};
  return s.substr(from, s.find_last_not_of(space) - from + 1);
}

}  // namespace

void ScoreHighscoreScreen::Start() {
  EnsureRows();
  SetPagingButtons();
  UpdateList();
}

// Runs once, whether Start or ShowLevel comes first. The flag is set before the checks, so a
// screen with missing references logs its error once and does not try again.
void ScoreHighscoreScreen::EnsureRows() {
  if (rowsMade_) return;
  rowsMade_ = true;
  if (qr::GameObject* view = ScoreScrollView.Get()) scrollRect = view->GetComponent<qr::ScrollRect>();
  // One row more than the limit, kept for the player's own result when it ranks below the listed
  // entries.
  LoadElements = LoadLimit + 1;
  if (ScoreScreenCanvas* canvas = gameObject()->GetComponentInParent<ScoreScreenCanvas>())
    lastPlayedIndex = canvas->GetLevelIndex();
  qr::ScrollRect* scroll = scrollRect.Get();
  qr::RectTransform* content = scroll ? scroll->content.Get() : nullptr;
  if (!content || !HighScoreItemPrefab) {
    qr::Log::Error("ScoreHighscoreScreen on \"" + gameObject()->name() +
                   "\": needs its scroll view (with a content) and its row template");
    return;
  }
  scoreObjects.clear();
  scoreObjects.reserve(static_cast<size_t>(std::max(0, LoadElements)));
  for (int i = 0; i < LoadElements; ++i) {
    qr::GameObject* row = engine().Instantiate(HighScoreItemPrefab, content->transform());
    if (!row) break;
    scoreObjects.emplace_back(row->GetComponent<HighscoreItemBehavior>());
    row->SetActive(false);
  }
}

// The first level is tested before the last, so with a single level, where both are index 0, only
// the previous button is touched.
void ScoreHighscoreScreen::SetPagingButtons() {
  GInstance* gi = GInstance::Get(engine());
  const int last = gi ? static_cast<int>(gi->Scenes.size()) - 1 : 0;
  qr::Button* prev = PreviousLevelBtnRef.Get();
  qr::Button* next = NextLevelBtnRef.Get();
  if (lastPlayedIndex == 0) {
    if (prev) prev->SetInteractable(false);
  } else if (lastPlayedIndex == last) {
    if (next) next->SetInteractable(false);
  } else {
    if (prev) prev->SetInteractable(true);
    if (next) next->SetInteractable(true);
  }
}

void ScoreHighscoreScreen::ShowLevel(int index) {
  GInstance* gi = GInstance::Get(engine());
  const int count = gi ? static_cast<int>(gi->Scenes.size()) : 0;
  lastPlayedIndex = index >= 0 && index < count ? index : 0;
  EnsureRows();
  // Paging moves one level at a time, and the rule above only ever switches the outward button off. Opened at
  // any level, both start usable so that the rule leaves the right one on.
  if (qr::Button* prev = PreviousLevelBtnRef.Get()) prev->SetInteractable(count > 1);
  if (qr::Button* next = NextLevelBtnRef.Get()) next->SetInteractable(count > 1);
  SetPagingButtons();
  UpdateList();
}

void ScoreHighscoreScreen::UpdateList() {
  GInstance* gi = GInstance::Get(engine());
  if (qr::Text* t = LevelNameText.Get()) t->SetText(gi ? gi->GetLevelName(lastPlayedIndex) : std::string());
  // The authored entries at once, the service's entries when its board arrives (the next frame, or later).
  if (gi && lastPlayedIndex >= 0 && lastPlayedIndex < static_cast<int>(gi->Scenes.size()))
    Fill(MergeBoards(gi->Scenes[static_cast<size_t>(lastPlayedIndex)].scores, {}, LoadLimit));
  else
    Fill(MergedBoard{});
  // Each update takes a new number, and the completion fills the rows only if its number is still
  // the latest. When the player pages on quickly, a late board for the level before cannot
  // overwrite the current one. The handle covers a screen destroyed in the meantime.
  const int request = ++request_;
  qr::Ref<ScoreHighscoreScreen> self(this);
  LoadLevelBoard(engine(), lastPlayedIndex, LoadLimit, [self, request](bool, const MergedBoard& board) {
    ScoreHighscoreScreen* s = self.Get();
    if (s && request == s->request_) s->Fill(board);
  });
}

void ScoreHighscoreScreen::Fill(const MergedBoard& board) {
  GInstance* gi = GInstance::Get(engine());
  const SScoreField none;
  const SScoreField* last = &none;
  if (gi && lastPlayedIndex >= 0 && lastPlayedIndex < static_cast<int>(gi->Scenes.size()))
    if (const auto& l = gi->Scenes[static_cast<size_t>(lastPlayedIndex)].lastInserted) last = l.get();
  const size_t count = board.entries.size();
  // With LoadLimit 10 there are 11 rows. If the board has 10 entries and the last result has
  // Placing 14, rows 0 to 9 show the board and row 10 shows that result, highlighted, since 14 >
  // 10. With Placing 3 row 10 is hidden, and the result is highlighted in the list where its ID
  // matches. An ID of 0 never highlights a listed entry.
  for (size_t i = 0; i < scoreObjects.size() && i < static_cast<size_t>(std::max(0, LoadElements)); ++i) {
    HighscoreItemBehavior* row = scoreObjects[i].Get();
    if (!row) continue;
    if (i < count) {
      row->gameObject()->SetActive(true);
      row->Set(*board.entries[i]);
      row->ActivateHighlight(last->ID != 0 && last->ID == board.entries[i]->ID);
    } else if (i == count && last->Placing != 0 && last->Placing > static_cast<int>(i) && last->Score != 0) {
      row->gameObject()->SetActive(true);
      row->Set(*last);
      row->ActivateHighlight(true);
    } else {
      row->gameObject()->SetActive(false);
    }
  }
}

// A score or trimmed name out of range is dropped before any state changes. Length is counted in
// characters, not bytes, so accented names get the same limit. sendData stays true until the
// service accepts the name.
void ScoreHighscoreScreen::Send(std::string name, int score, int levelIndex) {
  name = Trimmed(name);
  const size_t n = CodePoints(name);
  if (score < 1 || score > kMaxScore || n < 1 || n > kMaxNameCharacters) return;
  nameToSet = name;
  scoreToSend = score;
  sendData = true;
  lastPlayedIndex = levelIndex;
  GInstance* gi = GInstance::Get(engine());
  if (gi) gi->PlayerName = name;
  GooglePlayController* games = GooglePlayController::instance(engine());
  if (!games) return;
  qr::Ref<ScoreHighscoreScreen> self(this);
  games->SetPlayerName(name, [self](bool ok) {
    ScoreHighscoreScreen* s = self.Get();
    if (!s) return;
    if (ok) s->sendData = false;  // taken: the player's entries carry the name now
    s->SetPagingButtons();
    s->UpdateList();
  });
}

void ScoreHighscoreScreen::OnNextLevelHighscorePressed() {
  if (GInstance* gi = GInstance::Get(engine())) lastPlayedIndex = gi->GetNextIndex(lastPlayedIndex);
  SetPagingButtons();
  UpdateList();
}

void ScoreHighscoreScreen::OnPrevLevelHighscorePressed() {
  if (GInstance* gi = GInstance::Get(engine())) lastPlayedIndex = gi->GetPrevIndex(lastPlayedIndex);
  SetPagingButtons();
  UpdateList();
}

void ScoreHighscoreScreen::OnBackToHomePressed() {
  // With a menu panel in reach the screen just swaps panels; otherwise it leaves through the game
  // instance.
  if (MainMenu* menu = MainMenuPanel.Get()) {
    if (qr::GameObject* panel = menu->MainMenuPanel.Get()) panel->SetActive(true);
    gameObject()->SetActive(false);
    return;
  }
  if (GInstance* gi = GInstance::Get(engine())) {
    gi->SetLastPlayed();
    gi->OpenMainMenuLevel();
  }
}

void ScoreHighscoreScreen::OnPlayAgainPressed() {
  if (GInstance* gi = GInstance::Get(engine())) gi->TransitionToNextWithoutSound();
}

// Differs from OnPlayAgainPressed only in calling SetLastPlayed before the transition.
void ScoreHighscoreScreen::OnPlayNextPressed() {
  GInstance* gi = GInstance::Get(engine());
  if (!gi) return;
  gi->SetLastPlayed();
  gi->TransitionToNextWithoutSound();
}

}  // namespace quill
