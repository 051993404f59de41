/*
 * Reads JSON text into a document, writes documents back in a compact layout, and turns values,
 * strings and paths into words or line numbers for messages. ParseJsonText tries QuickReader
 * first; if that gives up, the same text goes from its start to ParseJsonTextWithLibrary, where
 * the library drives Builder through callbacks. Both readers hold to the same depth limit and
 * refuse repeated keys, and QuickReader must not accept anything Builder would refuse. LineOfPath
 * walks the raw text with Scanner, since the parsed document is not consulted for positions.
 * FormatData goes through Pretty, which uses OneLine to test what fits.
 */
#include "runtime/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace qr {
namespace {

// Line and column of a byte offset, both 1-based.
void LineColumn(std::string_view text, size_t at, int& line, int& col) {
  line = 1;
  col = 1;
  at = std::min(at, text.size());
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
}

// Builds the document as nlohmann's own parser would, but refuses what a data file must not hold: a key twice in
// one object (the last would silently win), nesting beyond the depth limit (readers walk documents recursively),
// and numbers beyond double's range (the library reports those as an exception of its own).
class Builder {
 public:
  using Object = std::vector<std::pair<const std::string, Json>>;

  explicit Builder(Json& root) : root_(root) {}

  // The result of every callback tells the parser whether to go on. Put always returns the address
  // of the stored value, so these scalar callbacks never stop the parse; only Fail and parse_error
  // do.
  bool null() { return Put(Json(nullptr)) != nullptr; }
  bool boolean(bool b) { return Put(Json(b)) != nullptr; }
  bool number_integer(Json::number_integer_t v) { return Put(Json(v)) != nullptr; }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(Json(v)) != nullptr; }
  bool number_float(Json::number_float_t v, const std::string&) { return Put(Json(v)) != nullptr; }
  bool string(std::string& s) { return Put(Json(std::move(s))) != nullptr; }
  bool binary(Json::binary_t&) { return Fail("binary values are not JSON text"); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }

  // The key is only checked and kept here; its member is created when the value arrives and Put
  // takes key_. A nested object cannot overwrite a pending key, because Open puts the empty
  // container under that key before any inner key is read.
  bool key(std::string& k) {
    Level& level = stack_.back();
    bool seen = false;
    if (level.keys) {
      seen = !level.keys->insert(k).second;
    } else {
      // Up to 32 members a linear search is enough and no set is allocated.
      const auto& obj = level.value->get_ref<const Json::object_t&>();
      seen = std::any_of(obj.begin(), obj.end(), [&](const auto& kv) { return kv.first == k; });
      // Large objects switch to a hashed set, so a file of many keys cannot make this quadratic.
      if (!seen && obj.size() >= 32) {
        level.keys = std::make_unique<std::unordered_set<std::string>>();
        for (const auto& kv : obj) level.keys->insert(kv.first);
        // The new key is not in obj yet, so it has to be added to the set by hand.
        level.keys->insert(k);
      }
    }
    if (seen) return Fail("the key " + Quote(k) + " is given twice in one object");
    key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    errorAt_ = position;
    std::string what = e.what();
    // Cuts the library's prefix, leaving the text from "syntax error" on.
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    else if (auto pos2 = what.find("number overflow"); pos2 != std::string::npos) what = "a number beyond the range of numbers";
    // A reason that is already set wins over the parser's.
    if (reason_.empty()) reason_ = what;
    return false;
  }

  const std::string& reason() const { return reason_; }
  size_t errorAt() const { return errorAt_; }
  bool failedOwn() const { return ownFailure_; }

 private:
  // One open container. The pointer leads into the parent's storage and stays valid because the
  // parent gets no new element until this level is closed. The set stays null until an object with
  // 32 members receives another key.
  struct Level {
    Json* value;
    std::unique_ptr<std::unordered_set<std::string>> keys;
  };

  // Stores a finished scalar or an empty container where the parse stands: as the root when
  // nothing is open, else as the next member or item of the innermost container. The returned
  // address is what Open pushes as the new level.
  Json* Put(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& top = *stack_.back().value;
    if (top.is_object()) {
      // Appended directly: the key is known to be new, and ordered_json's own insert would search again.
      auto& obj = static_cast<Object&>(top.get_ref<Json::object_t&>());
      obj.emplace_back(std::move(key_), std::move(v));
      return &obj.back().second;
    }
    top.push_back(std::move(v));
    return &top.back();
  }

