// Feeds arbitrary bytes to the localization table reader. Whatever the bytes, reading must either give a table or
// an error and an empty table: no crash, no sanitizer finding, no endless loop. A table that reads is read again
// as the game would meet it (through its own re-serialisation) and must give the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/LocalizationReader.h"

namespace {

// Writes a table back in the format, every value quoted, so that reading it again must give the same table.
std::string Write(const quill::LocalizationTable& table) {
  std::string out = "Key;Text\n";
  auto quote = [&out](const std::string& v) {
    out += '"';
    for (char c : v) {
      if (c == '"' || c == '\\' || c == '\r') out += '\\';  // a bare \r before a line break would be dropped
      out += c;
    }
    out += '"';
  };
  for (const auto& [key, text] : table) {
    quote(key);
    out += ';';
    quote(text);
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  quill::LocalizationTable table;
  std::string error;
  const bool ok = quill::ReadLocalizationTable(text, table, error);
  if (!ok) {
    if (!table.empty() || error.empty()) std::abort();  // a failed read is an empty table and a reason
    return 0;
  }
  if (!error.empty()) std::abort();
  for (const auto& [key, value] : table)
    if (key.empty()) std::abort();  // records without a key are skipped
  quill::LocalizationTable again;
  if (!quill::ReadLocalizationTable(Write(table), again, error) || again != table) std::abort();
  return 0;
}
