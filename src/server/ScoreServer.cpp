/*
 * Answers the leaderboard's HTTP requests in JSON. Routes ties each path to a handler, whose Reply
 * a shared lambda writes out, while exceptions end in one handler that turns them into 503 or 500.
 * A score post passes the token, the rate bucket, the body checks and a lookup of its submission
 * key before its replay is played, so the costly step runs only for new, well-formed submissions.
 * Requests are served on several threads, which share the rate buckets under a mutex. Bind must
 * come before Serve, which listens on the socket that Bind opened.
 */
#include "server/ScoreServer.h"

#include <algorithm>
#include <charconv>

#include <httplib.h>
#include <sys/socket.h>

#include "server/Crypto.h"

namespace quill {

namespace {

using Reply = qr::Json;

qr::Json Error(const char* code, const std::string& message) { return {{"error", code}, {"message", message}}; }

// A whole number of the query string: digits only, at most `max`.
bool ParseCount(const std::string& text, int64_t max, int64_t& out) {
  // Eighteen digits make at most 999999999999999999, below INT64_MAX, so the conversion cannot
  // overflow.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // A number above `max` has already been written to `out`, so callers may use `out` only when
  // this returns true.
  return ec == std::errc() && out <= max;
}

// UTF-8 without control characters, 1 to 31 characters: a name as the game's name field takes it.
bool GoodName(const std::string& name) {
  size_t chars = 0;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The high bits of the first byte give the length of the sequence; 0 marks a byte that cannot
    // start one. For 0xC3, c >> 5 is 6, so two bytes.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > name.size()) return false;
    // The mask removes the length bits. For 0xC3 0xA9 it is 0xFF >> 3 = 0x1F, which leaves 3; the
    // loop then makes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
      const unsigned char cc = static_cast<unsigned char>(name[i + k]);
      if ((cc >> 6) != 2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point for each length, indexed by n. A lower value is an overlong form,
    // such as 0xC0 0xAF for '/', which would give one character two spellings. Surrogates are no
    // characters of their own and are refused too.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    i += n;
    // Code points are counted, not bytes, so 31 characters of four bytes each (124 bytes) still
    // pass.
    ++chars;
  }
  return chars >= 1 && chars <= 31;
}

// A bearer token as NewToken makes them; anything else is refused before the database is asked.
bool TokenShape(const std::string& token) {
  return token.size() == 64 &&
         std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

qr::Json Rows(const std::vector<BoardRow>& rows) {
  qr::Json entries = qr::Json::array();
  for (const BoardRow& r : rows)
    entries.push_back({{"rank", r.rank}, {"player", r.player}, {"name", r.name}, {"score", r.score}});
  return entries;
}

// The status each error code is answered with.
int StatusOf(const std::string& code) {
  // A code not named here gets 422, which blames the submission, so a new code for a failure of
  // the server itself needs its own line.
  if (code == "busy" || code == "verifier_failed") return 503;
  if (code == "level_broken") return 500;
  return 422;
}

}  // namespace

// Without the length, level "a\nb" with replay "c" and level "a" with replay "b\nc" would give the
// same text; the lengths 3 and 1 tell them apart. The replay needs none, being last. A change to
// this text makes submissions already stored unrecognisable as duplicates.
std::string SubmissionKey(int64_t player, const std::string& level, const std::string& replay) {
  // The level's length first, so that no two (level, replay) pairs make the same text.
  return Sha256Hex(std::to_string(player) + "\n" + std::to_string(level.size()) + "\n" + level + "\n" + replay);
}

// Storage and verifier are kept by reference and must outlive the server. Routes runs here, ahead
// of Bind, so the socket callback is in place when the library opens its socket.
ScoreServer::ScoreServer(Storage& storage, VerifierPool& verifier, GameFacts facts, ServerLimits limits)
    : storage_(storage), verifier_(verifier), facts_(std::move(facts)), limits_(limits),
      http_(std::make_unique<httplib::Server>()) {
  Routes();
}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the complete
// type to delete it.
ScoreServer::~ScoreServer() = default;

int ScoreServer::Bind(const std::string& host, int port) {
  // One library call returns the port it chose and the other only success or failure; both are
  // brought to the port or -1.
  const int bound = port == 0 ? http_->bind_to_any_port(host.c_str())
                              : (http_->bind_to_port(host.c_str(), port) ? port : -1);
  // The library listens with a queue of five waiting connections: two hundred players arriving together would
  // have their connections dropped and retried a second or more later. Listening again on the bound socket widens
  // the queue to the system's limit.
  if (bound > 0 && listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
  return bound;
}

bool ScoreServer::Serve(int threads) {
  const size_t n = static_cast<size_t>(std::max(1, threads));
  // Must be set before listening starts: the library then calls the factory and takes ownership of
  // the pool it returns.
  http_->new_task_queue = [n] { return new httplib::ThreadPool(n); };
  return http_->listen_after_bind();
}

// Makes listen_after_bind return, and Serve with it; RunServer calls this from its signal thread.
void ScoreServer::Stop() { http_->stop(); }

bool ScoreServer::KnownLevel(const std::string& level) const {
  return std::find(facts_.levels.begin(), facts_.levels.end(), level) != facts_.levels.end();
}

void ScoreServer::Routes() {
  httplib::Server& s = *http_;
  s.set_payload_max_length(limits_.maxBody);
  // Replies are written in more than one piece; without this, the second waits for the client's delayed
  // acknowledgement (some 40 ms) on a kept-alive connection.
  s.set_tcp_nodelay(true);
  // A callback set here replaces the library's default socket options, so they are applied by hand
  // before the handle is kept for Bind.
  s.set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listenSocket_ = static_cast<int>(sock);
  });
  s.set_read_timeout(10, 0);
  s.set_write_timeout(10, 0);
  auto send = [](httplib::Response& res, const ScoreServer::Reply& r) {
    res.status = r.status;
    // Text echoed from a request may be invalid UTF-8, for instance a level name cut at 80 bytes
    // in the middle of a character. The default dump would throw on it; this one writes a
    // replacement character.
    res.set_content(r.body.dump(-1, ' ', false, qr::Json::error_handler_t::replace), "application/json");
  };
  // Whatever the library answers itself (an unknown path, a body over the limit) still gets a JSON error.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Error replies from the handlers below arrive here too, and their bodies must stay as they
    // are.
    if (!res.body.empty()) return;
    const char* code = res.status == 404   ? "not_found"
                       : res.status == 413 ? "body_too_large"
                       : res.status == 400 ? "bad_request"
                       : res.status == 405 ? "method_not_allowed"
                                           : "http_error";
    res.set_content(Error(code, "HTTP " + std::to_string(res.status)).dump(), "application/json");
  });
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unexpected error";
    const char* code = "internal";
    int status = 500;
    try {
      // Rethrowing is how the type behind an exception_ptr is found. StorageError has its own
      // branch ahead of the general one, so a database failure is answered with 503 instead of
      // 500.
      std::rethrow_exception(ep);
    } catch (const StorageError& e) {
      what = e.what();
      code = "storage_unavailable";
      status = 503;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "quillory-server: %s\n", what.c_str());
    res.status = status;
    // The reason stays in the server's log: a database error can name hosts and files.
    res.set_content(Error(code, status == 503 ? "the database is unavailable" : "internal error").dump(),
                    "application/json");
  });
  s.Post("/v1/players", [this, send](const httplib::Request& req, httplib::Response& res) {
    send(res, CreatePlayer(req.body));
  });
  s.Post("/v1/scores", [this, send](const httplib::Request& req, httplib::Response& res) {
    send(res, PostScore(req.get_header_value("Authorization"), req.body));
  });
  s.Get("/v1/players/me", [this, send](const httplib::Request& req, httplib::Response& res) {
    send(res, Me(req.get_header_value("Authorization"), nullptr));
  });
  s.Put("/v1/players/me", [this, send](const httplib::Request& req, httplib::Response& res) {
    send(res, Me(req.get_header_value("Authorization"), &req.body));
  });
  // The pattern must match the whole path and `[^/]+` stops at a slash, so an /around/ path does
  // not end up here.
  s.Get(R"(/v1/leaderboards/([^/]+))", [this, send](const httplib::Request& req, httplib::Response& res) {
    send(res, ReadBoard(req.matches[1], req.get_param_value("offset"), req.get_param_value("limit")));
  });
  s.Get(R"(/v1/leaderboards/([^/]+)/around/([^/]+))", [this, send](const httplib::Request& req, httplib::Response& res) {
    send(res, ReadAround(req.matches[1], req.matches[2], req.get_param_value("limit")));
  });
  s.Get("/v1/game", [this, send](const httplib::Request&, httplib::Response& res) {
    send(res, {200, {{"version", facts_.version}, {"levels", facts_.levels}}});
  });
}

