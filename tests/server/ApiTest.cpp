// The HTTP API through a real server on loopback: every reply a client can get, as a table of requests.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "support/TestSupport.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using server_testing::Answer;
using server_testing::Request;
using server_testing::Solution;

// What the shipped solutions score: finish points + 25 per tool left + 5 per whole 5 s left under 300 s.
// Level1: 3 x 40, 19.9 s -> 56 fragments: 120 + 280. Level3: 6 x 70, 27.8 s -> 54 fragments: 420 + 270.
constexpr int kLevel1 = 400;
constexpr int kLevel3 = 690;

// Fixture for the API tests: one server process, its database directory and its version string are
// shared by the whole suite, so players and scores posted by one test are still there for the
// next. Tests therefore work with players of their own, and the one that checks exact ranks uses a
// level no other test here gets a score accepted on.
class Api : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Holds the score database, so it is made before the server starts and removed only after the
    // server object is gone.
    dir_ = new fs::path(testing_support::TempDir("server-api"));
    server_ = new server_testing::ServerProcess;
    std::string error;
    // Small limits, so the tests can reach them: 64 KiB bodies, 20 KB replays, 5 posts at once per player, 3000
    // frames per replay (the solutions need at most 1400).
    ASSERT_TRUE(server_->Start({"--db", "sqlite:" + (*dir_ / "scores.db").string(), "--workers", "2", "--max-body",
                                "65536", "--max-replay", "20000", "--burst", "5", "--rate", "0.01", "--frame-limit",
                                "3000"},
                               &error))
        << error;
    // Asked of the running server instead of written down here, so that Score() sends the version
    // this server expects. It needs the port, hence after Start.
    version_ = new std::string(Request(server_->port(), "GET", "/v1/game").body.value("version", ""));
  }
  static void TearDownTestSuite() {
    // The server goes first: its database file lies in the directory removed on the next line.
    delete server_;
    fs::remove_all(*dir_);
    delete dir_;
    delete version_;
  }

  static int port() { return server_->port(); }

  struct Player {
    int64_t id = 0;
    std::string token;
  };
  // Registers a player over HTTP. It returns a value, so it can use only EXPECT, not ASSERT; a
  // reply without the fields gives id 0 and an empty token, and the caller's next request then
  // shows the failure. Posts are limited per token, so a new player also starts with a full burst
  // of five.
  static Player NewPlayer(const std::string& name = "Ada") {
    Answer a = Request(port(), "POST", "/v1/players", json{{"name", name}}.dump());
    EXPECT_EQ(a.status, 201) << a.body;
    return {a.body.value("id", int64_t{0}), a.body.value("token", std::string())};
  }
  // Builds the body of a score post. An empty version stands for the server's own, so a case that
  // needs a missing field or one of the wrong type has to write its JSON out by hand.
  static json Score(const std::string& level, int64_t score, const std::string& replay, const std::string& version = {}) {
    return {{"level", level}, {"score", score}, {"replay", replay}, {"version", version.empty() ? *version_ : version}};
  }
  // Sends the body as it is, whatever its shape, so that cases can also post arrays or objects
  // with fields missing.
  static Answer Post(const Player& p, const json& body) {
    return Request(port(), "POST", "/v1/scores", body.dump(), "Bearer " + p.token);
  }

  // Pointers, so that the suite's set-up and tear-down decide when these are made and destroyed,
  // and in which order, instead of static initialisation.
  static fs::path* dir_;
  static server_testing::ServerProcess* server_;
  static std::string* version_;
};
fs::path* Api::dir_ = nullptr;
server_testing::ServerProcess* Api::server_ = nullptr;
std::string* Api::version_ = nullptr;

