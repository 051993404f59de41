// Data text is read by a quick pass that leaves whatever it does not handle to the JSON library's parser. Whatever
// the text, the result must be the library's: the same document (down to integer kinds and the bits of every
// double) or the same refusal with the same reason.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/Assets.h"
#include "runtime/Json.h"
#include "support/TestSupport.h"

using qr::Json;

namespace {

// Equal as documents and also in how each value is held: 1 unsigned and 1 signed, or 0.0 and -0.0, differ.
bool SameDocument(const Json& a, const Json& b, std::string& where) {
  // The library's == compares numbers across kinds, so without this check 1 and 1.0 would count as
  // equal.
  if (a.type() != b.type()) {
    where = "kinds " + std::string(a.type_name()) + " / " + b.type_name();
    return false;
  }
  switch (a.type()) {
    case Json::value_t::object: {
      // The loop below tests only ia against the end, so equal sizes must be settled first or ib
      // could run past its own end.
      if (a.size() != b.size()) {
        where = "object sizes";
        return false;
      }
      auto ia = a.items().begin();
      auto ib = b.items().begin();
      for (; ia != a.items().end(); ++ia, ++ib) {
        if (ia.key() != ib.key()) {
          where = "keys " + ia.key() + " / " + ib.key();
          return false;
        }
        if (!SameDocument(ia.value(), ib.value(), where)) return false;
      }
      return true;
    }
    case Json::value_t::array:
      if (a.size() != b.size()) {
        where = "array sizes";
        return false;
      }
      for (size_t i = 0; i < a.size(); ++i)
        if (!SameDocument(a[i], b[i], where)) return false;
      return true;
    case Json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      // The bytes are compared because == takes 0.0 and -0.0 for equal and a NaN for different
      // from itself.
      if (std::memcmp(&x, &y, sizeof x) != 0) {
        where = "doubles " + a.dump() + " / " + b.dump();
        return false;
      }
      return true;
    }
    // Null, booleans, strings and both integer kinds end here. Their kinds already match, so ==
    // compares only the value.
    default:
      if (a != b) where = "values " + a.dump() + " / " + b.dump();
      return a == b;
  }
}

// Runs both parsers on one text and compares verdict, reason and document. The documents are
// compared after a refusal too, so what the quick pass leaves in its output must then match as
// well.
void ExpectSameAsLibrary(const std::string& text) {
  Json quick, library;
  std::string quickReason, libraryReason;
  const bool quickOk = qr::ParseJsonText(text, quick, quickReason);
  const bool libraryOk = qr::ParseJsonTextWithLibrary(text, library, libraryReason);
  const std::string shown = text.size() > 200 ? text.substr(0, 200) + "..." : text;
  // A failed ASSERT leaves only this helper, not the test that called it. A caller that wants to
  // stop there has to ask HasFatalFailure().
  ASSERT_EQ(quickOk, libraryOk) << shown << "\n" << quickReason << " / " << libraryReason;
  EXPECT_EQ(quickReason, libraryReason) << shown;
  std::string where;
  EXPECT_TRUE(SameDocument(quick, library, where)) << shown << "\n" << where;
}

std::vector<std::filesystem::path> ShippedJsonFiles() {
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::recursive_directory_iterator(testing_support::DataDir()))
    if (e.is_regular_file() && (e.path().extension() == ".json" || e.path().extension() == ".bank"))
      files.push_back(e.path());
  return files;
}

TEST(JsonText, EveryShippedFileReadsAsTheLibraryReadsIt) {
  const auto files = ShippedJsonFiles();
  // An empty or wrong data folder would make the loop below pass without having compared anything,
  // so a minimum number of files is required.
  ASSERT_GT(files.size(), 50u);
  for (const auto& f : files) {
    std::string text;
    ASSERT_TRUE(qr::ReadFileText(f, text)) << f;
    SCOPED_TRACE(f.string());
    ExpectSameAsLibrary(text);
  }
}

TEST(JsonText, NumbersKeepTheLibrarysKindsAndRounding) {
  // The long integers sit on both sides of the 64-bit limits: 18446744073709551615 still fits
  // unsigned, while one more has to become a double. 1e309 is too large for a double, and 2e-324
  // is less than half the smallest subnormal, so it rounds to zero.
  for (const char* n :
       {"0", "-0", "7", "-7", "0.0", "-0.0", "0.1", "1e3", "1E+3", "1e-3", "2.5E-3", "123456789012345678",
        "9223372036854775807", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
        "18446744073709551616", "99999999999999999999999", "1e308", "1e309", "-1e309", "4.9e-324", "2e-324",
        "1e-400", "0.30000000000000004", "3.141592653589793238462643383279", "01", "-", "-a", "1.", ".5", "1e",
        "1e+", "+1", "1.5.5", "0x10", "1_000", "NaN", "Infinity", "-01", "00"}) {
    ExpectSameAsLibrary(n);
    // A number can end at the end of the text, at a bracket or at a brace, and the quick pass has
    // to stop correctly at each.
    ExpectSameAsLibrary(std::string("[") + n + "]");
    ExpectSameAsLibrary(std::string("{\"k\": ") + n + "}");
  }
}

