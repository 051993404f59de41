/*
 * Talks to the leaderboard server without blocking the main thread. A public call copies what it
 * needs from the main-thread members and gives Run a job; WorkerLoop performs the jobs one at a
 * time, and each returns a completion that Poll runs on the main thread, where the sign-in state
 * is kept. The mutex guards only the two queues, the busy count and the stop flag, so a job must
 * not touch members that change outside it. Authenticate has to succeed before a score can be
 * reported, while leaderboards can be read without it.
 */
#include "services/HttpGamesClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "GameTypes.h"
#include "runtime/Assets.h"
#include "runtime/Codec.h"
#include "runtime/Log.h"
#include "services/LevelInputRecorder.h"
#include "services/VersionNumberText.h"

namespace quill {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCredentialsFile = "leaderboard-credentials.json";
constexpr const char* kBoardPrefix = "leaderboard_level_";

// A body that does not parse, or whose top level is not an object, becomes an empty object, so
// callers test for fields or give defaults instead of handling a parse error.
qr::Json ParseBody(const HttpAnswer& a) {
  qr::Json j;
  std::string reason;
  if (!qr::ParseJsonText(a.body, j, reason) || !j.is_object()) return qr::Json::object();
  return j;
}

// Why a request came to nothing, for the log: the server's own reason when it gave one.
std::string Why(const HttpAnswer& a) {
  // Status 0 means no usable answer arrived, so the transport's error is the reason. Otherwise a
  // 401 with error "x" and message "y" gives "HTTP 401 x: y", and a body with neither gives just
  // "HTTP 401".
  if (a.status == 0) return a.error;
  const qr::Json j = ParseBody(a);
  std::string code = j.value("error", std::string()), message = j.value("message", std::string());
  return "HTTP " + std::to_string(a.status) + (code.empty() ? "" : " " + code) + (message.empty() ? "" : ": " + message);
}

qr::LeaderboardEntry EntryOf(const qr::Json& e) {
  qr::LeaderboardEntry out;
  out.rank = static_cast<int>(e.value("rank", int64_t{0}));
  out.playerId = e.value("player", int64_t{0});
  out.name = e.value("name", std::string());
  out.score = e.value("score", int64_t{0});
  return out;
}

}  // namespace

bool HttpGamesClient::Install(qr::Engine& engine, const std::string& url, std::string& error) {
  HttpAddress at;
  if (!HttpAddress::Parse(url, at, error)) return false;
  const qr::Settings& settings = engine.settings();
  LevelInputRecorder::In(engine);
  qr::GamesService::In(engine).SetClient(std::make_unique<HttpGamesClient>(
      engine, at, settings.persistent() ? settings.file().parent_path() : fs::path()));
  return true;
}

HttpGamesClient::HttpGamesClient(qr::Engine& engine, HttpAddress server, fs::path credentialsFolder)
    : engine_(engine), server_(std::move(server)), credentialsFolder_(std::move(credentialsFolder)),
      version_(VersionNumberText::versionNumber(engine)) {
  LevelInputRecorder::In(engine);
  // Started in the body, after every member exists, because the loop uses the mutex, the condition
  // and the queues at once.
  worker_ = std::thread([this] { WorkerLoop(); });
}

// Jobs not yet begun are dropped, and completions still waiting for Poll are not called. A request
// under way is not interrupted, so the join lasts until it ends; it must come before the members
// go, since the worker uses them.
HttpGamesClient::~HttpGamesClient() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  worker_.join();
}

// The port is always written, so an https address given without one gets ":443" before its base
// path. This text is also the key of the stored credentials: changing its form would make the
// client miss the players it already has.
std::string HttpGamesClient::Url() const {
  return std::string(server_.tls ? "https://" : "http://") + server_.host + ":" + std::to_string(server_.port) +
         server_.basePath;
}

