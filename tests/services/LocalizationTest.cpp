// The text table: the reader's format rules as a table of cases, the table an engine reads (and what a missing or
// broken one leaves), and labels that show the text for the key written into them.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/canvas/Text.h"
#include "services/LocalizationDatabase.h"
#include "services/LocalizationReader.h"
#include "services/TextLocalization.h"
#include "support/TestSupport.h"

using namespace quill;
namespace fs = std::filesystem;

namespace {

using Texts = std::map<std::string, std::string>;

// Copies the table into a std::map, so it compares directly with a case's expected texts and a
// mismatch prints in key order, whatever order the table itself keeps.
Texts Sorted(const LocalizationTable& t) { return Texts(t.begin(), t.end()); }

// ---- the reader ------------------------------------------------------------------------------------------------

struct ReaderCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters and digits.
  const char* name;
  std::string text;
  Texts expected;
  std::string error;  // "" = reads without error
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class Reader : public testing::TestWithParam<ReaderCase> {};

// Runs once for each ReaderCase. An empty `error` in the case means the read must succeed, so one
// body checks good and broken tables alike.
TEST_P(Reader, ReadsTheTableAsTheFormatSays) {
  const ReaderCase& c = GetParam();
  // Both outputs start out dirty, so a read that merely adds to the table or leaves the old
  // message in place fails. EmptyText, for one, expects no entries and no error.
  LocalizationTable table{{"stale", "from an earlier read"}};
  std::string error = "stale";
  const bool ok = ReadLocalizationTable(c.text, table, error);
  EXPECT_EQ(ok, c.error.empty());
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(Sorted(table), c.expected) << "a failed read leaves the table empty";
}

INSTANTIATE_TEST_SUITE_P(
    FormatRules, Reader,
    testing::Values(
        ReaderCase{"EmptyText", "", {}, ""},
        ReaderCase{"HeaderOnly", "Key;Text\n", {}, ""},
        ReaderCase{"HeaderNamesAreNotUsed", "anything;at all\nA;P\n", {{"A", "P"}}, ""},
        ReaderCase{"LastRecordWithoutLineBreak", "Key;Text\nA;P", {{"A", "P"}}, ""},
        ReaderCase{"AKeyGivenAgainReplacesTheText", "Key;Text\nA;P\nA;S\n", {{"A", "S"}}, ""},
        ReaderCase{"KeysAreCaseSensitive", "Key;Text\na;lower\nA;upper\n", {{"A", "upper"}, {"a", "lower"}}, ""},
        // Spaces round the key, round the quotes and inside them all go.
        ReaderCase{"EveryValueIsTrimmedAlsoInsideQuotes", "Key;Text\n  A  ;  \"  two words  \"  \n",
                   {{"A", "two words"}}, ""},
        ReaderCase{"TabsAndCarriageReturnsAreWhiteSpace", "Key;Text\r\n\tA\t;\tP \r\n", {{"A", "P"}}, ""},
        ReaderCase{"SemicolonInsideQuotesBelongsToTheValue", "Key;Text\nA;\"one; two\"\n", {{"A", "one; two"}}, ""},
        ReaderCase{"BackslashTakesTheNextCharacterInsideQuotes",
                   "Key;Text\nA;\"say \\\"hi\\\" \\\\ \\n\\;\"\n", {{"A", "say \"hi\" \\ n;"}}, ""},
        ReaderCase{"BackslashOutsideQuotesIsPlain", "Key;Text\nA;C:\\games\\\n", {{"A", "C:\\games\\"}}, ""},
        ReaderCase{"QuotedValueSpansLines", "Key;Text\nA;\"first\nsecond\"\nB;P\n", {{"A", "first\nsecond"}, {"B", "P"}},
                   ""},
        ReaderCase{"WindowsLineEndsInsideQuotesBecomePlainBreaks", "Key;Text\r\nA;\"first\r\nsecond\"\r\n",
                   {{"A", "first\nsecond"}}, ""},
        ReaderCase{"EmptyLinesAreSkipped", "\n  \nKey;Text\n\nA;P\n \t \nB;Q\n\n", {{"A", "P"}, {"B", "Q"}}, ""},
        ReaderCase{"NoCommentCharacter", "Key;Text\n#A;P\n//B;Q\n", {{"#A", "P"}, {"//B", "Q"}}, ""},
        ReaderCase{"EmptyKeyIsSkipped", "Key;Text\n;P\n  ;Q\nA;R\n", {{"A", "R"}}, ""},
        ReaderCase{"EmptyTextIsKept", "Key;Text\nA;\nB;\"  \"\n", {{"A", ""}, {"B", ""}}, ""},
        ReaderCase{"FurtherValuesAreIgnored", "Key;Text;Note\nA;P;for the menu\nB;Q;;\n", {{"A", "P"}, {"B", "Q"}}, ""},
        ReaderCase{"OneColumnTableHasNoTexts", "Key\nA\nB\n", {}, ""},
        ReaderCase{"ByteOrderMarkIsNotText", "\xEF\xBB\xBFKey;Text\nA;P\n", {{"A", "P"}}, ""},
        ReaderCase{"QuotesInsideAnUnquotedValueOnlyProtect", "Key;Text\nA;the \"x;y\" pair\n", {{"A", "the x;y pair"}},
                   ""},
        // Errors: the table stays empty and the message says where.
        ReaderCase{"FewerValuesThanTheHeader", "Key;Text\nA;P\nB\nC;R\n", {}, "line 3 has 1 value, the header has 2"},
        ReaderCase{"FewerValuesCountsWithTheNote", "Key;Text;Note\nA;P\n", {}, "line 2 has 2 values, the header has 3"},
        ReaderCase{"LineNumbersCountBreaksInsideQuotes", "Key;Text\nA;\"1\n2\n3\"\n\nB\n", {},
                   "line 6 has 1 value, the header has 2"},
        ReaderCase{"UnclosedQuote", "Key;Text\nA;P\nB;\"never closed\nC;R\n", {},
                   "line 3: a quoted value is not closed before the end of the text"},
        ReaderCase{"UnclosedQuoteInTheHeader", "\"Key;Text\n", {},
                   "line 1: a quoted value is not closed before the end of the text"},
        ReaderCase{"BackslashAtTheVeryEndInsideQuotes", "Key;Text\nA;\"x\\", {},
                   "line 2: a quoted value is not closed before the end of the text"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// A plain TEST, so it runs once, apart from the parameterized cases. Either outcome of a read is
// accepted; a failed one must come with an empty table and a message.
TEST(Reader, AnyBytesAreSafe) {
  // Every byte value, quotes and backslashes at the end, NUL inside: never a crash, always a definite answer.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // `all` contains a single quote character, so it leaves a quoted value open, and the second text
  // closes it with its last byte. The third ends on a backslash inside quotes. The last needs its
  // explicit length of 5, since a string built from the bare pointer would stop at the first NUL.
  for (const std::string& text : {all, all + "\"", std::string("K;T\nA;\"\\"), std::string("\0;\0\n\0", 5)}) {
    LocalizationTable t;
    std::string error;
    if (!ReadLocalizationTable(text, t, error)) {
      EXPECT_TRUE(t.empty());
      EXPECT_FALSE(error.empty());
    }
  }
}

// ---- the engine's table ------------------------------------------------------------------------------------------

// A data folder of its own: the shipped project settings, and the given table (none: no table at all).
class TableFolder {
 public:
  explicit TableFolder(const char* table) : dir_(testing_support::TempDir("loca")) {
    fs::copy_file(testing_support::DataDir() / "project.json", dir_ / "project.json");
    if (!table) return;
    fs::create_directories(dir_ / "resources/Loca");
    // Binary mode keeps the line ends exactly as the test wrote them. The temporary stream closes
    // at the end of this statement, so the file is complete before an engine can read it.
    std::ofstream(dir_ / "resources/Loca/Quillory_texts.csv", std::ios::binary) << table;
  }
  ~TableFolder() { fs::remove_all(dir_); }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// Get has three outcomes: the text of an exactly matching key, else the fallback if one is given,
// else the key itself. Find tells a missing key apart by returning nullptr. None of these lookups
// may write to the log.
TEST(LocalizationDatabase, LooksUpExactKeysWithTheKeyOrTheFallbackWhenThereIsNoText) {
  TableFolder folder("Key;Text\nmenu.play;Play\nempty;\n");
  auto engine = testing_support::MakeEngine(folder.path());
  qr::LogCapture log;
  EXPECT_EQ(LocalizationDatabase::Get(*engine, "menu.play"), "Play");
  EXPECT_EQ(LocalizationDatabase::Get(*engine, "menu.play", "fallback"), "Play");
  EXPECT_EQ(LocalizationDatabase::Get(*engine, "Menu.Play"), "Menu.Play") << "lookup is case-sensitive";
  EXPECT_EQ(LocalizationDatabase::Get(*engine, "menu.quit"), "menu.quit");
  EXPECT_EQ(LocalizationDatabase::Get(*engine, "menu.quit", "Quit"), "Quit");
  EXPECT_EQ(LocalizationDatabase::Get(*engine, "empty", "fallback"), "") << "an empty text is a text";
  EXPECT_EQ(LocalizationDatabase::Find(*engine, "menu.quit"), nullptr);
  EXPECT_EQ(log.Lines().size(), 0u);
}

// Both tables use the same key with different texts, so a table shared between engines would show
// up as one greeting for both.
TEST(LocalizationDatabase, EachEngineReadsItsOwnTableOnce) {
  TableFolder a("Key;Text\ngreeting;Hello\n"), b("Key;Text\ngreeting;Moin\n");
  auto first = testing_support::MakeEngine(a.path());
  auto second = testing_support::MakeEngine(b.path());
  LocalizationDatabase::Init(*first);
  // The file changes after the read: the table does not (it is read once per engine).
  std::ofstream(a.path() / "resources/Loca/Quillory_texts.csv", std::ios::binary) << "Key;Text\ngreeting;Changed\n";
  // A second Init must neither read the changed file nor drop the first table.
  LocalizationDatabase::Init(*first);
  EXPECT_EQ(LocalizationDatabase::Get(*first, "greeting"), "Hello");
  // Init was not called for this engine: the lookup alone has to bring in its table.
  EXPECT_EQ(LocalizationDatabase::Get(*second, "greeting"), "Moin");
}

// Several lookups are made on each bad table but only one log line is allowed, so a failed read
// must count as done and not be tried again at the next lookup.
TEST(LocalizationDatabase, ABrokenOrMissingTableLogsItsErrorOnceAndLeavesAnEmptyTable) {
  struct Case {
    const char* name;
    const char* table;  // none: no text asset
    std::string error;
  };
  const Case cases[] = {
      {"missing", nullptr, "Localization TextAsset not found!"},
      {"fewer values", "Key;Text\nmenu.play;Play\nmenu.quit\n",
       "Localization table Loca/Quillory_texts: line 3 has 1 value, the header has 2"},
      {"open quote", "Key;Text\nmenu.play;\"Play\n",
       "Localization table Loca/Quillory_texts: line 2: a quoted value is not closed before the end of the text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFolder folder(c.table);
    auto engine = testing_support::MakeEngine(folder.path());
    // Starts after the engine is made and before the first lookup, so the single error counted
    // below comes from the lookups.
    qr::LogCapture log;
    // In the "fewer values" case this key stands on a sound line before the broken one, yet the
    // key comes back and not "Play": a broken table is dropped whole.
    EXPECT_EQ(LocalizationDatabase::Get(*engine, "menu.play"), "menu.play");
    EXPECT_EQ(LocalizationDatabase::Get(*engine, "menu.play", "Fallback"), "Fallback");
    EXPECT_TRUE(LocalizationDatabase::database(*engine).empty());
    // An ASSERT, because the lines below index the first entry and must not run on an empty log.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, qr::LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, c.error);
  }
}

// ---- labels ------------------------------------------------------------------------------------------------------

class Labels : public testing::Test {
 protected:
  // A text that is itself a key ("twice" -> "menu.play") shows as written, not translated again.
  TableFolder folder{"Key;Text\nmenu.play;Play\nmenu.quit;Quit\nempty;\ntwice;menu.play\n"};
  // Declared after `folder` because its initializer uses the folder's path. Members are destroyed
  // in reverse, so the engine is gone before its files are removed.
  std::unique_ptr<qr::Engine> engine = testing_support::MakeEngine(folder.path());

  // Wraps the given objects in a scene, loads it at once without running a frame, and returns the
  // Text on the object "label". The result is nullptr if the scene does not compile or load, or if
  // no such object or Text is found.
  qr::Text* Load(const std::string& objects) {
    auto def = testing_support::CompileScene(*engine, R"({"format":1,"objects":[)" + objects + "]}");
    if (!def || !engine->LoadSceneNow(def)) return nullptr;
    return engine->Find("label") ? engine->Find("label")->GetComponent<qr::Text>() : nullptr;
  }
  // Pastes `text` into the JSON unescaped, so it must hold no quotes or backslashes.
  static std::string Label(const std::string& text, bool active = true) {
    return R"({"id":"label","active":)" + std::string(active ? "true" : "false") +
           R"(,"components":[{"type":"Text","text":")" + text + R"("},{"type":"TextLocalization"}]})";
  }
};

TEST_F(Labels, ALabelShowsItsTextAsSoonAsItIsCreated) {
  qr::Text* label = Load(Label("menu.play"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Play") << "before any frame, so the first picture already shows it";
}

// The steps share one label, so each row starts from what the row before it left. What counts is
// whether the written text differs from the shown one: "menu.play" written over "Quit" becomes
// "Play", but written over the "menu.play" that "twice" produced, it stays as it is.
TEST_F(Labels, CodeWritesKeysAndTheNextCheckTranslates) {
  qr::Text* label = Load(Label(""));
  ASSERT_NE(label, nullptr);
  struct Step {
    const char* written;  // nullptr: nothing written this frame
    const char* shown;
  };
  const Step steps[] = {
      {nullptr, ""},                   // an empty label is left alone
      {"menu.quit", "Quit"},           // a key with a text
      {nullptr, "Quit"},               // nothing changes while nothing is written
      {"menu.quit", "Quit"},           // the same key again: still its text, never the bare key
      {"Quit", "Quit"},                // the text it shows
      {"menu.play", "Play"},           // another key translates again
      {"no.such.key", "no.such.key"},  // a key without a text stays as written
      {"empty", "empty"},              // a key whose text is empty keeps the key
      {"twice", "menu.play"},          // translated once, never twice
      {nullptr, "menu.play"},
      {"menu.play", "menu.play"},      // writing what it shows is no change
      {"twice", "menu.play"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.written ? s.written : "(nothing)");
    // A null row must leave the label's text from the previous frame untouched, and a null pointer
    // cannot be assigned to a string.
    if (s.written) label->text = s.written;
    engine->Frame();
    EXPECT_EQ(label->text, s.shown);
  }
}

TEST_F(Labels, ALabelSwitchedOnIsCheckedAtOnce) {
  Load(Label("menu.play", false));
  // The flag `true` brings inactive objects into the search, which this label needs as it starts
  // switched off.
  auto texts = engine->FindObjectsOfType<qr::Text>(true);
  ASSERT_EQ(texts.size(), 1u);
  qr::Text* label = texts[0];
  EXPECT_EQ(label->text, "menu.play") << "inactive: no check yet";
  // No frame runs between this call and the check after it, so switching the object on must itself
  // cause the translation.
  label->gameObject()->SetActive(true);
  EXPECT_EQ(label->text, "Play");
}

TEST_F(Labels, WithoutALabelTheComponentDoesNothing) {
  // The object carries the localization component but no Text, so nullptr is the expected result
  // here.
  ASSERT_EQ(Load(R"({"id":"label","components":[{"type":"TextLocalization"}]})"), nullptr);
  // Captures only the frame that follows: a component with no label must pass through it without
  // logging anything.
  qr::LogCapture log;
  engine->Frame();
  EXPECT_EQ(log.Lines().size(), 0u);
}

}  // namespace
