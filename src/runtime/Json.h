#pragma once

// The JSON library and the one way data text becomes a document. Included only where JSON is read or written.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/Registry.h"

namespace qr {

// Limits every data document is held to, whatever its kind: deeper nesting or longer files are refused before any
// reader walks them.
inline constexpr int kMaxJsonDepth = 128;

// Parses a data file's text. False with the reason on a syntax error ("malformed JSON at line 3, column 7: ..."),
// a key given twice in one object, nesting deeper than kMaxJsonDepth, or a number beyond double's range.
bool ParseJsonText(std::string_view text, Json& out, std::string& reason);
// The same through the JSON library's own parser alone (ParseJsonText reads the usual file in one quicker pass and
// leaves everything else to this); the two give the same document and the same reason for any text.
bool ParseJsonTextWithLibrary(std::string_view text, Json& out, std::string& reason);

// "the string \"x\"", "the integer 3", "an object": what a value is, for error lines.
std::string JsonTypeName(const Json& j);
// The line (1-based) of the value at a JSON path ("$.objects[2].name") in `text`; 0 when it cannot be found.
int LineOfPath(std::string_view text, std::string_view path);

// The shipped form of a data file: two-space indents, and every array or object that fits on one line (118
// characters) written on it, so short vectors and small objects stand on one line. Key order is kept.
std::string FormatData(const Json& doc);

}  // namespace qr