void HttpGamesClient::WorkerLoop() {
  while (true) {
    std::function<std::function<void()>()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Counted under the same lock as the pop, so WaitForIdle cannot see an empty queue while the
      // job taken from it is still unaccounted for.
      ++busy_;
    }
    // Runs unlocked, because a request may take seconds and Run and Poll need the mutex meanwhile.
    std::function<void()> completion = job();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The completion is queued in the same locked step that lowers busy_, so once WaitForIdle
      // finds the client idle, its Poll finds the completion.
      if (completion) done_.push_back(std::move(completion));
      --busy_;
    }
    changed_.notify_all();
  }
}

void HttpGamesClient::Run(std::function<std::function<void()>()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(work));
  }
  changed_.notify_all();
}

void HttpGamesClient::Poll() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken in one swap and run after the lock is released: a completion may call Run, which locks
    // the same non-recursive mutex. Completions that arrive during the loop wait for the next
    // Poll.
    due.swap(done_);
  }
  for (auto& f : due) f();
}

void HttpGamesClient::WaitForIdle() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
  }
  // Poll locks the mutex itself, so the lock above must be gone by now. Requests started by these
  // completions are queued but not waited for.
  Poll();
}

// ---- credentials ------------------------------------------------------------------------------------------------

std::optional<HttpGamesClient::Credentials> HttpGamesClient::LoadCredentials() const {
  if (credentialsFolder_.empty()) return memoryCredentials_;
  std::string text, reason;
  qr::Json j;
  if (!qr::ReadFileText(credentialsFolder_ / kCredentialsFile, text) || !qr::ParseJsonText(text, j, reason) ||
      !j.is_object() || !j.contains("servers") || !j["servers"].is_object() || !j["servers"].contains(Url()))
    return std::nullopt;
  const qr::Json& mine = j["servers"][Url()];
  if (!mine.is_object() || !mine.contains("id") || !mine["id"].is_number_integer() || !mine.contains("token") ||
      !mine["token"].is_string())
    return std::nullopt;
  return Credentials{mine["id"].get<int64_t>(), mine["token"].get<std::string>()};
}

bool HttpGamesClient::SaveCredentials(const Credentials& c) const {
  if (credentialsFolder_.empty()) {
    memoryCredentials_ = c;
    return true;
  }
  const fs::path file = credentialsFolder_ / kCredentialsFile;
  qr::Json j;
  std::string text, reason;
  // The existing file is read back first so that the entries of other servers survive; one that
  // cannot be read or parsed is replaced by a new object.
  if (!qr::ReadFileText(file, text) || !qr::ParseJsonText(text, j, reason) || !j.is_object()) j = qr::Json::object();
  if (!j.contains("servers") || !j["servers"].is_object()) j["servers"] = qr::Json::object();
  j["servers"][Url()] = {{"id", c.id}, {"token", c.token}};
  const std::string out = j.dump(2) + "\n";
  // A token is a password: the file is the user's alone, and written beside the old one and renamed over it, so a
  // crash never leaves half a file.
  const fs::path temp = file.string() + ".writing";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
  // The data is flushed before the rename, so the final name does not come to stand for contents
  // that have not reached the disk.
  if (fd >= 0) ok = fsync(fd) == 0 && close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    qr::Log::Error("HttpGamesClient: cannot keep the sign-in in " + file.string());
    return false;
  }
  return true;
}

// ---- sign-in ----------------------------------------------------------------------------------------------------

