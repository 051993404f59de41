#pragma once

#include <string>

#include "runtime/Component.h"
#include "runtime/Handle.h"

namespace qr {
class Engine;
class Text;
}  // namespace qr

namespace quill {

// An on-screen log for development: each new message is put in front of the label's text as "<count> <message>",
// newest first; a message equal to the one before is dropped. Log() reaches the live instance of the engine (the
// first one created; none, nothing happens). With mirrorLog set, the engine's warning and error lines are shown
// too, each on a line of its own.
class DebugOut : public qr::Component {
 public:
  qr::Ref<qr::Text> textObj;
  int logCount = 0;
  std::string lastString;
  bool mirrorLog = false;

  static DebugOut* inst(const qr::Engine& engine);
  static void Log(qr::Engine& engine, const std::string& val);
  void log(const std::string& val);
  // For data: a button that writes a line.
  void LogFromData(std::string val) { Log(engine(), val); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  int sink_ = 0;
};

}  // namespace quill
