#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "flow/SceneDatas.h"
#include "runtime/GamesService.h"

namespace qr {
class Engine;
}

namespace quill {

// One level's highscore list as the highscore screen shows it: the entries authored in the level list together
// with the games service's board (the local client's: this machine's player profiles), best first.
struct MergedBoard {
  std::vector<std::shared_ptr<SScoreField>> entries;  // placings 1, 2, ... in order; at most the limit asked for
  // The signed-in player's own entry with its place on the merged list, wherever it is; none without one.
  std::shared_ptr<SScoreField> player;
};

// Entries of the service carry the ID -(player id), so they never meet an authored entry's (positive) ID and the
// highlight of the player's entry goes by ID as for any other.
int32_t ServiceEntryId(int64_t playerId);

// Merges, best score first. Equal scores keep the authored entries first (they were there before any player),
// then the service's own order (who reached the score first). `limit` cuts the list (0 or less: no cut); the
// player's place counts every entry ahead of them, also those past the cut.
MergedBoard MergeBoards(const std::vector<std::shared_ptr<SScoreField>>& authored, const qr::LeaderboardPage& page,
                        int limit);

// Reads level `levelIndex`'s board from the games service, merges it with the level list's authored entries and,
// when the signed-in player has an entry, makes it the level's lastInserted (the same shared record, updated in
// place: its place moves when others overtake the player, its name when they rename themselves). `done` gets the
// merged list, on the main thread, later; without a game instance or controller it gets the authored entries at
// once.
void LoadLevelBoard(qr::Engine& engine, int levelIndex, int limit, std::function<void(bool ok, const MergedBoard&)> done);

}  // namespace quill