  bool Open(Json container) {
    // The stack holds the containers already open, so exactly kMaxJsonDepth nested ones pass and
    // the next is refused. QuickReader counts the same way with its depth argument, which starts
    // at 0.
    if (static_cast<int>(stack_.size()) >= kMaxJsonDepth)
      return Fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    Json* made = Put(std::move(container));
    stack_.push_back({made, nullptr});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }
  bool Fail(std::string why) {
    reason_ = std::move(why);
    ownFailure_ = true;
    return false;
  }

  Json& root_;
  std::vector<Level> stack_;
  std::string key_;
  std::string reason_;
  size_t errorAt_ = 0;
  bool ownFailure_ = false;
};

// The position the parser has reached when the builder refuses something is not reported to the builder, so it
// is found again by scanning: good enough for the line of a duplicate key or a deep array.
struct Scanner {
  std::string_view text;
  size_t pos = 0;

  void SkipSpace() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  // Reads a quoted string and leaves pos after the closing quote. Escapes are stepped over but not
  // decoded: the backslash and the character after it are both copied, so an escaped quote does
  // not end the string. False means that no string starts here or that it is not closed.
  bool ReadString(std::string& out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    ++pos;
    out.clear();
    while (pos < text.size() && text[pos] != '"') {
      if (text[pos] == '\\' && pos + 1 < text.size()) {
        out += text[pos];
        ++pos;
      }
      out += text[pos++];
    }
    if (pos >= text.size()) return false;
    ++pos;
    return true;
  }
  // Skips one value of any kind; nesting is counted, not recursed, so any depth is safe.
  bool SkipValue() {
    SkipSpace();
    if (pos >= text.size()) return false;
    if (text[pos] == '"') {
      std::string ignored;
      return ReadString(ignored);
    }
    if (text[pos] == '{' || text[pos] == '[') {
      int depth = 0;
      while (pos < text.size()) {
        char c = text[pos];
        // Strings are skipped whole, so a bracket inside one, as in [1,"]",2], does not change the
        // depth.
        if (c == '"') {
          std::string ignored;
          if (!ReadString(ignored)) return false;
          continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') {
          --depth;
          if (depth == 0) {
            ++pos;
            return true;
          }
        }
        ++pos;
      }
      return false;
    }
    while (pos < text.size() && text[pos] != ',' && text[pos] != '}' && text[pos] != ']' && text[pos] != ' ' &&
           text[pos] != '\n' && text[pos] != '\r' && text[pos] != '\t')
      ++pos;
    return true;
  }
};

struct PathStep {
  bool isIndex = false;
  std::string key;
  size_t index = 0;
};

// Splits a path such as $.a[2].b into the key a, the index 2 and the key b. A key runs up to the
// next dot or opening bracket. A lone $ gives no steps and stands for the root.
bool SplitPath(std::string_view path, std::vector<PathStep>& steps) {
  if (path.empty() || path[0] != '$') return false;
  size_t i = 1;
  while (i < path.size()) {
    PathStep s;
    if (path[i] == '.') {
      size_t end = i + 1;
      while (end < path.size() && path[end] != '.' && path[end] != '[') ++end;
      s.key = std::string(path.substr(i + 1, end - i - 1));
      i = end;
    } else if (path[i] == '[') {
      size_t end = path.find(']', i);
      if (end == std::string_view::npos) return false;
      s.isIndex = true;
      s.index = static_cast<size_t>(std::strtoull(std::string(path.substr(i + 1, end - i - 1)).c_str(), nullptr, 10));
      i = end + 1;
    } else {
      return false;
    }
    steps.push_back(std::move(s));
  }
  return true;
}

// Reads what nearly every data file is: ASCII text within the depth limit, no key twice, numbers in range, in a
// single pass straight into the document. At anything else it gives up, and the library's parser reads the text
// again, so every refusal and its reason are the library's own; what it accepts, it builds exactly as the library
// would (the same value kinds, the same correctly rounded doubles).
class QuickReader {
 public:
  // The reader keeps pointers into the text, which must outlive it. After a false return the
  // cursor and the shared stacks are left as they were, so a reader serves one document only.
  explicit QuickReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Document(Json& out) {
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    // Anything but space after the value counts as a failure, which hands the text to the library.
    return p_ == end_;
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // Reads one value at the cursor, choosing by its first character. When the result is false, out
  // may already have been written and must not be used.
  bool Value(Json& out, int depth) {
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{': return Object(out, depth);
      case '[': return Array(out, depth);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = Json(std::move(s));
        return true;
      }
      case 't': out = Json(true); return Literal("true");
      case 'f': out = Json(false); return Literal("false");
      case 'n': out = Json(nullptr); return Literal("null");
      default: return Number(out);
    }
  }

