#pragma once

#include "runtime/Component.h"

namespace quill {

class GInstance;

// Lets buttons in data call the live game instance. Data references reach only objects of their own file, and the
// instance lives in the first scene: a result scene cannot name it, and the main menu's own copy destroys itself
// when the menu is visited again, which would leave a button bound to it dead. This component looks the instance
// up at the moment of each call instead.
//
// Operations for bindings (each forwards to the GInstance operation of the same name): SetLastPlayed,
// TransitionToNextWithoutSound, TransitionToNextLVL, TransitionToMainMenu, OpenMainMenuLevel, ResetAll; and
// ResetAllIfEveryLevelCompleted, so that a menu's play button bound to it before TransitionToNextWithoutSound starts
// a finished game over from the first level instead of loading the menu again.
// Without an instance each logs the warning "No game instance: <operation> does nothing" and does nothing.
class GameInstanceLink : public qr::Component {
 public:
  void SetLastPlayed();
  void TransitionToNextWithoutSound();
  void TransitionToNextLVL();
  void TransitionToMainMenu();
  void OpenMainMenuLevel();
  void ResetAll();
  void ResetAllIfEveryLevelCompleted();

 private:
  GInstance* Live(const char* operation);
};

}  // namespace quill
