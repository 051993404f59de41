#pragma once

#include <vector>

#include "runtime/Math.h"
#include "runtime/ProjectSettings.h"
#include "runtime/physics/Collider2D.h"

namespace qr {

class Engine;

// The physics queries and switches game code calls, on the engine they are given (or the engine of the colliders
// they are given). Without a physics world installed they find nothing.
//
// Queries first bring the world up to date with every transform moved since the last step, so a query right after
// a teleport sees the new position. They find every collider whose layer is in `mask` and whose shape truly
// overlaps the query shape (touching counts; no fattened boxes), triggers included, on enabled and simulated bodies
// only. Results come in collider creation order: the order in which the colliders first joined the world, which
// for scene and template data is file order.
class Physics2D {
 public:
  // A box of full `size`, centred at `center`, rotated by `angleDegrees` counter-clockwise.
  static std::vector<Collider2D*> OverlapBoxAll(Engine& engine, Vector2 center, Vector2 size, float angleDegrees,
                                                LayerMask mask = LayerMask::Everything());
  static std::vector<Collider2D*> OverlapCircleAll(Engine& engine, Vector2 center, float radius,
                                                   LayerMask mask = LayerMask::Everything());
  // Every collider whose shape contains the point (edges count).
  static std::vector<Collider2D*> OverlapPointAll(Engine& engine, Vector2 point, LayerMask mask = LayerMask::Everything());

  // The first collider of the matching *All query, or none.
  static Collider2D* OverlapBox(Engine& engine, Vector2 center, Vector2 size, float angleDegrees,
                                LayerMask mask = LayerMask::Everything());
  static Collider2D* OverlapCircle(Engine& engine, Vector2 center, float radius, LayerMask mask = LayerMask::Everything());
  static Collider2D* OverlapPoint(Engine& engine, Vector2 point, LayerMask mask = LayerMask::Everything());

  // Signed distance between two colliders: positive apart, negative by the overlap depth (see ColliderDistance2D).
  static ColliderDistance2D Distance(const Collider2D& a, const Collider2D& b);

  // Two colliders stop (or start again) touching each other, whatever their layers say. Pairs already in contact
  // part at the next step, with the trigger exits that brings.
  static void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b);
  // Puts colliders into the ordered collision group that belongs to `owner` (made on first use, gone with the
  // owner), together and after every earlier member. With `ignoreEarlier` they touch no earlier member; without
  // it they touch them all, though later members joining with the flag ignore them. Each pair is decided in
  // constant time, however large the group; an explicit IgnoreCollision for a pair overrides its group.
  static void JoinCollisionGroup(const std::vector<Collider2D*>& members, const Object& owner, bool ignoreEarlier);
  // Changes the project's collision matrix for the running game and refilters every collider of the two layers.
  static void IgnoreLayerCollision(Engine& engine, int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(const Engine& engine, int layerA, int layerB);

  // Applies every transform change to the world now (queries and the step do this themselves).
  static void SyncTransforms(Engine& engine);
};

}  // namespace qr