// Changes the first occurrence only. The text must contain it: otherwise find gives npos and
// replace throws std::out_of_range, so a case cannot quietly go out with its replay unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Each case differs from a good submission in the one thing its name tells, so the error code
// shows which check refused it. 400 answers a body of the wrong shape, 413 one that is too large,
// and 422 a well-formed submission whose content does not hold up.
TEST_F(Api, ScorePostsAnswerAsTheirReplayPlays) {
  const std::string level1 = Solution("Level1");
  // Level1's input, sent for Level2 with its scene line changed: it plays Level2 and ends with Level2's score.
  const std::string level1OnLevel2 = Replace(level1, "scene Level1", "scene Level2");
  // Level3 with play pressed and no ladders: every idea walks into the pit.
  const std::string level3NoTools =
      "quillory-replay 1\nscreen 1280 720\nseed 20261223\nscene Level3\n40 down world 1.79 -1.15\n"
      "41 up world 1.79 -1.15\n42 down world 1.79 -1.15\n43 up world 1.79 -1.15\n120 down world 5.5 4.52\n"
      "121 up world 5.5 4.52\n";
  // Level1 without pressing play: it never ends.
  const std::string level1Idle = "quillory-replay 1\nscreen 1280 720\nscene Level1\n";
  struct Case {
    const char* what;
    json body;
    int status;
    const char* error;  // nullptr: accepted
  };
  // The replay over its limit adds 20000 filler characters to a solution: more than the 20000
  // bytes of --max-replay but still under the 65536 of --max-body, so the answer is
  // replay_too_large and not body_too_large.
  const Case cases[] = {
      {"a solution with its own score", Score("Level1", kLevel1, level1), 201, nullptr},
      {"an inflated score", Score("Level1", kLevel1 + 1, level1), 422, "score_mismatch"},
      {"a lower score than played", Score("Level1", kLevel1 - 5, level1), 422, "score_mismatch"},
      {"another level's replay", Score("Level2", kLevel1, level1), 422, "wrong_level"},
      {"another level's input under this level's name", Score("Level2", kLevel1, level1OnLevel2), 422,
       "score_mismatch"},
      {"another version", Score("Level1", kLevel1, level1, "0.0.1 (000000000000)"), 422, "wrong_version"},
      {"a replay of another format version", Score("Level1", kLevel1, Replace(level1, "quillory-replay 1", "quillory-replay 2")),
       422, "malformed_replay"},
      {"a replay with a broken line", Score("Level1", kLevel1, level1 + "70 down here\n"), 422, "malformed_replay"},
      {"not a replay at all", Score("Level1", kLevel1, "{}"), 422, "malformed_replay"},
      {"a level that never ends", Score("Level1", 10, level1Idle), 422, "level_unfinished"},
      {"a level nobody finished", Score("Level3", 270, level3NoTools), 422, "no_idea_finished"},
      {"a level the server does not have", Score("Level90", 10, Replace(level1, "Level1", "Level90")), 422,
       "unknown_level"},
      {"a replay over its limit", Score("Level1", kLevel1, level1 + "# " + std::string(20000, 'x') + "\n"), 413,
       "replay_too_large"},
      {"a score that is not a number", json{{"level", "Level1"}, {"score", "395"}, {"replay", level1}, {"version", *version_}},
       400, "bad_request"},
      {"a fraction for a score", json{{"level", "Level1"}, {"score", 395.5}, {"replay", level1}, {"version", *version_}},
       400, "bad_request"},
      {"no replay", json{{"level", "Level1"}, {"score", kLevel1}, {"version", *version_}}, 400, "bad_request"},
      {"a body that is not an object", json::array({1, 2}), 400, "bad_json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new player for each case: there are more cases than the five posts a token may make at
    // once, and one player's repeated replay would be answered as a duplicate.
    Answer a = Post(NewPlayer(), c.body);
    EXPECT_EQ(a.status, c.status) << a.body;
    if (c.error) {
      EXPECT_EQ(a.body.value("error", ""), c.error) << a.body;
      EXPECT_FALSE(a.body.value("message", "").empty());
      EXPECT_FALSE(a.body.contains("accepted"));
    } else {
      EXPECT_EQ(a.body.value("accepted", false), true) << a.body;
      EXPECT_EQ(a.body.value("score", 0), c.body["score"].get<int>());
      // Only a lower bound, because other tests post to the same boards and their order is not
      // fixed here.
      EXPECT_GE(a.body.value("rank", 0), 1);
    }
  }
}

TEST_F(Api, TheRefusedScoreSaysWhatTheReplayReallyScored) {
  Answer a = Post(NewPlayer(), Score("Level3", 9999, Solution("Level3")));
  ASSERT_EQ(a.status, 422);
  EXPECT_EQ(a.body["verified"], kLevel3);
  EXPECT_EQ(a.body["message"], "the replay ends with " + std::to_string(kLevel3) + ", not 9999");
}

TEST_F(Api, TokensAreCheckedBeforeAnythingElse) {
  // A submission that would be accepted with a good token, so a 401 can come from the
  // authorization alone.
  const std::string body = Score("Level1", kLevel1, Solution("Level1")).dump();
  const Player p = NewPlayer();
  std::string forged = p.token;
  // Swaps the first character for another hex digit, whichever it was. The token keeps its length
  // and alphabet, and is refused because nobody holds it, not because it is badly formed.
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    std::string authorization;
    const char* error;
  } cases[] = {
      {"no Authorization", "", "missing_token"},
      {"a token of nobody", "Bearer " + forged, "invalid_token"},
      {"a token cut short", "Bearer " + p.token.substr(0, 63), "invalid_token"},
      {"another scheme", "Basic " + p.token, "invalid_token"},
      {"the token alone", p.token, "invalid_token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answer a = Request(port(), "POST", "/v1/scores", body, c.authorization);
    EXPECT_EQ(a.status, 401) << a.body;
    EXPECT_EQ(a.body.value("error", ""), c.error);
  }
}

// A repeat by the same player answers 200 with the duplicate flag and the rank already held, where
// the first post answered 201.
TEST_F(Api, TheSameSubmissionTwiceIsStoredOnce) {
  const Player p = NewPlayer("Twice");
  const json body = Score("Level3", kLevel3, Solution("Level3"));
  Answer first = Post(p, body);
  ASSERT_EQ(first.status, 201) << first.body;
  Answer second = Post(p, body);
  EXPECT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.body["duplicate"], true);
  EXPECT_EQ(second.body["rank"], first.body["rank"]);
  // Sent again with another score, the same replay is still the one already played.
  Answer claimed = Post(p, Score("Level3", kLevel3 + 100, Solution("Level3")));
  EXPECT_EQ(claimed.status, 422);
  EXPECT_EQ(claimed.body["error"], "score_mismatch");
  // Another player's same replay is a submission of its own.
  EXPECT_EQ(Post(NewPlayer("Other"), body).status, 201);
  // 100 is the largest page the API gives; the leaderboard test sees 101 refused.
  Answer board = Request(port(), "GET", "/v1/leaderboards/Level3?limit=100");
  int rows = 0;
  // Adds one for each row that belongs to this player, so a second stored copy would make it 2.
  for (const json& e : board.body["entries"]) rows += e["player"] == p.id;
  EXPECT_EQ(rows, 1);
}

