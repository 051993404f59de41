// The version text: what the build writes, every kind of label showing it, one read per run with its fallback, and
// the command line's --version.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/DataDir.h"
#include "runtime/Log.h"
#include "runtime/canvas/RichText.h"
#include "runtime/canvas/Text.h"
#include "services/VersionNumberText.h"
#include "support/TestSupport.h"
#include "ui/OutlinedText.h"

using namespace quill;

namespace {

namespace fs = std::filesystem;

// Reads the file straight from the build's resource folder, without an engine, so the other tests
// compare against what was really written there. A failed read fails the calling test but still
// returns the text as it stands.
std::string BuiltVersion() {
  std::string text;
  EXPECT_TRUE(qr::ReadFileText(BuildResourcesDir() / "VersionNumber", text));
  return text;
}

// Labels of every kind, each with a VersionNumberText; "Plain" has none to write.
const char* kLabels = R"({"format":1,"objects":[
  {"id":"text","name":"TextLabel","components":[{"type":"RectTransform"},{"type":"Text"},{"type":"VersionNumberText"}]},
  {"id":"rich","name":"RichLabel","components":[{"type":"RectTransform"},{"type":"RichText"},{"type":"VersionNumberText"}]},
  {"id":"outlined","name":"OutlinedLabel","components":[
     {"type":"OutlinedText","MainText":{"object":"main","component":"Text"}},{"type":"VersionNumberText"}],
   "children":[{"id":"main","components":[{"type":"RectTransform"},{"type":"Text"}]}]},
  {"id":"plain","name":"Plain","components":[{"type":"VersionNumberText"}]}
]})";

// The folders decide whether the version asset can be found: an empty list gives an engine without
// it. No frame is run here, so callers step one before they read the labels.
std::unique_ptr<qr::Engine> EngineWithResources(std::vector<fs::path> folders) {
  qr::EngineConfig config = qr::EngineConfig::Scratch(testing_support::DataDir());
  config.resourceFolders = std::move(folders);
  auto e = std::make_unique<qr::Engine>(config);
  e->LoadSceneNow(testing_support::CompileScene(*e, kLabels));
  return e;
}

TEST(VersionText, TheBuildWritesTheVersionAndItsCommit) {
  const std::string v = BuiltVersion();
  // The whole text has to match, so a trailing line break would fail too. A text such as "0.1.0
  // (0123456789ab)" passes, as does "unknown" in place of the twelve hex digits.
  EXPECT_TRUE(std::regex_match(v, std::regex(R"(\d+\.\d+\.\d+ \(([0-9a-f]{12}|unknown)\))"))) << v;
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(v.rfind("0.1.0 (", 0), 0u) << "the project's version: " << v;
}

TEST(VersionText, EveryKindOfLabelShowsItAndOnlyALabellessObjectComplains) {
  // The capture starts before the engine is made, so errors logged while the scene loads are
  // counted as well.
  qr::LogCapture log;
  auto e = EngineWithResources({BuildResourcesDir()});
  e->Frame();
  const std::string v = BuiltVersion();
  EXPECT_EQ(e->Find("TextLabel")->GetComponent<qr::Text>()->text, v);
  EXPECT_EQ(e->Find("RichLabel")->GetComponent<qr::RichText>()->text, v);
  EXPECT_EQ(e->Find("OutlinedLabel")->GetComponent<OutlinedText>()->text(), v);
  EXPECT_EQ(VersionNumberText::versionNumber(*e), v);
  EXPECT_EQ(log.CountLevel(qr::LogLevel::Error), 1) << "the label-less object, and nothing else";
  EXPECT_TRUE(log.Contains(qr::LogLevel::Error, "VersionNumberText: no valid text component is assigned to Plain"));
}

TEST(VersionText, WithoutTheAssetOneErrorPerRunAndTheFallback) {
  qr::LogCapture log;
  auto e = EngineWithResources({});
  e->Frame();
  EXPECT_EQ(e->Find("TextLabel")->GetComponent<qr::Text>()->text, "1.0.0");
  EXPECT_EQ(e->Find("RichLabel")->GetComponent<qr::RichText>()->text, "1.0.0");
  // Several labels ask for the text, so a count of 1 shows that a failed read is remembered too
  // and not tried again for each label.
  EXPECT_EQ(log.Count(qr::LogLevel::Error, "Version Number TextAsset not found!"), 1) << "read once for every label";
}

TEST(VersionText, TheTextIsShownAsWrittenLineBreakIncluded) {
  const fs::path dir = testing_support::TempDir("version-text");
  {
    // The inner block closes the stream, which puts the bytes on disk before the engine reads
    // them. Binary mode keeps the line break a single byte.
    std::ofstream(dir / "VersionNumber", std::ios::binary) << "2.0.0-rc1\n";
  }
  auto e = EngineWithResources({dir});
  e->Frame();
  EXPECT_EQ(e->Find("TextLabel")->GetComponent<qr::Text>()->text, "2.0.0-rc1\n");
  // The run keeps what it read: a new file is seen by the next run only.
  {
    std::ofstream(dir / "VersionNumber", std::ios::binary) << "3.0.0";
  }
  EXPECT_EQ(VersionNumberText::versionNumber(*e), "2.0.0-rc1\n");
  fs::remove_all(dir);
}

TEST(VersionText, TheCommandLinePrintsIt) {
  std::string out, err;
  EXPECT_EQ(testing_support::RunQuillory("--version", &out, &err), 0) << err;
  // The program ends its output with one line break, which the version text itself does not have.
  EXPECT_EQ(out, BuiltVersion() + "\n");
  EXPECT_EQ(err, "");
}

}  // namespace
