/*
 * Builds one level's highscore list from the entries stored with the level and the page the games
 * service returns, and works out the signed-in player's place in the combined order.
 * LoadLevelBoard asks the controller for the page and hands the answer, with the level's scores,
 * to MergeBoards. Both sources go into new records before sorting, so numbering them leaves the
 * level's own scores untouched.
 */
#include "results/HighscoreBoard.h"

#include <algorithm>
#include <limits>

#include "flow/GInstance.h"
#include "results/GooglePlayController.h"
#include "runtime/Engine.h"

namespace quill {
namespace {

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::shared_ptr<SScoreField> FromService(const qr::LeaderboardEntry& e) {
  auto f = std::make_shared<SScoreField>();
  f->ID = ServiceEntryId(e.playerId);
  f->Name = e.name;
  f->Score = Clamp32(e.score);
  return f;
}

}  // namespace

int32_t ServiceEntryId(int64_t playerId) {
  // The clamp comes before the negation so that the result fits 32 bits: player 7 becomes -7, 0
  // becomes -1, and ids from 2147483647 up share one value.
  return -static_cast<int32_t>(std::clamp<int64_t>(playerId, 1, std::numeric_limits<int32_t>::max()));
}

MergedBoard MergeBoards(const std::vector<std::shared_ptr<SScoreField>>& authored, const qr::LeaderboardPage& page,
                        int limit) {
  MergedBoard out;
  std::vector<std::shared_ptr<SScoreField>> all;
  for (const auto& a : authored)
    if (a) all.push_back(std::make_shared<SScoreField>(*a));
  for (const qr::LeaderboardEntry& e : page.entries) all.push_back(FromService(e));
  // Stable: authored entries stay ahead of service entries with the same score, and each keeps its own order.
  std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x->Score > y->Score; });
  for (size_t i = 0; i < all.size(); ++i) all[i]->Placing = static_cast<int32_t>(i + 1);

  if (page.player) {
    const int32_t id = ServiceEntryId(page.player->playerId);
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f->ID == id; });
    if (it != all.end()) {
      out.player = std::make_shared<SScoreField>(**it);
    } else {
      // Beyond the service's page: ahead of the player are the service's players ahead of them, and every
      // authored entry with at least their score.
      out.player = FromService(*page.player);
      // With rank 12, score 250 and authored scores of 500, 300 and 100, ahead starts at 11, grows
      // to 13, and Placing becomes 14.
      int ahead = std::max(0, page.player->rank - 1);
      for (const auto& a : authored)
        if (a && a->Score >= out.player->Score) ++ahead;
      out.player->Placing = ahead + 1;
    }
  }
  // Cut only now, because the search above needs the full list to find a player placed past the
  // limit.
  if (limit > 0 && all.size() > static_cast<size_t>(limit)) all.resize(static_cast<size_t>(limit));
  out.entries = std::move(all);
  return out;
}

void LoadLevelBoard(qr::Engine& engine, int levelIndex, int limit,
                    std::function<void(bool ok, const MergedBoard&)> done) {
  GInstance* gi = GInstance::Get(engine);
  const bool known = gi && levelIndex >= 0 && levelIndex < static_cast<int>(gi->Scenes.size());
  GooglePlayController* games = GooglePlayController::instance(engine);
  if (!known || !games) {
    MergedBoard board = known ? MergeBoards(gi->Scenes[static_cast<size_t>(levelIndex)].scores, {}, limit) : MergedBoard{};
    if (done) done(false, board);
    return;
  }
  qr::Engine* e = &engine;
  games->LoadScores(levelIndex, limit, [e, levelIndex, limit, done](bool ok, const qr::LeaderboardPage& page) {
    // Looked up again instead of captured, since the instance or its level list can change before
    // the answer arrives.
    GInstance* gi = GInstance::Get(*e);
    if (!gi || levelIndex >= static_cast<int>(gi->Scenes.size())) return;  // the instance went meanwhile
    SceneDatas& level = gi->Scenes[static_cast<size_t>(levelIndex)];
    // A failed read merges an empty page: the authored entries still show, board.player stays
    // empty, and lastInserted keeps what it had.
    MergedBoard board = MergeBoards(level.scores, ok ? page : qr::LeaderboardPage{}, limit);
    if (board.player) {
      if (!level.lastInserted) level.lastInserted = std::make_shared<SScoreField>();
      *level.lastInserted = *board.player;
    }
    if (done) done(ok, board);
  });
}

}  // namespace quill