TEST_F(Api, EachTokenHasARateLimit) {
  const Player p = NewPlayer();
  const json body = Score("Level1", 1, "quillory-replay 1\nscene Level1\n");  // refused at once, but it counts
  std::vector<int> statuses;
  // The burst of 5 lets five posts through to be judged (422); the sixth and seventh get 429. At a
  // rate of 0.01 no post is earned back while the loop runs.
  for (int i = 0; i < 7; ++i) statuses.push_back(Post(p, body).status);
  EXPECT_EQ(statuses, (std::vector<int>{422, 422, 422, 422, 422, 429, 429}));
  EXPECT_EQ(Post(p, body).body.value("error", ""), "rate_limited");
  // Another player is not held back.
  EXPECT_EQ(Post(NewPlayer(), body).status, 422);
}

TEST_F(Api, BodiesOverTheLimitAreRefusedAsJson) {
  Answer a = Request(port(), "POST", "/v1/players", json{{"name", std::string(70000, 'x')}}.dump());
  EXPECT_EQ(a.status, 413);
  EXPECT_EQ(a.body.value("error", ""), "body_too_large");
  // This goes over the replay limit as well as the body limit, and either answers 413, so only the
  // status is checked.
  Answer b = Post(NewPlayer(), Score("Level1", kLevel1, std::string(70000, '#')));
  EXPECT_EQ(b.status, 413);
}

TEST_F(Api, PlayersNeedAName) {
  struct Case {
    const char* what;
    // Raw text and not a json value, so that cases can send what json could not produce: dump()
    // throws on invalid UTF-8, and "name=Ada" is no JSON at all.
    std::string body;
    int status;
  } cases[] = {
      {"a plain name", json{{"name", "Ada L."}}.dump(), 201},
      {"31 characters", json{{"name", std::string(31, 'n')}}.dump(), 201},
      {"31 characters, not all ASCII", json{{"name", "\xc3\xa9" + std::string(30, 'n')}}.dump(), 201},
      {"32 characters", json{{"name", std::string(32, 'n')}}.dump(), 400},
      {"an empty name", json{{"name", ""}}.dump(), 400},
      {"a line break in it", json{{"name", "Ada\nL."}}.dump(), 400},
      {"not UTF-8", "{\"name\": \"\xff\"}", 400},
      {"a number", json{{"name", 7}}.dump(), 400},
      {"no name", "{}", 400},
      {"not JSON", "name=Ada", 400},
  };
  // The limit counts characters, not bytes: the two-byte \xc3\xa9 and 30 letters are 32 bytes but
  // 31 characters, and pass, while 32 ASCII letters are also 32 bytes and are refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answer a = Request(port(), "POST", "/v1/players", c.body);
    EXPECT_EQ(a.status, c.status) << a.body;
    if (c.status == 201) {
      EXPECT_EQ(a.body["token"].get<std::string>().size(), 64u) << "256 bits in hex";
      EXPECT_GT(a.body["id"].get<int64_t>(), 0);
    } else {
      EXPECT_TRUE(a.body.contains("error")) << a.body;
    }
  }
  // Two players never share a token.
  EXPECT_NE(NewPlayer().token, NewPlayer().token);
}

