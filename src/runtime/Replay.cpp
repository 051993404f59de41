/*
 * Turns replay text into a Replay and back. Parse wants the header line first, then takes one item
 * a line, gathers an error for each bad line and goes on with the next; only a bad header ends it
 * early. Load reads a file and hands its text to Parse, and Save writes what Serialize returns.
 * Serialize keeps the events in their stored order and merges the frame lengths in by frame.
 * EscapeText and UnescapeText are a pair: they keep typed text free of spaces, so that it can be
 * read back as one word.
 */
#include "runtime/Replay.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "runtime/Assets.h"
#include "runtime/Registry.h"

namespace qr {
namespace {

// Typed and clipboard text as one word: '%', spaces and control characters as %XX; everything else, UTF-8
// included, as it is. An empty text is written as nothing.
std::string EscapeText(const std::string& text) {
  std::string out;
  // Exactly '%', two hex digits and the closing zero.
  char buf[4];
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the test for control
  // characters.
  for (unsigned char c : text) {
    if (c == '%' || c <= ' ' || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reverses EscapeText: "Ada%20L" gives "Ada L". Lower-case hex digits are taken too. On false,
// `out` holds what was decoded before the bad '%'.
bool UnescapeText(const std::string& word, std::string& out) {
  out.clear();
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
      continue;
    }
    if (i + 2 >= word.size()) return false;  // a '%' needs two hex digits after it
    auto hex = [](char h) {
      if (h >= '0' && h <= '9') return h - '0';
      if (h >= 'A' && h <= 'F') return h - 'A' + 10;
      if (h >= 'a' && h <= 'f') return h - 'a' + 10;
      return -1;
    };
    int hi = hex(word[i + 1]), lo = hex(word[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    // The loop's own step passes the '%', this passes the two digits.
    i += 2;
  }
  return true;
}

}  // namespace

// Starts from a fresh Replay, so items the text leaves out have their defaults. On false, `out`
// still holds the lines that were good.
bool Replay::Parse(const std::string& text, const std::string& fileName, Replay& out, std::vector<std::string>& errors) {
  out = Replay();
  // The caller may pass a list that already has errors in it; only those added here count for the
  // result.
  size_t before = errors.size();
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool sawHeader = false;
  // Takes `n` by reference, so each message has the number of the line being read at that moment.
  auto err = [&](const std::string& reason) { errors.push_back(fileName + ":" + std::to_string(n) + ": " + reason); };
  // Words are echoed through Quote, which shortens them: a line may be megabytes long.
  auto nothingMore = [&](std::istringstream& ls) {
    std::string extra;
    if (!(ls >> extra)) return true;
    err("unexpected " + Quote(extra) + " at the end of the line");
    return false;
  };
  while (std::getline(in, line)) {
    ++n;
    // Files with Windows line ends leave a '\r' here, which is not part of the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    if (!sawHeader) {
      if (word != "quillory-replay" || !(ls >> out.version)) {
        err("expected the header line \"quillory-replay 1\"");
        return false;
      }
      if (out.version != 1) {
        err("unsupported replay version " + std::to_string(out.version));
        return false;
      }
      sawHeader = true;
      continue;
    }
    if (word == "screen") {
      if (!(ls >> out.screenWidth >> out.screenHeight) || out.screenWidth <= 0 || out.screenHeight <= 0 ||
          out.screenWidth > kMaxScreenSide || out.screenHeight > kMaxScreenSide)
        err("expected \"screen WIDTH HEIGHT\", each from 1 to " + std::to_string(kMaxScreenSide) + " pixels");
      else nothingMore(ls);
    } else if (word == "seed") {
      if (!(ls >> out.seed)) err("expected \"seed NUMBER\"");
      else nothingMore(ls);
    } else if (word == "scene") {
      if (!(ls >> out.scene)) err("expected \"scene NAME\"");
      else nothingMore(ls);
    } else if (word == "end") {
      if (!(ls >> out.endFrame) || out.endFrame < 0) err("expected \"end FRAME\"");
      else nothingMore(ls);
    } else if (word == "dt") {
      long long f;
      double d;
      if (!(ls >> f >> d) || f < 0 || !std::isfinite(d) || d <= 0 || d > kMaxFrameSeconds)
        err("expected \"dt FRAME SECONDS\" with SECONDS above 0 and at most " + std::to_string(int(kMaxFrameSeconds)));
      else if (nothingMore(ls)) out.frameDeltas[f] = d;
    } else {
      // Any other first word must be a frame number. -1 stands for every way to fail: no number or
      // one too large (stoll throws), or trailing characters, as in "12x", where 2 of 3 characters
      // are used.
      long long frame = -1;
      try {
        size_t used = 0;
        frame = std::stoll(word, &used);
        if (used != word.size()) frame = -1;
      } catch (...) {
      }
      std::string type;
      if (frame < 0 || !(ls >> type)) {
        err("expected \"FRAME EVENT ...\", got " + Quote(word));
        continue;
      }
      InputEvent e;
      e.frame = frame;
      if (type == "down" || type == "up" || type == "move") {
        e.type = type == "down" ? InputEvent::Type::PointerDown
                 : type == "up" ? InputEvent::Type::PointerUp
                                : InputEvent::Type::PointerMove;
        // "F down world X Y": a world point, mapped through the main camera at playback.
        std::streampos mark = ls.tellg();
        std::string unit;
        if (ls >> unit && unit == "world") e.worldUnits = true;
        else ls.seekg(mark);
        if (!(ls >> e.position.x >> e.position.y) || !std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
          err(e.worldUnits ? "expected \"" + type + " world X Y\" in world units"
                           : "expected \"" + type + " X Y\" in screen pixels");
          continue;
        }
        // Without a button the event keeps its default one. The word gets a stream of its own so
        // that "1x" is refused: 1 is read, then `rest` finds the 'x'.
        std::string button;
        if (ls >> button) {
          std::istringstream bs(button);
          int b = -1;
          char rest = 0;
          if (!(bs >> b) || b < 0 || bs >> rest) {
            err("expected a button number (0 and up) after \"" + type + " X Y\", got " + Quote(button));
            continue;
          }
          e.button = b;
        }
        if (!nothingMore(ls)) continue;
      } else if (type == "keydown" || type == "keyup") {
        e.type = type == "keydown" ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        if (!(ls >> e.key)) {
          err("expected \"" + type + " KEYNAME\"");
          continue;
        }
        if (!nothingMore(ls)) continue;
      } else if (type == "text" || type == "clipboard") {
        e.type = type == "text" ? InputEvent::Type::Text : InputEvent::Type::Clipboard;
        std::string word, extra;
        // A missing word is not an error: it stays empty and gives an empty text, which is how
        // Serialize writes one.
        ls >> word;
        if (ls >> extra || !UnescapeText(word, e.text)) {
          err("expected \"" + type + " TEXT\" with spaces and '%' written as %20 and %25");
          continue;
        }
      } else if (type == "wheel") {
        e.type = InputEvent::Type::Wheel;
        if (!(ls >> e.scroll.x >> e.scroll.y) || !std::isfinite(e.scroll.x) || !std::isfinite(e.scroll.y)) {
          err("expected \"wheel DX DY\" in notches");
          continue;
        }
        if (!nothingMore(ls)) continue;
      } else {
        err("unknown event " + Quote(type) + " (down, up, move, keydown, keyup, text, wheel, clipboard)");
        continue;
      }
      // Equal frames are allowed and keep their file order: 14 after 14 is taken, 13 after 14 is
      // not.
      if (!out.events.empty() && out.events.back().frame > frame) {
        err("events must be in frame order");
        continue;
      }
      out.events.push_back(std::move(e));
    }
  }
  if (!sawHeader) {
    // The loop leaves 0 for an empty text, or the last line's number when there were only
    // comments; the message points at the first line instead.
    n = 1;
    err("empty replay (expected the header line \"quillory-replay 1\")");
  }
  return errors.size() == before;
}

// An unreadable file adds one error and leaves `out` as it was.
bool Replay::Load(const std::string& file, Replay& out, std::vector<std::string>& errors) {
  std::string text, reason;
  if (!ReadFileText(file, text, reason)) {
    errors.push_back(file + ": cannot be read: " + reason);
    return false;
  }
  return Parse(text, file, out, errors);
}

// Seed 0, an empty scene and a negative end frame are left out; Parse gives the same defaults
// back.
std::string Replay::Serialize() const {
  std::ostringstream o;
  o << "quillory-replay " << version << "\n";
  o << "screen " << screenWidth << " " << screenHeight << "\n";
  if (seed) o << "seed " << seed << "\n";
  if (!scene.empty()) o << "scene " << scene << "\n";
  auto dt = frameDeltas.begin();
  char buf[64];
  for (const InputEvent& e : events) {
    // Frame lengths up to this event's frame go before it. With lengths for frames 3, 5 and 9 and
    // events at 5 and 8, the order is dt 3, dt 5, event 5, event 8, and the last loop adds dt 9.
    for (; dt != frameDeltas.end() && dt->first <= e.frame; ++dt) {
      // Nine significant digits: a sixtieth of a second becomes 0.0166666667.
      std::snprintf(buf, sizeof buf, "%.9g", dt->second);
      o << "dt " << dt->first << " " << buf << "\n";
    }
    o << e.frame << " " << InputEventTypeName(e.type);
    if (e.type == InputEvent::Type::Text || e.type == InputEvent::Type::Clipboard) {
      if (!e.text.empty()) o << " " << EscapeText(e.text);
      o << "\n";
      continue;
    }
    if (e.type == InputEvent::Type::Wheel) {
      std::snprintf(buf, sizeof buf, " %.9g %.9g", e.scroll.x, e.scroll.y);
      o << buf << "\n";
      continue;
    }
    if (e.type == InputEvent::Type::KeyDown || e.type == InputEvent::Type::KeyUp) {
      o << " " << e.key;
    } else {
      // Must come before the coordinates, where Parse looks for it.
      if (e.worldUnits) o << " world";
      std::snprintf(buf, sizeof buf, " %.9g %.9g", e.position.x, e.position.y);
      o << buf;
      if (e.button) o << " " << e.button;
    }
    o << "\n";
  }
  // Lengths of frames after the last event, or all of them when there are no events.
  for (; dt != frameDeltas.end(); ++dt) {
    std::snprintf(buf, sizeof buf, "%.9g", dt->second);
    o << "dt " << dt->first << " " << buf << "\n";
  }
  if (endFrame >= 0) o << "end " << endFrame << "\n";
  return o.str();
}

bool Replay::Save(const std::string& file, std::string& error) const { return WriteFileText(file, Serialize(), error); }

// For callers that need only success or failure; the reason is dropped.
bool Replay::Save(const std::string& file) const {
  std::string error;
  return Save(file, error);
}

}  // namespace qr