TEST(JsonText, StringsEscapesAndBytes) {
  // The escapes include a proper surrogate pair, lone halves and cut-off hex digits. The raw bytes
  // include a truncated UTF-8 sequence, an encoded surrogate (ed a0 80) and a code point above
  // U+10FFFF (f4 90 80 80).
  for (const char* s : {R"("")", R"("plain")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0041\u00e9\u20ac")", R"("\u0000")",
                        R"("\ud83d\ude00")", R"("\ud800")", R"("\udc00x")", R"("\u12")", R"("\u12g4")", R"("\x")",
                        "\"caf\xc3\xa9\"", "\"\xc3\"", "\"\xff\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
                        "\"tab\there\"", "\"new\nline\"", "\"unterminated", "\"\\", "\"\\u"}) {
    ExpectSameAsLibrary(s);
    ExpectSameAsLibrary(std::string("{") + s + ": 1}");
  }
  // The length is passed because a string built from the bare literal would stop at the zero byte,
  // after nul.
  ExpectSameAsLibrary(std::string("\"nul\0inside\"", 13));
}

TEST(JsonText, StructureAndLimits) {
  for (const char* t :
       {"", " ", "null", "true", "false", "tru", "nul", "falsey", "[]", "{}", "[1,]", "{\"a\":1,}", "[1 2]",
        "{\"a\" 1}", "{\"a\":}", "{1:2}", "[1]]", "[1] x", "  [1]  \n", "\xef\xbb\xbf[1]", "[\"a\",{\"b\":[null]}]",
        "{\"a\":1,\"a\":2}", "{\"a\":1,\"b\":{\"a\":2}}", "/* c */ 1", "[1]\x00"}) {
    ExpectSameAsLibrary(t);
  }
  // Depth right at the limit and one past it.
  for (int depth : {qr::kMaxJsonDepth - 1, qr::kMaxJsonDepth, qr::kMaxJsonDepth + 1}) {
    ExpectSameAsLibrary(std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'));
    std::string objects;
    // Depth 3, for example, gives {"k":{"k":{"k":1}}}, so objects are counted against the limit as
    // arrays are.
    for (int i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "1" + std::string(static_cast<size_t>(depth), '}');
    ExpectSameAsLibrary(objects);
  }
  // A key given twice in an object small enough to be searched and in one large enough to be hashed.
  for (int keys : {5, 31, 32, 33, 100}) {
    std::string object = "{";
    for (int i = 0; i < keys; ++i) object += "\"key" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // Three endings follow the same keys: a new key, a repeat of the latest and a repeat of the
    // first. With 5 keys the second ending gives key4 first 4 and then 0, which shows which value
    // is kept.
    ExpectSameAsLibrary(object + "\"last\": 0}");
    ExpectSameAsLibrary(object + "\"key" + std::to_string(keys - 1) + "\": 0}");
    ExpectSameAsLibrary(object + "\"key0\": 0}");
  }
}

TEST(JsonText, DamagedShippedFilesAreRefusedAsTheLibraryRefusesThem) {
  const auto files = ShippedJsonFiles();
  ASSERT_FALSE(files.empty());
  // The fixed seed gives the same sequence of random numbers in each run.
  std::mt19937 random(20261223);
  const std::string bytes = "{}[]\":,.-+eE0123456789 \n\\ntfu\x01\x80\xc3\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    ASSERT_TRUE(qr::ReadFileText(files[random() % files.size()], text));
    if (text.empty()) continue;
    const int edits = 1 + static_cast<int>(random() % 3);
    // An erase can empty the text, and the modulo by its size below would then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text.erase(at, 1 + random() % 4); break;
        case 1: text.insert(at, 1, bytes[random() % bytes.size()]); break;
        default: text[at] = bytes[random() % bytes.size()]; break;
      }
    }
    ExpectSameAsLibrary(text);
    // Stops at the first text on which the two disagree about accepting it, instead of repeating
    // the failure for thousands of rounds.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