  // Members and items are gathered on a stack shared by every level and moved into their container at its end,
  // which is then allocated once at its final size rather than grown an element at a time.
  bool Object(Json& out, int depth) {
    if (depth >= kMaxJsonDepth) return false;
    ++p_;
    // Members of the enclosing objects lie below base and must stay untouched. This object's own
    // members are those from base up, and they are taken off again when it closes.
    const size_t base = members_.size();
    std::unordered_set<std::string> keys;  // once the object is large
    SkipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      out = Json::object();
      return true;
    }
    while (true) {
      SkipSpace();
      std::string key;
      if (!String(key)) return false;
      const size_t count = members_.size() - base;
      if (count < 32) {
        for (size_t i = base; i < members_.size(); ++i)
          if (members_[i].first == key) return false;
      } else {
        // The first 32 keys are compared one by one. Before the 33rd is checked, the set is filled
        // with those 32; from then on each insert both tests and records a key.
        if (keys.empty())
          for (size_t i = base; i < members_.size(); ++i) keys.insert(members_[i].first);
        if (!keys.insert(key).second) return false;
      }
      SkipSpace();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      SkipSpace();
      // Read into a local, because a nested object pushes onto members_ too and may move its
      // storage. The member is added only once its value is complete, which keeps this object's
      // members contiguous from base.
      Json value;
      if (!Value(value, depth + 1)) return false;
      members_.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (p_ >= end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      out = Json::object();
      // Appending straight to the underlying vector avoids a search per member; the checks above
      // have already ruled out repeated keys.
      auto& obj = static_cast<Builder::Object&>(out.get_ref<Json::object_t&>());
      obj.reserve(members_.size() - base);
      for (size_t i = base; i < members_.size(); ++i)
        obj.emplace_back(std::move(members_[i].first), std::move(members_[i].second));
      members_.resize(base);
      return true;
    }
  }

  bool Array(Json& out, int depth) {
    if (depth >= kMaxJsonDepth) return false;
    ++p_;
    // Works like members_ in Object. For [1,[2,3]] the outer base is 0 and the stack holds 1; the
    // inner array starts at base 1, pushes 2 and 3, moves them out and shrinks the stack to 1
    // before the outer one pushes the finished inner array.
    const size_t base = items_.size();
    SkipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      out = Json::array();
      return true;
    }
    while (true) {
      SkipSpace();
      Json value;
      if (!Value(value, depth + 1)) return false;
      items_.push_back(std::move(value));
      SkipSpace();
      if (p_ >= end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      out = Json::array();
      auto& arr = out.get_ref<Json::array_t&>();
      arr.reserve(items_.size() - base);
      for (size_t i = base; i < items_.size(); ++i) arr.push_back(std::move(items_[i]));
      items_.resize(base);
      return true;
    }
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool String(std::string& out) {
    if (p_ >= end_ || *p_ != '"') return false;
    ++p_;
    // Start of the characters not yet copied. Plain text is appended in one piece at the closing
    // quote or the next escape, and run is then set behind that escape.
    const char* run = p_;
    while (true) {
      if (p_ >= end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      // Control characters are refused and other bytes checked as UTF-8 by the library.
      if (c < 0x20 || c >= 0x80) return false;
      if (c != '\\') {
        ++p_;
        continue;
      }
      out.append(run, p_);
      // The backslash needs a character after it before p_[1] may be read.
      if (end_ - p_ < 2) return false;
      const char e = p_[1];
      p_ += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (end_ - p_ < 4) return false;
          int code = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = Hex(p_[i]);
            if (h < 0) return false;
            code = code * 16 + h;
          }
          p_ += 4;
          if (code >= 0xD800 && code <= 0xDFFF) return false;  // surrogate pairs: the library's business
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default: return false;
      }
      run = p_;
    }
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // Walks the JSON number grammar first and converts afterwards. Whole numbers stay integers,
  // unsigned unless a minus sign is present; a fraction or an exponent makes a double, so 1.0 and
  // 1e2 are doubles.
  bool Number(Json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ >= end_ || !Digit(*p_)) return false;
    // Nothing may follow a leading zero in the integer part: for 01 the number ends after the 0,
    // and the caller then fails on the 1.
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    const char* integerEnd = p_;
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ >= end_ || !Digit(*p_)) return false;
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ >= end_ || !Digit(*p_)) return false;
      while (p_ < end_ && Digit(*p_)) ++p_;
    }
    if (whole) {
      // Integers beyond 64 bits become doubles in the library: left to it.
      unsigned long long v = 0;
      for (const char* q = negative ? start + 1 : start; q < integerEnd; ++q) {
        const unsigned digit = static_cast<unsigned>(*q - '0');
        // Tests before multiplying that v * 10 + digit still fits. With v at 1844674407370955161 a
        // last digit 5 gives the largest 64-bit value and passes, while a 6 is refused.
        if (v > (~0ull - digit) / 10) return false;
        v = v * 10 + digit;
      }
      if (!negative) {
        out = Json(static_cast<Json::number_unsigned_t>(v));
        return true;
      }
      if (v > 9223372036854775808ull) return false;
      // The lowest 64-bit integer has no positive counterpart, so it cannot be made by negating
      // and gets its own case.
      out = Json(v == 9223372036854775808ull ? std::numeric_limits<Json::number_integer_t>::min()
                                             : -static_cast<Json::number_integer_t>(v));
      return true;
    }
    double d = 0;
    // from_chars ignores the locale, so the decimal point is a dot everywhere. It must consume
    // exactly the span checked above; a value out of double's range fails here and is left to the
    // library.
    const auto [end, ec] = std::from_chars(start, p_, d);
    if (ec != std::errc() || end != p_ || !std::isfinite(d)) return false;
    out = Json(d);
    return true;
  }

  const char* p_;
  const char* end_;
  std::vector<std::pair<std::string, Json>> members_;
  std::vector<Json> items_;
};

}  // namespace

