// The highscore list screen: its rows (the list, the player's own entry below it, hidden rows), the highlight of the
// player's entry, paging between levels, the merge of the level list's authored entries with the games service's
// board, Send's rules, and the screens that open it when the games service is asked for a leaderboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/GInstance.h"
#include "menus/MainMenu.h"
#include "results/GooglePlayController.h"
#include "results/HighscoreBoard.h"
#include "results/HighscoreItemBehavior.h"
#include "results/ScoreHighscoreScreen.h"
#include "results/ScoreScreenCanvas.h"
#include "results/ScoreSubmitScreen.h"
#include "runtime/Engine.h"
#include "runtime/GameObject.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Text.h"
#include "support/TestSupport.h"

using namespace quill;

namespace {

// Builds a separately allocated entry, because a level's list holds shared pointers. The ID
// decides which row counts as the player's; the name plays no part in that.
std::shared_ptr<SScoreField> Entry(int id, int placing, const std::string& name, int score) {
  auto f = std::make_shared<SScoreField>();
  f->ID = id;
  f->Placing = placing;
  f->Name = name;
  f->Score = score;
  return f;
}

// One visible row as the player sees it. The defaulted comparison lets a test compare whole lists
// at once, including their order and length.
struct Row {
  std::string placing, name, score;
  bool highlighted;
  bool operator==(const Row&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.placing << " " << r.name << " " << r.score << (r.highlighted ? " (highlighted)" : "");
}

// The main menu's highscore panel, with the in-memory local store (signed in by the menu, no entries yet).
struct ListStage {
  std::unique_ptr<qr::Engine> engine = testing_support::MakeEngine();
  ScoreHighscoreScreen* list = nullptr;
  ListStage() {
    // The checks here are EXPECT because GoogleTest's ASSERT macros return from the function,
    // which a constructor does not allow.
    EXPECT_TRUE(engine->LoadSceneNow("MainMenu"));
    Frames(2);
    // Passing true includes inactive objects, which is needed because the highscore panel is still
    // hidden behind the menu.
    list = engine->FindObjectOfType<ScoreHighscoreScreen>(true);
    EXPECT_NE(list, nullptr);
  }
  GInstance* gi() const { return GInstance::Get(*engine); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame();
  }
  // Goes through the menu and not straight to the list, so the panel is switched on as it is in
  // play.
  void Show(int level) {
    engine->FindObjectOfType<MainMenu>()->ShowHighscores(level);
    Frames(2);  // the board's answer, and the rows' start
  }
  // Reads the rows back from their texts and not from the level's data, so a row that was filled
  // wrongly or left visible shows up.
  std::vector<Row> Shown() const {
    std::vector<Row> rows;
    for (const auto& ref : list->scoreObjects) {
      HighscoreItemBehavior* r = ref.Get();
      // Unused rows are hidden, not removed, so the pool also holds inactive ones that must be
      // skipped.
      if (!r || !r->gameObject()->activeSelf()) continue;
      rows.push_back({r->PlacingRef->text, r->NameRef->text, r->ScoreRef->text, r->isHighlighted});
    }
    return rows;
  }
};

TEST(HighscoreScreen, ShowsTheListThePlayersEntryBelowItAndHidesTheRest) {
  ListStage s;
  auto& level = s.gi()->Scenes[1];
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<SScoreField>> scores;
    // The player's latest entry, copied into the level's lastInserted. The default value, with
    // score 0, stands for no entry.
    SScoreField last;
    std::vector<Row> rows;
  };
  // A row is added for the player when the score is above 0 and the placing lies past the list's
  // end: 7 is past three entries, so "Me" is added. Placing 3 of five adds nothing, and ID 0
  // matches no entry, so nothing is highlighted either. In the ID case the stored placing 3
  // disagrees with the entry's 2, yet ID 9 still finds the row.
  const Case cases[] = {
      {"an empty list and no entry of the player's", {}, {}, {}},
      {"three entries, the player seventh below them",
       {Entry(1, 1, "Ada", 300), Entry(2, 2, "Bo", 200), Entry(3, 3, "Cleo", 150)},
       {0, 7, "Me", 120},
       {{"1", "Ada", "300", false}, {"2", "Bo", "200", false}, {"3", "Cleo", "150", false}, {"7", "Me", "120", true}}},
      {"the player's entry inside the list is found by its ID only",
       {Entry(1, 1, "Ada", 300), Entry(9, 2, "Me", 250), Entry(3, 3, "Cleo", 150)},
       {9, 3, "Me", 250},
       {{"1", "Ada", "300", false}, {"2", "Me", "250", true}, {"3", "Cleo", "150", false}}},
      {"a placing inside the list adds no row",
       {Entry(1, 1, "A", 50), Entry(2, 2, "B", 40), Entry(3, 3, "C", 30), Entry(4, 4, "D", 20), Entry(5, 5, "E", 10)},
       {0, 3, "Me", 35},
       {{"1", "A", "50", false}, {"2", "B", "40", false}, {"3", "C", "30", false}, {"4", "D", "20", false},
        {"5", "E", "10", false}}},
      {"no score: no row for the player", {Entry(1, 1, "Ada", 300)}, {0, 4, "Me", 0}, {{"1", "Ada", "300", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    level.scores = c.scores;
    *level.lastInserted = c.last;
    // All cases refill the same rows, so a shorter list also proves that the rows and highlight
    // left by the case before are cleared.
    s.Show(1);
    EXPECT_EQ(s.Shown(), c.rows);
    EXPECT_EQ(s.list->LevelNameText->text, "Level 2 · Acid Test") << "the level's name, also for an empty list";
  }
  // The pool is LoadLimit rows for the list and one more for the player's entry below it.
  EXPECT_EQ(static_cast<int>(s.list->scoreObjects.size()), s.list->LoadLimit + 1);
}

TEST(HighscoreScreen, TheHighlightTakesTheGamesColoursAndGivesThemBack) {
  ListStage s;
  auto& level = s.gi()->Scenes[0];
  level.scores = {Entry(1, 1, "Ada", 300), Entry(2, 2, "Me", 200)};
  *level.lastInserted = {2, 2, "Me", 200};
  s.Show(0);
  // These pointers are kept across the reloads below, which works because a reload refills the
  // existing rows and does not create new ones.
  HighscoreItemBehavior* first = s.list->scoreObjects[0].Get();
  HighscoreItemBehavior* mine = s.list->scoreObjects[1].Get();
  const qr::Color highlight = s.gi()->ScoreHighlightColor, normal = s.gi()->ScoreNormalColor;
  // Taken while this row has not been highlighted yet, so it is the template's colour and not the
  // game's normal colour.
  const qr::Color authored = first->NameRef->color;
  EXPECT_FALSE(first->isHighlighted);
  // Each of the three texts is checked on a different colour channel, with a tolerance of one
  // 8-bit step.
  EXPECT_NEAR(mine->NameRef->color.r, highlight.r, 1.0 / 255);
  EXPECT_NEAR(mine->ScoreRef->color.g, highlight.g, 1.0 / 255);
  EXPECT_NEAR(mine->PlacingRef->color.b, highlight.b, 1.0 / 255);
  // Another entry becomes the player's: the old row takes the normal colour, the never-highlighted one keeps its own.
  *level.lastInserted = {1, 1, "Ada", 300};
  s.list->Reload();
  s.Frames(1);
  EXPECT_TRUE(first->isHighlighted);
  EXPECT_FALSE(mine->isHighlighted);
  EXPECT_NEAR(mine->NameRef->color.r, normal.r, 1.0 / 255);
  *level.lastInserted = {};
  s.list->Reload();
  s.Frames(1);
  // The list has two entries, so the third row has not been the player's in this test. Switching
  // off a highlight it never had must leave its colour alone, where the second row was given the
  // normal colour.
  HighscoreItemBehavior* untouched = s.list->scoreObjects[2].Get();
  untouched->ActivateHighlight(false);
  EXPECT_FALSE(untouched->isHighlighted);
  EXPECT_EQ(untouched->NameRef->color.r, authored.r) << "never highlighted: its template's colour";
}

// Paging one level at a time through every level of the list: the first disables "previous", the last "next", the
// ones between enable both; the buttons never wrap round.
TEST(HighscoreScreen, PagesThroughEveryLevelWithoutWrappingRound) {
  ListStage s;
  s.Show(0);
  qr::Button* prev = s.list->PreviousLevelBtnRef.Get();
  qr::Button* next = s.list->NextLevelBtnRef.Get();
  EXPECT_EQ(s.list->lastPlayedIndex, 0);
  EXPECT_FALSE(prev->interactable);
  EXPECT_TRUE(next->interactable);
  const char* names[] = {"Level 1 · First Light", "Level 2 · Acid Test", "Level 3 · Up and Over", "Level 4 · Turn Around"};
  const int levels = static_cast<int>(s.gi()->Scenes.size());
  ASSERT_GE(levels, 4);
  // Starts at 1 because level 0 is already shown. The loop presses next exactly as often as there
  // are further levels, ending on the last one with the button disabled.
  for (int i = 1; i < levels; ++i) {
    s.list->OnNextLevelHighscorePressed();
    s.Frames(1);
    EXPECT_EQ(s.list->lastPlayedIndex, i);
    if (i < 4) {
      EXPECT_EQ(s.list->LevelNameText->text, names[i]);
    }
    EXPECT_TRUE(prev->interactable) << i;
    EXPECT_EQ(next->interactable, i < levels - 1) << i;
    // The row count can equal the authored list because the local board is still empty and no
    // player entry adds a row.
    EXPECT_EQ(s.Shown().size(), s.gi()->Scenes[static_cast<size_t>(i)].scores.size()) << "the level's own list";
  }
  // No frame is stepped between these presses: the index and the buttons must follow each press at
  // once, without waiting for a board to load.
  for (int i = 1; i < levels; ++i) s.list->OnPrevLevelHighscorePressed();
  EXPECT_EQ(s.list->lastPlayedIndex, 0);
  EXPECT_FALSE(prev->interactable);
  EXPECT_TRUE(next->interactable);
  // Opened straight at the last level (its result's leaderboard), then back to the first: both right again.
  s.Show(levels - 1);
  EXPECT_TRUE(prev->interactable);
  EXPECT_FALSE(next->interactable);
  s.Show(0);
  EXPECT_FALSE(prev->interactable);
  EXPECT_TRUE(next->interactable);
}

// MergeBoards is called directly here, without an engine. It ranks the authored and service
// entries together by score and renumbers their placings.
TEST(HighscoreBoard, MergesTheAuthoredEntriesWithTheServicesBoard) {
  const std::vector<std::shared_ptr<SScoreField>> authored = {Entry(1, 1, "Ada", 500), Entry(2, 2, "Bo", 300)};
  qr::LeaderboardPage page;
  // The fields are rank, player id, name and score. The ranks count within the service's board
  // alone, so they change once the authored entries are mixed in.
  page.entries = {{1, 11, "Me", 400}, {2, 12, "You", 300}};
  page.player = qr::LeaderboardEntry{2, 12, "You", 300};
  // A limit of 0 means no cut. The scores 500, 400, 300 and 300 become places 1 to 4, which moves
  // "You" from rank 2 on the service to place 4.
  MergedBoard all = MergeBoards(authored, page, 0);
  ASSERT_EQ(all.entries.size(), 4u);
  std::vector<std::string> order;
  for (const auto& e : all.entries) order.push_back(std::to_string(e->Placing) + " " + e->Name);
  EXPECT_EQ(order, (std::vector<std::string>{"1 Ada", "2 Me", "3 Bo", "4 You"})) << "equal scores: authored first";
  ASSERT_NE(all.player, nullptr);
  EXPECT_EQ(all.player->Placing, 4);
  // A service id is converted before it becomes an entry's ID, so code looking for a service
  // player has to compare with ServiceEntryId and not with the raw 12.
  EXPECT_EQ(all.player->ID, ServiceEntryId(12));
  EXPECT_EQ(all.entries[3]->ID, all.player->ID) << "the player's row is found by its ID";

  // The cut is made after ranking, so the player can be absent from the two entries and still be
  // reported with place 4.
  MergedBoard two = MergeBoards(authored, page, 2);
  EXPECT_EQ(two.entries.size(), 2u);
  EXPECT_EQ(two.player->Placing, 4) << "its place counts the entries past the cut";

  // The player far down the service's board, beyond its page.
  page.player = qr::LeaderboardEntry{7, 13, "Late", 50};
  MergedBoard late = MergeBoards(authored, page, 100);
  // Rank 7 on the service plus the two authored entries, which both score above 50, gives place 9.
  EXPECT_EQ(late.player->Placing, 7 + 2);
  EXPECT_EQ(late.player->Score, 50);
}

TEST(HighscoreScreen, SendTakesANameAndAScoreWithinTheirLimits) {
  ListStage s;
  GooglePlayController* games = GooglePlayController::instance(*s.engine);
  ASSERT_TRUE(games->isLoggedIn());
  struct Case {
    std::string name;
    int score;
    bool taken;
  };
  // The accepted range is 1 to 31 characters once surrounding spaces are removed, and a score from
  // 1 to 9999998. The cases sit on both sides of each limit, and a name made of spaces counts as
  // empty.
  const Case cases[] = {
      {std::string(32, 'x'), 100, false}, {"", 100, false},        {"   ", 100, false},
      {"Ann", 0, false},                  {"Ann", 9999999, false}, {"Ann", -1, false},
      {std::string(31, 'y'), 1, true},    {"Zoë", 9999998, true},  {"  Kim  ", 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.score));
    const std::string before = games->PlayerName();
    // An accepted call leaves the index at 2, so it is reset for each case. Otherwise a refused
    // call could not be told from one that had changed it.
    s.list->lastPlayedIndex = 0;
    s.list->Send(c.name, c.score, 2);
    s.Frames(1);
    if (c.taken) {
      EXPECT_EQ(s.list->scoreToSend, c.score);
      EXPECT_EQ(s.list->lastPlayedIndex, 2) << "the next fill shows that level";
      EXPECT_EQ(games->PlayerName(), s.list->nameToSet) << "the profile is renamed";
      EXPECT_EQ(s.gi()->PlayerName, s.list->nameToSet) << "and the name field shows it next time";
    } else {
      EXPECT_EQ(games->PlayerName(), before);
      EXPECT_EQ(s.list->lastPlayedIndex, 0) << "a refused call changes nothing";
    }
  }
  // Kim is the last case, so nameToSet still holds its trimmed form after the loop.
  EXPECT_EQ(s.list->nameToSet, "Kim") << "spaces round a name are not part of it";
}

// The menu's leaderboard button asks the games service for the overview, which opens the menu's list at the first
// level; its back button returns to the menu. A result's leaderboard button opens its own level's list, with the
// player's entry (just posted) highlighted, and renaming the player shows at once.
TEST(HighscoreScreen, OpensWhereTheGamesServiceWasAskedForALeaderboard) {
  ListStage s;
  MainMenu* menu = s.engine->FindObjectOfType<MainMenu>();
  menu->OnHigscorePressed();
  s.Frames(2);
  EXPECT_TRUE(menu->HighscorePanel->activeSelf());
  EXPECT_FALSE(menu->MainMenuPanel->activeSelf());
  EXPECT_EQ(s.list->lastPlayedIndex, 0) << "the overview starts at the first level";
  s.list->OnBackToHomePressed();
  EXPECT_TRUE(menu->MainMenuPanel->activeSelf());
  EXPECT_FALSE(menu->HighscorePanel->activeSelf());

  // Six values of 70 add up to 420, the score that is looked for in the list below.
  s.gi()->IdeasFinished = {70, 70, 70, 70, 70, 70};
  s.gi()->ToolsOnFinish = {0, 0, 0, 0};
  s.gi()->PlayTime = 300;
  ASSERT_TRUE(s.engine->LoadSceneNow("Level3Result"));
  s.Frames(3);  // posted
  auto* screen = s.engine->FindObjectOfType<ScoreSubmitScreen>();
  // The list is expected to contain this score, so going on without a finished post would only
  // produce misleading failures.
  ASSERT_TRUE(screen->scorePosted);
  screen->OnHighscoresPressed();
  s.Frames(2);
  auto* canvas = s.engine->FindObjectOfType<ScoreScreenCanvas>();
  EXPECT_TRUE(canvas->HighscorePanel->activeSelf());
  EXPECT_FALSE(canvas->SubmitScorePanel->activeSelf());
  // The list has to be looked up again because s.list belongs to the menu's scene, which has been
  // replaced. No inactive search is needed now that the panel is open.
  ScoreHighscoreScreen* list = s.engine->FindObjectOfType<ScoreHighscoreScreen>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->lastPlayedIndex, 2);
  bool found = false;
  for (const auto& ref : list->scoreObjects) {
    HighscoreItemBehavior* r = ref.Get();
    // The row is found by its score text, since its position depends on the level's other entries.
    if (!r || !r->gameObject()->activeSelf() || r->ScoreRef->text != "420") continue;
    found = true;
    EXPECT_TRUE(r->isHighlighted);
    EXPECT_EQ(r->NameRef->text, "Player");
  }
  EXPECT_TRUE(found) << "the posted score is on the level's list";
  // Entering a name while the list is open has to refill it, so the rows are searched again and
  // not assumed to keep their places.
  screen->OnNameEntered("Robin");
  s.Frames(2);
  found = false;
  for (const auto& ref : list->scoreObjects)
    if (HighscoreItemBehavior* r = ref.Get(); r && r->gameObject()->activeSelf() && r->ScoreRef->text == "420")
      found = r->NameRef->text == "Robin";
  EXPECT_TRUE(found) << "the entry shows the new name";
  canvas->ShowResult();
  EXPECT_TRUE(canvas->SubmitScorePanel->activeSelf());
  EXPECT_FALSE(canvas->HighscorePanel->activeSelf());
}

// Signed out, the leaderboard button signs in once (manually) and opens the list only when that worked.
TEST(HighscoreScreen, SignedOutTheLeaderboardSignsInFirst) {
  ListStage s;
  GooglePlayController* games = GooglePlayController::instance(*s.engine);
  MainMenu* menu = s.engine->FindObjectOfType<MainMenu>();
  menu->OnLogoutPressed();
  ASSERT_FALSE(games->isLoggedIn());
  menu->OnHigscorePressed();
  // Checked before any frame runs, while the sign-in started by the button is still unanswered.
  EXPECT_FALSE(menu->HighscorePanel->activeSelf()) << "not before the sign-in completes";
  s.Frames(2);
  EXPECT_TRUE(games->isLoggedIn());
  EXPECT_TRUE(menu->HighscorePanel->activeSelf());
}

}  // namespace