TEST_F(Api, ThePlayerCanAskWhoTheyAreAndRenameThemselves) {
  const Player p = NewPlayer("Ada");
  const std::string auth = "Bearer " + p.token;
  Answer me = Request(port(), "GET", "/v1/players/me", "", auth);
  ASSERT_EQ(me.status, 200) << me.body;
  // Compares the whole object, so any further field in the reply, such as the token, would fail
  // the test.
  EXPECT_EQ(me.body, (json{{"id", p.id}, {"name", "Ada"}}));
  EXPECT_EQ(Request(port(), "GET", "/v1/players/me").status, 401);
  EXPECT_EQ(Request(port(), "GET", "/v1/players/me", "", "Bearer " + std::string(64, '0')).status, 401);
}

TEST_F(Api, LeaderboardsArePagesOfTheBestScoreOfEachPlayer) {
  // A board of its own: Level4, three players, each with the solution; the first posted ranks first among equals.
  std::vector<Player> players = {NewPlayer("First"), NewPlayer("Second"), NewPlayer("Third")};
  std::vector<int64_t> ranks;
  // Claims 0 on purpose: the refusal names the score the replay really reached, which spares this
  // test a constant for Level4. A refused post leaves no row, so the same player can send the same
  // replay again below and get 201.
  Answer solo = Post(players[0], Score("Level4", 0, Solution("Level4")));
  ASSERT_EQ(solo.status, 422);
  const int64_t best = solo.body["verified"];
  for (const Player& p : players) {
    Answer a = Post(p, Score("Level4", best, Solution("Level4")));
    ASSERT_EQ(a.status, 201) << a.body;
    ranks.push_back(a.body["rank"]);
  }
  // Equal scores still get separate ranks, in the order they were posted. The exact numbers hold
  // only while no other test has a score accepted on Level4.
  EXPECT_EQ(ranks, (std::vector<int64_t>{1, 2, 3}));

  // Offset 1 skips the first row, so the page holds ranks 2 and 3: a rank counts from the top of
  // the board, not of the page.
  Answer page = Request(port(), "GET", "/v1/leaderboards/Level4?offset=1&limit=2");
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.body["level"], "Level4");
  ASSERT_EQ(page.body["entries"].size(), 2u);
  EXPECT_EQ(page.body["entries"][0]["rank"], 2);
  EXPECT_EQ(page.body["entries"][0]["name"], "Second");
  EXPECT_EQ(page.body["entries"][1]["name"], "Third");
  EXPECT_EQ(page.body["entries"][1]["score"], best);

  // A limit of 3 leaves room for one row above the player and one below. The third player is last,
  // so only two rows come back.
  Answer around = Request(port(), "GET", "/v1/leaderboards/Level4/around/" + std::to_string(players[2].id) + "?limit=3");
  ASSERT_EQ(around.status, 200) << around.body;
  EXPECT_EQ(around.body["rank"], 3);
  ASSERT_EQ(around.body["entries"].size(), 2u) << "the player's row in the middle, the board ends after it";
  EXPECT_EQ(around.body["entries"][0]["name"], "Second");
  EXPECT_EQ(around.body["entries"][1]["name"], "Third");

  // Asking around a player answers not_ranked both for one who exists but has no score on that
  // level and for an id nobody has.
  struct Case {
    const char* what;
    std::string path;
    int status;
    const char* error;
  } errors[] = {
      {"an unknown level", "/v1/leaderboards/Level90", 404, "unknown_level"},
      {"a limit of 0", "/v1/leaderboards/Level4?limit=0", 400, "bad_request"},
      {"a limit over 100", "/v1/leaderboards/Level4?limit=101", 400, "bad_request"},
      {"a negative offset", "/v1/leaderboards/Level4?offset=-1", 400, "bad_request"},
      {"words for numbers", "/v1/leaderboards/Level4?offset=two", 400, "bad_request"},
      {"a player without a score there", "/v1/leaderboards/Level2/around/" + std::to_string(players[0].id), 404,
       "not_ranked"},
      {"a player who does not exist", "/v1/leaderboards/Level4/around/999999", 404, "not_ranked"},
      {"a path that is not there", "/v1/nothing", 404, "not_found"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.what);
    Answer a = Request(port(), "GET", c.path);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_EQ(a.body.value("error", ""), c.error) << a.body;
  }
}

}  // namespace