// On success out holds the document and reason is left alone; on failure out is null and reason
// says why. A position is given only for errors the parser reports itself, as Builder does not
// know where its own refusals occurred.
bool ParseJsonTextWithLibrary(std::string_view text, Json& out, std::string& reason) {
  out = Json();
  Builder builder(out);
  bool ok = false;
  try {
    // The last two arguments make the parser refuse text after the document and refuse comments.
    ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    // The library's own failures (bad UTF-8 in a string, say) end up here rather than in parse_error.
    ok = false;
    if (builder.reason().empty()) {
      reason = std::string("malformed JSON: ") + e.what();
      out = Json();
      return false;
    }
  }
  if (ok) return true;
  int line = 1, col = 1;
  if (builder.failedOwn()) {
    reason = builder.reason();
  } else {
    // The reported position counts the characters read, so the last one read is at the offset one
    // lower.
    LineColumn(text, builder.errorAt() > 0 ? builder.errorAt() - 1 : 0, line, col);
    reason = "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
             builder.reason();
  }
  // Builder writes straight into out, so a failed parse would otherwise leave a half-built
  // document there.
  out = Json();
  return false;
}

bool ParseJsonText(std::string_view text, Json& out, std::string& reason) {
  // A partly written out does no harm: the second parse starts by resetting it.
  if (QuickReader(text).Document(out)) return true;
  return ParseJsonTextWithLibrary(text, out, reason);
}

// Gives a phrase to put into a message, with the value itself for scalars and only the kind for
// containers.
std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "the string " + Quote(j.get_ref<const std::string&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "the integer " + j.dump();
    case Json::value_t::number_float: {
      char buf[40];
      // Nine significant digits hide the noise of binary fractions: 0.30000000000000004 is shown
      // as 0.3.
      std::snprintf(buf, sizeof buf, "%.9g", j.get<double>());
      return std::string("the number ") + buf;
    }
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    default: return "an unexpected value";
  }
}