void HttpGamesClient::Authenticate(Done done) {
  // Credentials are read here and saved in the completion, both on the main thread, because the
  // copy in memory has no lock.
  const std::optional<Credentials> known = LoadCredentials();
  const std::string name = name_.empty() ? "Player" : name_;
  const HttpAddress at = server_;
  const int timeout = timeoutMilliseconds;
  Run([this, known, name, at, timeout, done]() -> std::function<void()> {
    std::string why;
    if (known) {
      HttpAnswer me = HttpRequest(at, "GET", "/v1/players/me", "", {{"Authorization", "Bearer " + known->token}}, timeout);
      if (me.status == 200) {
        const qr::Json j = ParseBody(me);
        // The server's name for the player replaces the local one, which serves only when the
        // answer has none.
        return [this, known, n = j.value("name", name), done] {
          signedIn_ = true;
          me_ = *known;
          name_ = n;
          if (done) done(true);
        };
      }
      // Only a server that says the token is not valid makes a new player; a server that cannot be reached
      // leaves the old one for the next attempt.
      if (me.status != 401) {
        return [this, why = Why(me), done] {
          qr::Log::Warning("HttpGamesClient: cannot sign in at " + Url() + ": " + why);
          if (done) done(false);
        };
      }
    }
    HttpAnswer made = HttpRequest(at, "POST", "/v1/players", qr::Json{{"name", name}}.dump(), {}, timeout);
    const qr::Json j = ParseBody(made);
    // Only a 201 with an integer id and a string token counts, since both are needed to sign in
    // again later.
    if (made.status != 201 || !j.contains("id") || !j["id"].is_number_integer() || !j.contains("token") ||
        !j["token"].is_string()) {
      return [this, why = Why(made), done] {
        qr::Log::Warning("HttpGamesClient: cannot sign in at " + Url() + ": " + why);
        if (done) done(false);
      };
    }
    Credentials fresh{j["id"].get<int64_t>(), j["token"].get<std::string>()};
    return [this, fresh, name, done] {
      // When the credentials cannot be stored, the attempt completes as failed and leaves the
      // client signed out, although the server has made the player.
      const bool kept = SaveCredentials(fresh);
      signedIn_ = kept;
      me_ = fresh;
      name_ = name;
      if (done) done(kept);
    };
  });
}

// The stored credentials stay, so the next Authenticate tries the same player again.
void HttpGamesClient::SignOut() { signedIn_ = false; }
bool HttpGamesClient::IsAuthenticated() const { return signedIn_; }
std::string HttpGamesClient::PlayerName() const { return signedIn_ ? name_ : ""; }

void HttpGamesClient::SetPlayerName(const std::string& name, Done done) {
  if (!signedIn_) {
    // The refusal goes through the queue too, so done is called from Poll and never from inside
    // this call.
    Run([done]() -> std::function<void()> { return [done] { if (done) done(false); }; });
    return;
  }
  const Credentials me = me_;
  const HttpAddress at = server_;
  const int timeout = timeoutMilliseconds;
  Run([this, me, name, at, timeout, done]() -> std::function<void()> {
    HttpAnswer a = HttpRequest(at, "PUT", "/v1/players/me", qr::Json{{"name", name}}.dump(),
                               {{"Authorization", "Bearer " + me.token}}, timeout);
    const bool ok = a.status == 200;
    return [this, ok, name, why = Why(a), done] {
      if (ok) name_ = name;
      else qr::Log::Warning("HttpGamesClient: cannot rename the player: " + why);
      if (done) done(ok);
    };
  });
}

// ---- scores -----------------------------------------------------------------------------------------------------

std::string HttpGamesClient::LevelOfBoard(const std::string& board) const {
  const std::string prefix = kBoardPrefix;
  if (board.rfind(prefix, 0) != 0) return {};
  const std::string number = board.substr(prefix.size());
  // Six digits at most keep stoi within int. "leaderboard_level_3" gives index 2, the third name;
  // "leaderboard_level_0" gives -1 and so an empty result, as does a number past the end of the
  // list.
  if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return {};
  const int index = std::stoi(number) - 1;
  const std::vector<std::string> levels = LevelNames(engine_);
  return index >= 0 && index < static_cast<int>(levels.size()) ? levels[static_cast<size_t>(index)] : std::string();
}

