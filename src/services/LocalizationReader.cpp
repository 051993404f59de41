#include "services/LocalizationReader.h"

#include <vector>

namespace quill {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Splits the text into records of raw values, one record at a time.
class RecordScanner {
 public:
  explicit RecordScanner(std::string_view text) : text_(text) {
    // A byte order mark is not white space, but it is not text of the first value either.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // The next record that is not an empty line; false at the end of the text or on an error (then error() is set).
  bool Next(std::vector<std::string>& values) {
    while (pos_ < text_.size()) {
      line_ = lineAtPos_;
      values.clear();
      bool lineHasText = false;
      if (!ScanRecord(values, lineHasText)) return false;
      if (lineHasText) return true;
    }
    return false;
  }
  int line() const { return line_; }
  const std::string& error() const { return error_; }

 private:
  bool ScanRecord(std::vector<std::string>& values, bool& lineHasText) {
    std::string value;
    bool quoted = false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '\n') ++lineAtPos_;
      if (quoted) {
        lineHasText = true;
        if (c == '\\' && pos_ < text_.size()) {
          const char escaped = text_[pos_++];
          if (escaped == '\n') ++lineAtPos_;
          value += escaped;
        } else if (c == '"') {
          quoted = false;
        } else if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') {
          // A table saved with Windows line ends keeps plain line breaks inside its quoted values.
        } else {
          value += c;
        }
        continue;
      }
      if (c == '"') {
        quoted = true;
        lineHasText = true;
      } else if (c == ';') {
        lineHasText = true;
        values.emplace_back(Trim(value));
        value.clear();
      } else if (c == '\n') {
        break;
      } else {
        if (!IsSpace(c)) lineHasText = true;
        value += c;
      }
    }
    if (quoted) {
      error_ = "line " + std::to_string(line_) + ": a quoted value is not closed before the end of the text";
      return false;
    }
    values.emplace_back(Trim(value));
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;       // where the record being read began
  int lineAtPos_ = 1;  // the line of the next character
  std::string error_;
};

}  // namespace

bool ReadLocalizationTable(std::string_view text, LocalizationTable& out, std::string& error) {
  out.clear();
  error.clear();
  RecordScanner scanner(text);
  std::vector<std::string> values;
  if (!scanner.Next(values)) {
    // No header at all is an empty table; a header that could not be read is an error.
    error = scanner.error();
    return error.empty();
  }
  const size_t width = values.size();
  LocalizationTable table;
  while (scanner.Next(values)) {
    if (values.size() < width) {
      error = "line " + std::to_string(scanner.line()) + " has " + std::to_string(values.size()) +
              (values.size() == 1 ? " value" : " values") + ", the header has " + std::to_string(width);
      return false;
    }
    if (values.size() < 2 || values[0].empty()) continue;
    table.insert_or_assign(std::move(values[0]), std::move(values[1]));
  }
  if (!scanner.error().empty()) {
    error = scanner.error();
    return false;
  }
  out = std::move(table);
  return true;
}

}  // namespace quill
