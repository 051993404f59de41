// The engine under input that would make it spin, grow without bound or read where it should not: time scales and
// steps, big scenes, long replays, data files that are not plain files inside the data folder, fonts.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/Assets.h"
#include "runtime/Engine.h"
#include "runtime/Input.h"
#include "runtime/Replay.h"
#include "runtime/TestComponents.h"
#include "runtime/render/RenderBackend.h"
#include "support/TestSupport.h"

using namespace qr;
using testing::HasSubstr;

namespace {
namespace fs = std::filesystem;

class StepCounter : public Component {
 public:
  long long fixed = 0;
  void FixedUpdate() override { ++fixed; }
};

// A time scale or a fixed step that would ask for endless fixed steps in one frame: the frame still ends, having
// run at most 1000 of them, and game time stays a number.
TEST(EngineLimits, AFrameRunsABoundedNumberOfFixedSteps) {
  struct Case {
    const char* name;
    float timeScale;
    float fixedStep;
    long long stepsPerFrame;  // what each of the frames runs
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"normal", 1, 0.02f, 1},
      {"fast-forward of 1e30", 1e30f, 0.02f, 1000},
      {"an infinite time scale", inf, 0.02f, 1000},
      {"a time scale that is not a number", std::numeric_limits<float>::quiet_NaN(), 0.02f, 0},
      {"a fixed step of 1e-30 s", 1, 1e-30f, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = testing_support::MakeEngine({}, false);
    auto* counter = engine->CreateObject("counter")->AddComponent<StepCounter>();
    engine->time().SetFixedDeltaTime(c.fixedStep);
    engine->time().SetTimeScale(c.timeScale);
    for (int i = 0; i < 3; ++i) engine->Frame(0.02);
    EXPECT_EQ(counter->fixed, 3 * c.stepsPerFrame);
    EXPECT_TRUE(std::isfinite(engine->time().GameTime()));
    EXPECT_TRUE(std::isfinite(engine->time().DeltaTime()));
  }
}

TEST(EngineLimits, AFrameOfRealTimeThatIsNotANumberCountsAsNone) {
  auto engine = testing_support::MakeEngine({}, false);
  engine->Frame(std::numeric_limits<double>::quiet_NaN());
  engine->Frame(-1);
  EXPECT_EQ(engine->time().FixedStepCount(), 0);
  EXPECT_EQ(engine->time().RealTime(), 0);
}

// Destroying objects one batch at a time in a big scene keeps every count and lookup right (the engine finds
// component slots by search and compacts once per batch).
TEST(EngineLimits, BigScenesDestroyCleanly) {
  rt_test::RegisterTestTypes();
  auto engine = testing_support::MakeEngine({}, false);
  constexpr int kObjects = 20000;
  std::vector<GameObject*> objects;
  for (int i = 0; i < kObjects; ++i) {
    GameObject* go = engine->CreateObject("o" + std::to_string(i));
    go->AddComponent<StepCounter>();
    if (i % 3 == 0) go->AddComponent<rt_test::Probe>();
    objects.push_back(go);
  }
  engine->Frame();
  ASSERT_EQ(engine->ObjectCount(), static_cast<size_t>(kObjects));
  // Every other object, then a third of the probes on their own.
  for (int i = 0; i < kObjects; i += 2) engine->Destroy(objects[i]);
  engine->Frame();
  EXPECT_EQ(engine->ObjectCount(), static_cast<size_t>(kObjects / 2));
  EXPECT_EQ(engine->FindObjectsOfType<StepCounter>().size(), static_cast<size_t>(kObjects / 2));
  for (int i = 1; i < kObjects; i += 2)
    if (auto* p = objects[i]->GetComponent<rt_test::Probe>()) engine->Destroy(p);
  engine->Frame();
  EXPECT_TRUE(engine->FindObjectsOfType<rt_test::Probe>().empty());
  EXPECT_EQ(engine->FindObjectsOfType<StepCounter>().size(), static_cast<size_t>(kObjects / 2));
  // The survivors still run.
  long long before = objects[1]->GetComponent<StepCounter>()->fixed;
  engine->Frame();
  EXPECT_EQ(objects[1]->GetComponent<StepCounter>()->fixed, before + 1);
  EXPECT_NE(engine->Find("o1"), nullptr);
  EXPECT_EQ(engine->Find("o0"), nullptr);
}

TEST(InputQueueLimits, TakesInFrameOrderWhateverThePushOrder) {
  InputQueue q;
  auto push = [&](long long frame, const char* key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.frame = frame;
    e.key = key;
    q.Push(e);
  };
  constexpr int kMany = 100000;
  for (int i = 0; i < kMany; ++i) push(i / 10, "a");
  push(3, "late");  // after later frames: still delivered with frame 3, after the ones pushed before it
  size_t taken = 0;
  for (long long frame = 0; frame <= 3; ++frame) {
    std::vector<InputEvent> events = q.Take(frame);
    taken += events.size();
    if (frame == 3) {
      ASSERT_EQ(events.size(), 11u);
      EXPECT_EQ(events.back().key, "late");
    }
  }
  push(2, "past");  // stamped with a frame already gone: the next take delivers it first
  std::vector<InputEvent> next = q.Take(4);
  ASSERT_EQ(next.size(), 11u);
  EXPECT_EQ(next.front().key, "past");
  taken += next.size() - 1;
  for (long long frame = 5; !q.empty(); ++frame) taken += q.Take(frame).size();
  EXPECT_EQ(taken, static_cast<size_t>(kMany) + 1);
  EXPECT_EQ(q.LastFrame(), -1);
}

TEST(ReplayLimits, ReadsWhatItWritesAndRefusesWhatARunCannotUse) {
  struct Case {
    std::string text;
    std::string error;  // "" = reads
  };
  const std::string h = "quillory-replay 1\n";
  const Case cases[] = {
      {h + "screen 16384 1\nseed 5\nscene A\n3 down 1.5 2 17\n4 keydown Left_Shift\ndt 4 0.016667\nend 9\n", ""},
      {h + "screen 16385 10\n", ":2: expected \"screen WIDTH HEIGHT\", each from 1 to 16384 pixels"},
      {h + "screen 0 10\n", ":2: expected \"screen WIDTH HEIGHT\""},
      {h + "dt 3 60.5\n", ":2: expected \"dt FRAME SECONDS\""},
      {h + "dt 3 0\n", ":2: expected \"dt FRAME SECONDS\""},
      {h + "3 down 1e39 5\n", ":2: expected \"down X Y\""},
      {h + "3 down 1 5 -2\n", ":2: expected a button number"},
      {h + "3 keydown Escape now\n", ":2: unexpected \"now\" at the end of the line"},
      {h + "end 9 10\n", ":2: unexpected \"10\""},
      {h + "99999999999999999999 up 1 1\n", ":2: expected \"FRAME EVENT ...\", got \"99999999999999999999\""},
      {h + "3 " + std::string(100000, 'w') + " 1 1\n", ":2: unknown event \"wwww"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    Replay r;
    std::vector<std::string> errors;
    const bool ok = Replay::Parse(c.text, "r.replay", r, errors);
    if (c.error.empty()) {
      ASSERT_TRUE(ok) << (errors.empty() ? "" : errors[0]);
      Replay again;
      ASSERT_TRUE(Replay::Parse(r.Serialize(), "r.replay", again, errors));
      EXPECT_EQ(again.Serialize(), r.Serialize());
      continue;
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr(c.error));
    EXPECT_LT(errors[0].size(), 200u);
  }
}

// Files whose contents must all reach the disk, or the caller hears why.
TEST(FileWrites, AreCheckedThroughTheClose) {
  fs::path dir = testing_support::TempDir("writes");
  struct Case {
    fs::path file;
    std::string reason;  // "" = written
  };
  const Case cases[] = {
      {dir / "ok.txt", ""},
      {"/dev/full", "No space left on device"},
      {dir, "Is a directory"},
      {dir / "missing" / "x.txt", "No such file or directory"},
      {dir / std::string(300, 'n'), "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string().substr(0, 80));
    std::string reason;
    EXPECT_EQ(WriteFileText(c.file, std::string(100000, 'x'), reason), c.reason.empty());
    EXPECT_EQ(reason, c.reason);
  }
  std::string text;
  EXPECT_TRUE(ReadFileText(dir / "ok.txt", text));
  EXPECT_EQ(text.size(), 100000u);
  fs::remove_all(dir);
}

// What the asset database makes of files in the data folder that are not plain files inside it.
TEST(DataFiles, OnlyPlainFilesInsideTheDataFolderAreRead) {
  fs::path root = testing_support::TempDir("data-files");
  fs::path data = root / "data";
  fs::create_directories(data / "sprites");
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";
  std::ofstream(data / "sprites" / "plain.svg") << svg;
  std::ofstream(root / "outside.svg") << svg;
  fs::create_symlink(root / "outside.svg", data / "sprites" / "out.svg");
  fs::create_symlink(data / "sprites" / "plain.svg", data / "sprites" / "in.svg");
  fs::create_symlink(root / "gone.svg", data / "sprites" / "dangling.svg");
  fs::create_directories(data / "sprites" / "folder.svg");
  AssetDb db(data, nullptr, nullptr);
  struct Case {
    std::string rel;
    std::string problem;  // "" = readable
  };
  const Case cases[] = {
      {"sprites/plain.svg", ""},
      {"sprites/in.svg", ""},
      {"sprites/out.svg", "a link that leads out of the data folder"},
      {"sprites/folder.svg", "a folder, not a file"},
      {"sprites/dangling.svg", "No such file or directory"},
      {"sprites/" + std::string(300, 'l') + ".svg", "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel.substr(0, 60));
    EXPECT_EQ(db.DataFileProblem(data / c.rel), c.problem);
  }
  std::string nul = "sprites/plain.svg";
  nul += '\0';
  nul += "x";
  fs::path out;
  EXPECT_FALSE(db.ResolveDataPath(nul, out));
  EXPECT_FALSE(db.SceneExists(std::string("Level1\0.json", 12)));
  EXPECT_THAT(db.StrayEntries("sprites", ".svg"),
              testing::ElementsAre(HasSubstr("sprites/dangling.svg: a link that points nowhere"),
                                   HasSubstr("sprites/folder.svg: a folder, not a file"),
                                   HasSubstr("sprites/out.svg: a link that leads out of the data folder")));
  // Listed by their own names, never as where a link leads.
  for (const std::string& rel : db.FilesOf("sprites", ".svg")) EXPECT_EQ(rel.find(".."), std::string::npos) << rel;
  std::string text, reason;
  EXPECT_FALSE(ReadFileText(data / "sprites" / "folder.svg", text, reason));
  EXPECT_EQ(reason, "a folder, not a file");
  fs::remove_all(root);
}

// Files are read with one open: whatever sits at the path, the read neither waits nor misreads, and says why not.
TEST(ReadFileText, ReadsWholeFilesAndRefusesWhatIsNoFileWithoutWaiting) {
  fs::path root = testing_support::TempDir("read-file-text");
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  std::ofstream(root / "big.txt", std::ios::binary) << big;
  std::ofstream(root / "empty.txt");
  ASSERT_EQ(mkfifo((root / "pipe.json").c_str(), 0644), 0);
  fs::create_directories(root / "folder.json");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = (root / "sock.json").string();
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  std::string text = "left over", reason;
  ASSERT_TRUE(ReadFileText(root / "big.txt", text, reason)) << reason;
  EXPECT_EQ(text, big);
  ASSERT_TRUE(ReadFileText(root / "empty.txt", text, reason)) << reason;
  EXPECT_EQ(text, "");
  text = "kept";
  // A pipe nobody writes to would block a plain open for ever.
  EXPECT_FALSE(ReadFileText(root / "pipe.json", text, reason));
  EXPECT_EQ(reason, "not a plain file");
  EXPECT_FALSE(ReadFileText(root / "sock.json", text, reason));
  EXPECT_EQ(reason, "not a plain file");
  EXPECT_FALSE(ReadFileText(root / "folder.json", text, reason));
  EXPECT_EQ(reason, "a folder, not a file");
  EXPECT_FALSE(ReadFileText(root / "missing.json", text, reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_FALSE(ReadFileText(root / "big.txt" / "below", text, reason));
  EXPECT_EQ(reason, "Not a directory");
  EXPECT_EQ(text, "kept");
  close(sock);
  fs::remove_all(root);
}

TEST(TextFonts, ComeFromTheDataFolderOrTheSystemNeverTheCurrentFolder) {
  fs::path root = testing_support::TempDir("fonts");
  // A font file in the current folder is not one the game may pick up.
  fs::path before = fs::current_path();
  fs::current_path(root);
  std::ofstream(root / "DejaVuSans.ttf") << "not a font";
  EXPECT_EQ(FindFontFile(root / "data", false, {}), fs::path());
  fs::current_path(before);

  std::vector<std::string> errors;
  CheckTextFonts(root / "data", {}, errors);
  ASSERT_EQ(errors.size(), 2u);  // regular and bold
  EXPECT_THAT(errors[0], HasSubstr("text: no font DejaVuSans.ttf in fonts/ of the data folder"));
  EXPECT_THAT(errors[0], HasSubstr("no text would show"));

  // The data folder's own font comes first.
  fs::create_directories(root / "data" / "fonts");
  std::ofstream(root / "data" / "fonts" / "DejaVuSans-Bold.ttf") << "not a font either";
  EXPECT_EQ(FindFontFile(root / "data", true, SystemFontFolders()), root / "data" / "fonts" / "DejaVuSans-Bold.ttf");
  fs::remove_all(root);
}

}  // namespace