// Puts text in quotes for a message, cut to 80 bytes of input. Control characters become visible,
// a newline as \x0a, so the result stays on one line. Inner quotes are not escaped, so this is no
// JSON writer.
std::string Quote(std::string_view s) {
  constexpr size_t kShown = 80;
  std::string out = "\"";
  size_t n = std::min(s.size(), kShown);
  // Cut at a character boundary, so the line stays valid UTF-8 where the text was.
  while (n < s.size() && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (n < s.size()) out += "...";
  return out + "\"";
}

int LineOfPath(std::string_view text, std::string_view path) {
  std::vector<PathStep> steps;
  if (!SplitPath(path, steps)) return 0;
  Scanner sc{text, 0};
  for (const PathStep& step : steps) {
    sc.SkipSpace();
    if (sc.pos >= text.size()) return 0;
    if (step.isIndex) {
      if (text[sc.pos] != '[') return 0;
      ++sc.pos;
      // Reaching an index means skipping that many values, each of which must be followed by a
      // comma; a list that is too short ends in 0.
      for (size_t i = 0; i < step.index; ++i) {
        if (!sc.SkipValue()) return 0;
        sc.SkipSpace();
        if (sc.pos >= text.size() || text[sc.pos] != ',') return 0;
        ++sc.pos;
      }
    } else {
      if (text[sc.pos] != '{') return 0;
      ++sc.pos;
      bool found = false;
      while (!found) {
        sc.SkipSpace();
        std::string key;
        size_t keyAt = sc.pos;
        if (!sc.ReadString(key)) return 0;
        sc.SkipSpace();
        if (sc.pos >= text.size() || text[sc.pos] != ':') return 0;
        ++sc.pos;
        if (key == step.key) {
          found = true;
          // A key that has no value of interest (an unknown key) is reported on its own line.
          if (&step == &steps.back()) sc.pos = keyAt;
          break;
        }
        if (!sc.SkipValue()) return 0;
        sc.SkipSpace();
        if (sc.pos >= text.size() || text[sc.pos] != ',') return 0;
        ++sc.pos;
      }
    }
  }
  sc.SkipSpace();
  int line = 1, col = 1;
  LineColumn(text, sc.pos, line, col);
  return line;
}

}  // namespace qr

namespace qr {
namespace {

constexpr size_t kLineWidth = 118;

// Appends the value on a single line, with a space after each comma and colon. Pretty measures
// this form and also uses it as the output when it fits.
void OneLine(const Json& j, std::string& out) {
  switch (j.type()) {
    case Json::value_t::object: {
      if (j.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto& [k, v] : j.items()) {
        if (!first) out += ", ";
        first = false;
        // Dumping the key as a JSON string adds the quotes and the escapes it needs.
        out += Json(k).dump();
        out += ": ";
        OneLine(v, out);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      for (size_t i = 0; i < j.size(); ++i) {
        if (i) out += ", ";
        OneLine(j[i], out);
      }
      out += ']';
      return;
    }
    // Invalid UTF-8 in a string value is written as the replacement character, where the library's
    // default would throw. Other non-ASCII text is kept as it is.
    default: out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Even an empty object or array among the items counts as structured and makes the answer false.
bool AllScalars(const Json& j) {
  for (auto& v : j)
    if (v.is_structured()) return false;
  return true;
}

// `used` is how much of the current line is taken before the value starts.
void Pretty(const Json& j, size_t indent, size_t used, std::string& out) {
  std::string flat;
  OneLine(j, flat);
  // Scalars are never broken, however long. A container stays on one line if it ends within 118
  // bytes; a comma after it is not counted.
  if (!j.is_structured() || used + flat.size() <= kLineWidth) {
    out += flat;
    return;
  }
  const std::string pad(indent + 2, ' ');
  if (j.is_object()) {
    out += "{\n";
    size_t n = 0;
    for (auto& [k, v] : j.items()) {
      out += pad;
      std::string key = Json(k).dump() + ": ";
      out += key;
      // The key takes room on the value's line: at indent 0 the key "name" uses 2 + 8 bytes, which
      // leaves 108 for the value before it is broken up.
      Pretty(v, indent + 2, pad.size() + key.size(), out);
      out += ++n < j.size() ? ",\n" : "\n";
    }
    out += std::string(indent, ' ') + "}";
    return;
  }
  if (AllScalars(j)) {
    // A long list of numbers or names fills its lines instead of standing one per line.
    out += "[\n" + pad;
    size_t col = pad.size();
    for (size_t i = 0; i < j.size(); ++i) {
      std::string item;
      OneLine(j[i], item);
      if (i) {
        // The 2 stands for the comma and space before the item. With twenty 5-digit numbers at
        // indent 0, sixteen end at column 112; the next would reach 119, so it starts a new line.
        if (col + 2 + item.size() > kLineWidth) {
          out += ",\n" + pad;
          col = pad.size();
        } else {
          out += ", ";
          col += 2;
        }
      }
      out += item;
      col += item.size();
    }
    out += "\n" + std::string(indent, ' ') + "]";
    return;
  }
  // Lists with nested containers put each item on its own line, and each item decides anew whether
  // it fits there.
  out += "[\n";
  for (size_t i = 0; i < j.size(); ++i) {
    out += pad;
    Pretty(j[i], indent + 2, pad.size(), out);
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  out += std::string(indent, ' ') + "]";
}

}  // namespace

std::string FormatData(const Json& doc) {
  std::string out;
  Pretty(doc, 0, 0, out);
  // The text ends in exactly one newline, which Pretty does not add itself.
  out += '\n';
  return out;
}

}  // namespace qr
