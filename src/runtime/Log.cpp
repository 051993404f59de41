/*
 * Sends each log line to the console, when that is switched on, and then to every registered sink,
 * all through one process-wide state. LogCapture is such a sink for as long as it lives. The state
 * has no lock, so concurrent callers must take turns.
 */
#include "runtime/Log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qr {
namespace {

struct LogState {
  std::vector<std::pair<int, Log::Sink>> sinks;
  int nextId = 1;
  bool console = false;
  bool consoleInfo = true;
};

// Built on the first call, so static initialisers elsewhere can already log.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  if (s.console && (level != LogLevel::Info || s.consoleInfo)) {
    // A string view need not end in a null character, so its length is passed along.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  }
  if (s.sinks.empty()) return;
  LogLine line{level, std::string(text)};
  // A sink may remove itself while being called: iterate over a copy of the ids.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(line);
}

void Log::SetConsole(bool enabled, bool showInfo) {
  State().console = enabled;
  State().consoleInfo = showInfo;
}

int Log::AddSink(Sink sink) {
  LogState& s = State();
  // Ids count upwards and are not handed out again, so a stale id removes nothing.
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  auto& sinks = State().sinks;
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [id](auto& p) { return p.first == id; }), sinks.end());
}

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

LogCapture::LogCapture() {
  // The sink holds this object's address, so the destructor has to remove it.
  sink_ = Log::AddSink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

bool LogCapture::Contains(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }

// Whole texts are compared: "load" does not match "load failed".
int LogCapture::Count(LogLevel level, std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                        [&](const LogLine& l) { return l.level == level && l.text == text; }));
}

int LogCapture::CountLevel(LogLevel level) const {
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

}  // namespace qr