void HttpGamesClient::ReportScore(int64_t score, const std::string& board, Done done) {
  const std::string level = LevelOfBoard(board);
  const LevelInputRecorder& recorder = LevelInputRecorder::In(engine_);
  const std::optional<qr::Replay> replay = level.empty() ? std::nullopt : recorder.Recording(level);
  if (!signedIn_ || !replay) {
    if (signedIn_)
      qr::Log::Warning("HttpGamesClient: no recording of " + (level.empty() ? board : level) + " to send with its score");
    Run([done]() -> std::function<void()> { return [done] { if (done) done(false); }; });
    return;
  }
  qr::Json body = {{"level", level}, {"score", score}, {"replay", replay->Serialize()}, {"version", version_}};
  if (recorder.SkippedTutorials(level)) body["skipTutorials"] = true;
  const Credentials me = me_;
  const HttpAddress at = server_;
  const int timeout = timeoutMilliseconds;
  // The body becomes text here, before the job is queued. The replace handler swaps bytes that are
  // not valid UTF-8 for a replacement character, where the default handler would throw.
  Run([this, me, at, timeout, done, text = body.dump(-1, ' ', false, qr::Json::error_handler_t::replace)]()
          -> std::function<void()> {
    HttpAnswer a = HttpRequest(at, "POST", "/v1/scores", text, {{"Authorization", "Bearer " + me.token}}, timeout);
    const qr::Json j = ParseBody(a);
    // The status alone is not enough: the body must also say "accepted", and a missing field
    // counts as refused.
    const bool ok = (a.status == 201 || a.status == 200) && j.value("accepted", false);
    return [this, ok, rank = j.value("rank", int64_t{0}), why = Why(a), done] {
      if (ok) lastRank_ = rank;
      else qr::Log::Warning("HttpGamesClient: the score was not accepted: " + why);
      if (done) done(ok);
    };
  });
}

void HttpGamesClient::LoadScores(const std::string& board, int maxEntries,
                                 std::function<void(bool, const qr::LeaderboardPage&)> done) {
  const std::string level = LevelOfBoard(board);
  const std::optional<int64_t> player = signedIn_ ? std::optional<int64_t>(me_.id) : std::nullopt;
  const HttpAddress at = server_;
  const int timeout = timeoutMilliseconds;
  // A request for 0 entries asks for 1, and one for 500 asks for 100.
  const int limit = std::clamp(maxEntries, 1, 100);
  Run([board, level, player, at, timeout, limit, done]() -> std::function<void()> {
    qr::LeaderboardPage page;
    page.board = board;
    if (level.empty()) return [done, page] { if (done) done(false, page); };
    HttpAnswer top = HttpRequest(at, "GET", "/v1/leaderboards/" + level + "?limit=" + std::to_string(limit), "", {}, timeout);
    bool ok = top.status == 200;
    const qr::Json j = ParseBody(top);
    if (ok && j.contains("entries") && j["entries"].is_array())
      for (const qr::Json& e : j["entries"])
        if (e.is_object()) page.entries.push_back(EntryOf(e));
    if (ok && player) {
      HttpAnswer around = HttpRequest(at, "GET", "/v1/leaderboards/" + level + "/around/" + std::to_string(*player) + "?limit=1",
                                      "", {}, timeout);
      const qr::Json a = ParseBody(around);
      // Entries are matched by player id, so a neighbour in the same list is not taken for the
      // player.
      if (around.status == 200 && a.contains("entries") && a["entries"].is_array())
        for (const qr::Json& e : a["entries"])
          if (e.is_object() && e.value("player", int64_t{0}) == *player) page.player = EntryOf(e);
      ok = around.status == 200 || around.status == 404;  // 404: no score of theirs on this board yet
    }
    // The page goes along even on failure, so it may hold the top entries when only the second
    // request failed.
    return [ok, page = std::move(page), why = Why(top), done] {
      if (!ok) qr::Log::Warning("HttpGamesClient: cannot read the leaderboard: " + why);
      if (done) done(ok, page);
    };
  });
}

void HttpGamesClient::ShowLeaderboard(const std::string& board) { config_.ShowLeaderboardThroughGame(board, "HttpGamesClient"); }

void HttpGamesClient::ShowAchievements() { config_.ShowAchievementsThroughGame("HttpGamesClient"); }

void HttpGamesClient::ReportAchievement(const std::string& id, double percent, Done done) {
  // The server keeps no achievements.
  Run([done]() -> std::function<void()> { return [done] { if (done) done(false); }; });
}

}  // namespace quill
