/*
 * Tells the engine's registry which agent components exist and which of their members data may set
 * or call. Each Field pairs a name with a member pointer, and each Operation pairs a name with a
 * method that animations and authored bindings can call. The names are plain strings, so renaming
 * a C++ member leaves the data valid, while changing a string breaks whatever data still uses the
 * old one. What is not listed stays internal to the code.
 */
#include "GameTypes.h"

#include "agent/CharacterController2D.h"
#include "agent/IdeaBehavior.h"
#include "flow/ISoundPlayer.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/canvas/Text.h"
#include "agent/PlaygroundWalker.h"
#include "runtime/Bindings.h"
#include "runtime/Registry.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/physics/Rigidbody2D.h"

namespace quill {

namespace {

// The walking idea: its settings, and the operations its animations and authored bindings call by name.
void RegisterIdeaBehavior(qr::Registry& r) {
  // A new state needs an entry here, a case in IdeaStateName and a case in both switches of
  // IdeaBehavior::SetState, which undo the old state and set up the new one.
  r.Enum<IdeaStates>("IdeaStates", {{"Walking", IdeaStates::Walking},
                                    {"Climbing", IdeaStates::Climbing},
                                    {"LedgeJump", IdeaStates::LedgeJump},
                                    {"Jump", IdeaStates::Jump},
                                    {"ConnectionMovement", IdeaStates::ConnectionMovement},
                                    {"PipeMovement", IdeaStates::PipeMovement},
                                    {"Dying", IdeaStates::Dying},
                                    {"JumpQueue", IdeaStates::JumpQueue},
                                    {"Finish", IdeaStates::Finish}});
  using I = IdeaBehavior;
  // Progress and timing of a running path, such as movementProgress, are left out because the code
  // resets them itself. The operations take one argument at most, so StartJump and the other path
  // starters with their several points are not among them. Some names finish what code began: Die
  // and DieInAcid count the death and set an animator flag, but DeathDestroy removes the object
  // and lowers IdeasActive. In the same way GoalFinish completes OnEnterFinish. Without those two
  // names an idea would stay counted as active.
  r.Component<I>("IdeaBehavior")
      .Field("canMove", &I::canMove)
      .Field("BlockingCollider", &I::BlockingCollider)
      .Field("movementDirection", &I::movementDirection)
      .Field("WalkForwardCheck", &I::WalkForwardCheck)
      .Field("ForwardBoundHeightReduction", &I::ForwardBoundHeightReduction)
      .Field("ForwardBoundWidth", &I::ForwardBoundWidth)
      .Field("ObstacleCheckMask", &I::ObstacleCheckMask)
      .Field("GroundCheck", &I::GroundCheck)
      .Field("LedgeCheck", &I::LedgeCheck)
      .Field("LedgeCheckMask", &I::LedgeCheckMask)
      .Field("IdeaPointsText", &I::IdeaPointsText)
      .Field("OnIdeaCheckRadius", &I::OnIdeaCheckRadius)
      .Field("MovementSpeed", &I::MovementSpeed)
      .Field("ClimbingSpeed", &I::ClimbingSpeed)
      .Field("ShowDebug", &I::ShowDebug)
      .Field("sounds", &I::sounds)
      .Field("dyingSoundClip", &I::dyingSoundClip)
      .Field("CollectMoveToPos", &I::CollectMoveToPos)
      .Field("soundObject", &I::soundObject)
      .Field("LedgeCheckRadius", &I::LedgeCheckRadius)
      .Field("OnOtherIdeaForce", &I::OnOtherIdeaForce)
      .Field("JumpMultiplier", &I::JumpMultiplier)
      .Field("IsJumpingWhileMoving", &I::IsJumpingWhileMoving)
      .Field("MovementJumpForce", &I::MovementJumpForce)
      .Field("ItemJumpForce", &I::ItemJumpForce)
      .Field("isInTurboPump", &I::isInTurboPump)
      .Field("JumpSpeed", &I::JumpSpeed)
      .Field("ConnectionMoveSpeed", &I::ConnectionMoveSpeed)
      .Field("ConnectionMoveJumpOnEnd", &I::ConnectionMoveJumpOnEnd)
      .Field("ConnectionMoveEndJumpHeight", &I::ConnectionMoveEndJumpHeight)
      .Field("PipeMoveNormalJumpOnEnd", &I::PipeMoveNormalJumpOnEnd)
      .Field("PipeMovementSpeed", &I::PipeMovementSpeed)
      .Field("PipeMovementTurboSpeed", &I::PipeMovementTurboSpeed)
      .Field("connectionMovementStartWaitTimeAfterStop", &I::connectionMovementStartWaitTimeAfterStop)
      .Operation("StartClimb", &I::StartClimb)
      .Operation("StopClimb", &I::StopClimb)
      .Operation("StartJumpQueue", &I::StartJumpQueue)
      .Operation("StartJumpSmall", &I::StartJumpSmall)
      .Operation("AllowMovement", &I::AllowMovement)
      .Operation("OnEnterFinish", &I::OnEnterFinish)
      .Operation("Die", &I::Die)
      .Operation("DieInAcid", &I::DieInAcid)
      .Operation("GoalFinish", &I::GoalFinish)
      .Operation("PlayDeathSound", &I::PlayDeathSound)
      .Operation("DeathDestroy", &I::DeathDestroy)
      .Operation("PlayIdeaSound", &I::PlayIdeaSound)
      .Operation("StopJump", &I::StopJump)
      .Operation("StopConnectionMovement", &I::StopConnectionMovement)
      .Operation("StopPipeMovement", &I::StopPipeMovement);
}

}  // namespace

void RegisterAgentTypes(qr::Registry& r) {
  // An object needs m_GroundCheck and a collider of its own, or it never counts as grounded;
  // m_CeilingCheck and m_CrouchDisableCollider may stay empty. OnCrouchEvent is given as a list of
  // operation calls. OnLandEvent is not registered, so only code can listen to it. Leaving
  // originalJumpForce at 0 makes Awake take it from m_JumpForce.
  r.Component<CharacterController2D>("CharacterController2D")
      .Field("m_JumpForce", &CharacterController2D::m_JumpForce)
      .Field("m_CrouchSpeed", &CharacterController2D::m_CrouchSpeed)
      .Field("m_MovementSmoothing", &CharacterController2D::m_MovementSmoothing)
      .Field("m_AirControl", &CharacterController2D::m_AirControl)
      .Field("m_WhatIsGround", &CharacterController2D::m_WhatIsGround)
      .Field("m_GroundCheck", &CharacterController2D::m_GroundCheck)
      .Field("m_CeilingCheck", &CharacterController2D::m_CeilingCheck)
      .Field("m_CrouchDisableCollider", &CharacterController2D::m_CrouchDisableCollider)
      .Field("OnCrouchEvent", &CharacterController2D::OnCrouchEvent)
      .Field("originalJumpForce", &CharacterController2D::originalJumpForce)
      .Operation("ScaleJumpForce", &CharacterController2D::ScaleJumpForce)
      .Operation("SetJumpForce", &CharacterController2D::SetJumpForce)
      .Operation("ResetJumpForce", &CharacterController2D::ResetJumpForce)
      .Operation("Climb", &CharacterController2D::Climb);

  // Settings only: with no operation registered, no animation or binding can call this component
  // by name.
  r.Component<PlaygroundWalker>("PlaygroundWalker")
      .Field("speed", &PlaygroundWalker::speed)
      .Field("direction", &PlaygroundWalker::direction)
      .Field("forwardCheck", &PlaygroundWalker::forwardCheck)
      .Field("forwardSize", &PlaygroundWalker::forwardSize)
      .Field("obstacleMask", &PlaygroundWalker::obstacleMask)
      .Field("hopEvery", &PlaygroundWalker::hopEvery);

  // Brings the IdeaStates enumeration along with the component, so this one call covers both.
  RegisterIdeaBehavior(r);
}

}  // namespace quill
