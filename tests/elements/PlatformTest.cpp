// Hidden platforms and their reveal: look, solidity, the reveal effect and its sound.
#include <gtest/gtest.h>

#include "agent/IdeaTestSupport.h"
#include "elements/PFxBehaviour.h"
#include "elements/PlatformBase.h"
#include "runtime/GameObject.h"
#include "runtime/physics/Collider2D.h"
#include "runtime/render/SpriteRenderer.h"
#include "support/TestSupport.h"

using quill::PlatformBase;

namespace {

// Each test builds its scene through Make, acts on the platform and reads the outcome through the
// helpers. sounds is null until Make has run.
class Platforms : public idea_test::IdeaWorld {
 protected:
  // The shipped platform template, hidden or not, with its sounds recorded.
  PlatformBase* Make(bool hidden, bool useHiddenSprite = true, bool colliderSetting = true) {
    // The text must fit in 512 bytes: snprintf would cut a longer one short and leave broken JSON.
    char scene[512];
    std::snprintf(scene, sizeof scene, R"({"format":1,"objects":[
      {"id":"p","instance":"elements/Platform","set":{"PlatformBase":{"IsHidden":%s,"UseHiddenSprite":%s,
        "ColliderDisabledWhenHidden":%s}}}]})",
                  hidden ? "true" : "false", useHiddenSprite ? "true" : "false", colliderSetting ? "true" : "false");
    auto def = testing_support::CompileScene(*engine, scene);
    EXPECT_TRUE(def);
    engine->LoadSceneNow(def);
    auto* platform = engine->FindObjectOfType<PlatformBase>();
    sounds = platform->gameObject()->AddComponent<idea_test::RecordingSounds>();
    // The recorder must be the platform's sound player: the template's goes.
    for (auto* c : platform->gameObject()->GetComponents<quill::ISoundPlayer>())
      if (c != sounds) engine->Destroy(dynamic_cast<qr::Component*>(c));
    // Destroyed components go at the end of a frame, so this one leaves the recorder as the
    // platform's sound player.
    engine->Frame();
    return platform;
  }
  // Gives "none" for a missing renderer or sprite, so a failed comparison prints a word instead of
  // dereferencing null.
  std::string Sprite(PlatformBase* p) {
    auto* r = p->spriteRenderer.Get();
    return r && r->sprite ? r->sprite->path : "none";
  }
  bool Solid(PlatformBase* p) { return p->GetComponent<qr::Collider2D>()->enabled(); }
  // Returns the first effect found, or null when none is left. The true argument brings in
  // inactive objects too, needed because the effect is inactive until the reveal.
  qr::GameObject* Sparkle() {
    for (auto* fx : engine->FindObjectsOfType<quill::PFxBehaviour>(true)) return fx->gameObject();
    return nullptr;
  }
  idea_test::RecordingSounds* sounds = nullptr;
};

TEST_F(Platforms, AHiddenPlatformShowsItsHiddenLookAndIsNotSolidUntilRevealed) {
  PlatformBase* p = Make(true);
  EXPECT_FALSE(p->IsActivated());
  EXPECT_EQ(Sprite(p), "sprites/elements/platform_hidden.svg");
  EXPECT_FALSE(Solid(p));
  ASSERT_NE(Sparkle(), nullptr);
  EXPECT_FALSE(Sparkle()->activeSelf());

  // Lowered first so that the later check of 1.0 shows Activate setting the opacity, not a default
  // left alone.
  p->spriteRenderer->color.a = 0.4f;
  p->Activate();
  EXPECT_TRUE(p->IsActivated());
  EXPECT_EQ(Sprite(p), "sprites/elements/platform.svg");
  EXPECT_FLOAT_EQ(p->spriteRenderer->color.a, 1.0f) << "full opacity";
  EXPECT_TRUE(Solid(p));
  EXPECT_TRUE(Sparkle()->activeSelf()) << "the reveal effect plays";
  EXPECT_EQ(sounds->Count("event_levelobject_appears"), 1);

  // The effect removes itself when its animation has played.
  Frames(60);
  // Sparkle also finds inactive effects, so null means the object is gone, not just switched off.
  EXPECT_EQ(Sparkle(), nullptr);
}

TEST_F(Platforms, RevealingAVisiblePlatformDoesNothing) {
  PlatformBase* p = Make(false);
  p->Activate();
  EXPECT_EQ(sounds->Count("event_levelobject_appears"), 0);
  EXPECT_FALSE(Sparkle()->activeSelf());
  p->DeActivate();
  EXPECT_TRUE(p->IsActivated()) << "revealed platforms never hide again";
  EXPECT_TRUE(Solid(p));
}

TEST_F(Platforms, SolidityFollowsTheSetting) {
  struct Case {
    bool hidden, setting, solidBefore, solidAfter;
  };
  // Being solid takes both a revealed platform and the setting on. With the setting off the
  // collider stays disabled before and after Activate, hidden or not.
  const Case cases[] = {{true, true, false, true}, {true, false, false, false}, {false, false, false, false},
                        {false, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hidden " << c.hidden << " setting " << c.setting);
    PlatformBase* p = Make(c.hidden, true, c.setting);
    EXPECT_EQ(Solid(p), c.solidBefore);
    p->Activate();
    EXPECT_EQ(Solid(p), c.solidAfter);
  }
}

TEST_F(Platforms, WithoutTheHiddenSpriteAHiddenPlatformIsNotDrawn) {
  PlatformBase* p = Make(true, false);
  // Here hiding switches the renderer off instead of swapping the sprite, so the reveal has to
  // enable it again.
  EXPECT_FALSE(p->spriteRenderer->enabled());
  p->Activate();
  EXPECT_TRUE(p->spriteRenderer->enabled());
  EXPECT_EQ(Sprite(p), "sprites/elements/platform.svg");
}

}  // namespace