ScoreServer::Reply ScoreServer::CreatePlayer(const std::string& body) {
  qr::Json j;
  std::string reason;
  if (!qr::ParseJsonText(body, j, reason) || !j.is_object()) return {400, Error("bad_json", "the body is not a JSON object")};
  if (!j.contains("name") || !j["name"].is_string() || !GoodName(j["name"].get<std::string>()))
    return {400, Error("bad_name", "name: 1 to 31 characters of UTF-8 text, no control characters")};
  // Only the hash is stored, so this reply is the one place the token appears; it cannot be read
  // back from the database later.
  const std::string token = NewToken();
  const int64_t id = storage_.CreatePlayer(j["name"].get<std::string>(), Sha256Hex(token));
  return {201, {{"id", id}, {"token", token}}};
}

// Takes one post from the bucket of this token hash, or returns false when less than one is left.
// With rate 1 and burst 10, ten posts pass at once and the eleventh is refused; 2.5 seconds later
// the bucket holds 2.5, enough for two more.
bool ScoreServer::TakeToken(const std::string& tokenHash) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(bucketsMutex_);
  // Buckets that have filled up again say nothing a new one would not: dropped now and then, so the map stays small.
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      const double idle = std::chrono::duration<double>(now - it->second.at).count();
      // A bucket that is not yet full must stay, or its owner would start again with a whole
      // burst. erase returns the next iterator, as the erased one is no longer valid.
      it = it->second.tokens + idle * limits_.postsPerSecond >= limits_.postBurst ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(tokenHash);
  Bucket& b = it->second;
  // A fresh bucket starts full. Its `at` has not been set yet, so it must not go through the
  // refill, which measures from it.
  if (fresh) b.tokens = limits_.postBurst;
  else b.tokens = std::min(limits_.postBurst, b.tokens + std::chrono::duration<double>(now - b.at).count() * limits_.postsPerSecond);
  // Stored on a refusal too: the time up to now is already counted in `tokens`, and an older `at`
  // would count it again.
  b.at = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

