#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quill {

// Lets the table be asked with a string_view key without building a string per lookup.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Key -> text. Keys match exactly (ordinal, case-sensitive).
using LocalizationTable = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// Reads the text table the game ships (data/resources/Loca/Quillory_texts.csv; docs/localization.md):
//
//  - values are separated by ';' and records by line breaks; a value may be written in double quotes, inside which
//    a backslash takes the next character as it is (\" a quote, \\ a backslash, \; a semicolon) and line breaks
//    belong to the value; outside quotes a backslash is an ordinary character and a ';' always ends the value;
//  - every value is trimmed of white space at both ends, also white space that stood inside its quotes;
//  - empty lines (nothing but white space) are skipped; there is no comment character;
//  - the first line is the header: its names are not used, its number of values is the width of every record;
//  - each further line is a record: key, text, and any further values, which are ignored. A record with an empty
//    key (or, in a table whose header has one column, with no text) is skipped; a key given again replaces the
//    earlier text.
//
// Errors: a record with fewer values than the header, or a quoted value still open at the end of the text. Reading
// stops at the first one: `out` is left empty and `error` says where ("line 7 has 1 value, the header has 2").
// Never throws; any bytes are safe to read.
bool ReadLocalizationTable(std::string_view text, LocalizationTable& out, std::string& error);

}  // namespace quill
