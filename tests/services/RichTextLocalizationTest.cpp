// A rich-text label localized from the table: the table's text, markup and all, becomes the label's source, and its
// links are there to be hit.
#include <gtest/gtest.h>

#include <fstream>

#include "runtime/canvas/RichText.h"
#include "services/RichTextLocalization.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(RichTextLocalization, TheTablesMarkupBecomesTheLabelsSource) {
  const fs::path data = testing_support::TempDir("rich-loca");
  fs::copy_file(testing_support::DataDir() / "project.json", data / "project.json");
  fs::create_directories(data / "resources" / "Loca");
  {
    std::ofstream t(data / "resources" / "Loca" / "Quillory_texts.csv");
    t << "Key;Text\n"
      << "imprint.body;\"Made by <b>us</b>; see <link=https://example.org/imprint>example.org</link>\"\n";
  }
  auto e = testing_support::MakeEngine(data);
  ASSERT_TRUE(e->LoadSceneNow(testing_support::CompileScene(*e, R"({"format":1,"objects":[
    {"id":"canvas","components":[{"type":"Canvas"},{"type":"RectTransform"}],"children":[
      {"id":"label","name":"Imprint","components":[{"type":"RectTransform","sizeDelta":[800,100]},
        {"type":"RichText","text":"imprint.body"},{"type":"RichTextLocalization"}]}]}]})")));
  auto* label = e->Find("Imprint")->GetComponent<qr::RichText>();
  EXPECT_EQ(label->GetText(), "Made by <b>us</b>; see <link=https://example.org/imprint>example.org</link>")
      << "translated at creation";
  EXPECT_EQ(label->GetParsedText(), "Made by us; see example.org");
  ASSERT_EQ(label->links().size(), 1u);
  EXPECT_EQ(label->links()[0].id, "https://example.org/imprint");
  // A key without a text stays as written.
  label->SetText("imprint.missing");
  e->Frame();
  EXPECT_EQ(label->GetText(), "imprint.missing");
  fs::remove_all(data);
}

}  // namespace