// Returns the player and leaves `refusal` alone, or returns nullopt with a 401 in it. `tokenHash`
// may be null when the caller has no use for the hash.
std::optional<int64_t> ScoreServer::Authorize(const std::string& authorization, std::string* tokenHash, Reply& refusal) {
  static const std::string kBearer = "Bearer ";
  if (authorization.empty()) {
    refusal = {401, Error("missing_token", "Authorization: Bearer TOKEN is required")};
    return std::nullopt;
  }
  // Without the exact prefix the token becomes empty, fails TokenShape and gets the same 401 as an
  // unknown one, with no database call.
  const std::string token = authorization.rfind(kBearer, 0) == 0 ? authorization.substr(kBearer.size()) : "";
  // Looked up by its hash: the database never sees the token, and a timing difference could only tell the
  // attacker about a hash they cannot invert.
  const std::string hash = TokenShape(token) ? Sha256Hex(token) : "";
  const std::optional<int64_t> player = hash.empty() ? std::nullopt : storage_.PlayerByTokenHash(hash);
  if (!player) refusal = {401, Error("invalid_token", "the token is not valid")};
  if (tokenHash) *tokenHash = hash;
  return player;
}

// Serves both reading and renaming: a null `rename` only reads, otherwise it points to the request
// body. The name in the reply is read back from storage after the update.
ScoreServer::Reply ScoreServer::Me(const std::string& authorization, const std::string* rename) {
  Reply refusal;
  const std::optional<int64_t> player = Authorize(authorization, nullptr, refusal);
  if (!player) return refusal;
  if (rename) {
    qr::Json j;
    std::string reason;
    if (!qr::ParseJsonText(*rename, j, reason) || !j.is_object()) return {400, Error("bad_json", "the body is not a JSON object")};
    if (!j.contains("name") || !j["name"].is_string() || !GoodName(j["name"].get<std::string>()))
      return {400, Error("bad_name", "name: 1 to 31 characters of UTF-8 text, no control characters")};
    storage_.RenamePlayer(*player, j["name"].get<std::string>());
  }
  return {200, {{"id", *player}, {"name", storage_.PlayerName(*player).value_or("")}}};
}

