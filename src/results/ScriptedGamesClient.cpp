/*
 * Plays back scripted answers for a games service and runs each completion from a queue. A request
 * is written to calls at once and takes its Reply through Next. Later then parks the completion in
 * pending_, and nothing is answered until Poll is called. Most state changes sit inside those
 * completions, so sign-in, a new name or a score shows only after the poll that delivers it.
 */
#include "results/ScriptedGamesClient.h"

#include <algorithm>

namespace quill {

void ScriptedGamesClient::Script(Call call, std::vector<Reply> replies) {
  auto& q = scripts_[call];
  for (Reply r : replies) q.push_back(r);
}

int ScriptedGamesClient::Count(const std::string& prefix) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

ScriptedGamesClient::Reply ScriptedGamesClient::Next(Call call) {
  // A kind that was never scripted gets an empty queue here and so answers with fallback, read as
  // it stands at the time of the call.
  auto& q = scripts_[call];
  if (q.empty()) return fallback;
  Reply r = q.front();
  q.pop_front();
  return r;
}

void ScriptedGamesClient::Later(Reply r, std::function<void()> completion) {
  // The completion is dropped, not queued, so a call that never answers doesn't count in inFlight
  // either.
  if (r.delayPolls < 0) return;  // never answers, as a service that has gone away
  pending_.push_back({r.delayPolls, std::move(completion)});
}

void ScriptedGamesClient::Initialize(const qr::GamesServiceConfig& config) {
  config_ = config;
  calls.push_back("Initialize");
}

void ScriptedGamesClient::Authenticate(Done done) {
  calls.push_back("Authenticate");
  const Reply r = Next(Call::Authenticate);
  Later(r, [this, done, ok = r.ok] {
    // A failed answer also clears an earlier sign-in.
    signedIn_ = ok;
    if (done) done(ok);
  });
}

void ScriptedGamesClient::SignOut() {
  calls.push_back("SignOut");
  signedIn_ = false;
}

void ScriptedGamesClient::SetPlayerName(const std::string& name, Done done) {
  calls.push_back("SetPlayerName " + name);
  const Reply r = Next(Call::SetPlayerName);
  // The sign-in is read when the call is made, whereas ReportScore reads it when its completion
  // runs.
  Later(r, [this, done, name, ok = r.ok && signedIn_] {
    if (ok) {
      for (auto& [board, scores] : boards) {
        auto it = scores.find(name_);
        if (it == scores.end()) continue;
        // Renaming onto a name that already has a score keeps the better one: Tester with 120
        // becoming Ann with 90 leaves Ann 120. An unchanged name must not be erased, or its score
        // would be lost.
        scores[name] = std::max(scores[name], it->second);
        if (name != name_) scores.erase(name_);
      }
      name_ = name;
    }
    if (done) done(ok);
  });
}

void ScriptedGamesClient::ReportScore(int64_t score, const std::string& board, Done done) {
  calls.push_back("ReportScore " + std::to_string(score) + " " + board);
  const Reply r = Next(Call::ReportScore);
  Later(r, [this, done, score, board, ok = r.ok] {
    const bool kept = ok && signedIn_;
    if (kept) {
      auto& best = boards[board][name_];
      best = std::max(best, score);
    }
    if (done) done(kept);
  });
}

void ScriptedGamesClient::LoadScores(const std::string& board, int maxEntries,
                                     std::function<void(bool, const qr::LeaderboardPage&)> done) {
  calls.push_back("LoadScores " + board);
  const Reply r = Next(Call::LoadScores);
  Later(r, [this, done, board, maxEntries, ok = r.ok] {
    qr::LeaderboardPage page;
    page.board = board;
    std::vector<std::pair<std::string, int64_t>> sorted(boards[board].begin(), boards[board].end());
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second > b.second; });
    for (size_t i = 0; i < sorted.size(); ++i) {
      // Ranks follow position, so equal scores get different ranks; the stable sort leaves them in
      // name order, as the map gave them.
      qr::LeaderboardEntry e{static_cast<int>(i) + 1, static_cast<int64_t>(i) + 1, sorted[i].first, sorted[i].second};
      if (static_cast<int>(i) < maxEntries) page.entries.push_back(e);
      // The player's own entry is filled in even when it ranks below maxEntries.
      if (signedIn_ && sorted[i].first == name_) page.player = e;
    }
    if (done) done(ok, ok ? page : qr::LeaderboardPage{board, {}, {}});
  });
}

void ScriptedGamesClient::ShowLeaderboard(const std::string& board) {
  calls.push_back("ShowLeaderboard " + board);
  if (config_.showLeaderboard) config_.showLeaderboard(board);
}

void ScriptedGamesClient::ShowAchievements() {
  calls.push_back("ShowAchievements");
  if (config_.showAchievements) config_.showAchievements();
}

void ScriptedGamesClient::ReportAchievement(const std::string& id, double percent, Done done) {
  calls.push_back("ReportAchievement " + id + " " + std::to_string(static_cast<int>(percent)));
  const Reply r = Next(Call::ReportAchievement);
  Later(r, [done, ok = r.ok] {
    if (done) done(ok);
  });
}

void ScriptedGamesClient::Poll() {
  // Due ones run in the order they were asked; those made by a completion wait for a later poll.
  std::vector<std::function<void()>> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A delay of 2 is counted down to 1 and 0 by two polls and runs at the third; a delay of 0
    // runs at the next poll.
    if (it->polls <= 0) {
      due.push_back(std::move(it->run));
      it = pending_.erase(it);
    } else {
      --it->polls;
      ++it;
    }
  }
  // Run only after the walk, because a completion may make another call, and its push_back into
  // pending_ would invalidate the iterator.
  for (auto& f : due) f();
}

}  // namespace quill
