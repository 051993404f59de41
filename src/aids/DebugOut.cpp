/*
 * Keeps a label as a running log, reached through the engine's singleton slot. Awake claims the
 * slot if it is free and OnDestroy gives it up; the log sink exists only between OnEnable and
 * OnDisable.
 */
#include "aids/DebugOut.h"

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/canvas/Text.h"

namespace quill {

DebugOut* DebugOut::inst(const qr::Engine& engine) { return engine.GetSingleton<DebugOut>(); }

void DebugOut::Log(qr::Engine& engine, const std::string& val) {
  if (DebugOut* d = inst(engine)) d->log(val);
}

void DebugOut::log(const std::string& val) {
  qr::Text* t = textObj.Get();
  if (!t || val == lastString) return;
  ++logCount;
  lastString = val;
  // No line break is added here, so a caller that wants separate lines ends val with one, as the
  // sink does.
  t->SetText(std::to_string(logCount) + " " + val + t->text);
}

void DebugOut::Awake() {
  if (!inst(engine())) engine().SetSingleton<DebugOut>(this);
}

void DebugOut::OnEnable() {
  if (!mirrorLog || sink_) return;
  qr::Engine* e = &engine();
  sink_ = qr::Log::AddSink([this, e](const qr::LogLine& line) {
    // An instance that does not hold the slot may have a sink too; this keeps it silent.
    if (line.level == qr::LogLevel::Info || inst(*e) != this) return;
    log(std::string(qr::Log::LevelName(line.level)) + ": " + line.text + "\n");
  });
}

void DebugOut::OnDisable() {
  if (sink_) qr::Log::RemoveSink(sink_);
  sink_ = 0;
}

void DebugOut::OnDestroy() {
  if (inst(engine()) == this) engine().SetSingleton<DebugOut>(nullptr);
}

}  // namespace quill