ScoreServer::Reply ScoreServer::PostScore(const std::string& authorization, const std::string& body) {
  Reply refusal;
  std::string tokenHash;
  const std::optional<int64_t> player = Authorize(authorization, &tokenHash, refusal);
  if (!player) return refusal;
  // Comes after Authorize, so unknown tokens create no buckets, and before the body is parsed, so
  // malformed posts use up the allowance as well.
  if (!TakeToken(tokenHash)) return {429, Error("rate_limited", "too many scores; wait a moment")};

  qr::Json j;
  std::string reason;
  if (!qr::ParseJsonText(body, j, reason) || !j.is_object()) return {400, Error("bad_json", "the body is not a JSON object")};
  for (const char* key : {"level", "replay", "version"})
    if (!j.contains(key) || !j[key].is_string())
      return {400, Error("bad_request", std::string(key) + ": a string is required")};
  if (!j.contains("score") || !j["score"].is_number_integer())
    return {400, Error("bad_request", "score: a whole number is required")};
  if (j.contains("skipTutorials") && !j["skipTutorials"].is_boolean())
    return {400, Error("bad_request", "skipTutorials: true or false")};
  // The type check above has to come first, because value() throws when the key holds something
  // other than a boolean.
  const bool skipTutorials = j.value("skipTutorials", false);
  const std::string level = j["level"].get<std::string>();
  // A reference into `j`, which saves copying a large replay; `j` must stay alive and unchanged
  // while it is used.
  const std::string& replay = j["replay"].get_ref<const std::string&>();
  // An integer above INT64_MAX is held as unsigned and would turn negative when read as int64_t,
  // so it is clamped: 9223372036854775808 becomes 9223372036854775807.
  const int64_t score = j["score"].is_number_unsigned() && j["score"].get<uint64_t>() > INT64_MAX
                            ? INT64_MAX
                            : j["score"].get<int64_t>();
  if (replay.size() > limits_.maxReplay)
    return {413, Error("replay_too_large", "a replay may have at most " + std::to_string(limits_.maxReplay) + " bytes")};
  if (j["version"].get<std::string>() != facts_.version)
    return {422, Error("wrong_version", "this server plays version " + facts_.version)};
  if (!KnownLevel(level)) return {422, Error("unknown_level", "no level '" + level.substr(0, 80) + "' on this server")};

  const std::string key = SubmissionKey(*player, level, replay);
  auto accepted = [&](const StoredScore& stored) -> Reply {
    qr::Json out = {{"accepted", true}, {"score", stored.score}, {"rank", stored.rank}};
    if (stored.duplicate) out["duplicate"] = true;
    return {stored.duplicate ? 200 : 201, out};
  };
  auto mismatch = [&](int64_t verified) -> Reply {
    qr::Json e = Error("score_mismatch", "the replay ends with " + std::to_string(verified) + ", not " + std::to_string(score));
    e["verified"] = verified;
    return {422, e};
  };
  // A repeated post, say after a lost reply, is answered without playing the replay again. Scores
  // are stored only once the replay has confirmed them, so the stored one can judge the new claim.
  // AddScore then inserts nothing and supplies the current rank, answered with 200 instead of 201.
  // Two identical posts at the same moment may both miss here; the unique key settles them in
  // AddScore.
  if (std::optional<int64_t> stored = storage_.FindSubmission(key)) {
    if (*stored != score) return mismatch(*stored);
    return accepted(storage_.AddScore(*player, level, score, key));
  }
  const Verdict v = verifier_.Verify(level, replay, skipTutorials);
  if (!v.ok()) return {StatusOf(v.code), Error(v.code.c_str(), v.message)};
  // The claim must match exactly: one that is too low is refused like one that is too high, and
  // nothing is stored.
  if (v.score != score) return mismatch(v.score);
  return accepted(storage_.AddScore(*player, level, score, key));
}

ScoreServer::Reply ScoreServer::ReadBoard(const std::string& level, const std::string& offsetText,
                                          const std::string& limitText) {
  if (!KnownLevel(level)) return {404, Error("unknown_level", "no level '" + level.substr(0, 80) + "' on this server")};
  // The defaults hold when the query leaves a parameter out; text that is present but malformed is
  // an error, not a default.
  int64_t offset = 0, limit = 10;
  if (!offsetText.empty() && !ParseCount(offsetText, 1000000000, offset))
    return {400, Error("bad_request", "offset: a whole number from 0")};
  if (!limitText.empty() && (!ParseCount(limitText, limits_.maxPageRows, limit) || limit < 1))
    return {400, Error("bad_request", "limit: a whole number from 1 to " + std::to_string(limits_.maxPageRows))};
  return {200, {{"level", level}, {"offset", offset}, {"entries", Rows(storage_.Board(level, offset, limit))}}};
}

ScoreServer::Reply ScoreServer::ReadAround(const std::string& level, const std::string& playerText,
                                           const std::string& limitText) {
  if (!KnownLevel(level)) return {404, Error("unknown_level", "no level '" + level.substr(0, 80) + "' on this server")};
  int64_t player = 0, limit = 11;
  if (!ParseCount(playerText, INT64_MAX / 2, player)) return {400, Error("bad_request", "the player is a whole number")};
  if (!limitText.empty() && (!ParseCount(limitText, limits_.maxPageRows, limit) || limit < 1))
    return {400, Error("bad_request", "limit: a whole number from 1 to " + std::to_string(limits_.maxPageRows))};
  const std::optional<int64_t> rank = storage_.Rank(level, player);
  if (!rank) return {404, Error("not_ranked", "the player has no score on this level")};
  // The player's row in the middle of the page, or as near it as the top of the board allows.
  const int64_t offset = std::max<int64_t>(0, *rank - 1 - limit / 2);
  return {200,
          {{"level", level}, {"player", player}, {"rank", *rank}, {"offset", offset},
           {"entries", Rows(storage_.Board(level, offset, limit))}}};
}

}  // namespace quill
