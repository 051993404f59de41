#include "ui/InfoScreenBehavior.h"

#include <algorithm>

#include "flow/GInstance.h"
#include "flow/LevelData.h"
#include "flow/SpawnBehavior.h"
#include "placement/DraggableBehavior.h"
#include "placement/ToolInfoScreenData.h"
#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/Toggle.h"
#include "runtime/render/Camera.h"
#include "runtime/render/MeshRenderer.h"
#include "runtime/render/SpriteRenderer.h"
#include "services/SoundBankPlayer.h"
#include "ui/IngameCanvas.h"

namespace quill {

namespace {

// The engine's open screens: one list per engine, so every test engine starts with none.
class InfoScreenRegistry : public qr::EngineSystem {
 public:
  std::vector<qr::Ref<InfoScreenBehavior>> screens;
};

InfoScreenRegistry& Registry(qr::Engine& engine) {
  if (auto* r = engine.GetSingleton<InfoScreenRegistry>()) return *r;
  auto& r = engine.AddSystem<InfoScreenRegistry>();
  engine.SetSingleton<InfoScreenRegistry>(&r);
  return r;
}

// The running level's controller; none outside a level (also once its scene is gone).
LevelData* Level(qr::Engine& engine) {
  LevelData* ld = GInstance::LD(engine);
  return qr::Alive(ld) ? ld : nullptr;
}

SpawnBehavior* Avatar(qr::Engine& engine) {
  LevelData* ld = Level(engine);
  return ld ? ld->spawner.Get() : nullptr;
}

IngameCanvas* Hud(qr::Engine& engine) {
  LevelData* ld = Level(engine);
  return ld ? dynamic_cast<IngameCanvas*>(ld->canvas.Get()) : nullptr;
}

// A tool button (or anything holding one) lifted above the dimming must not start a drag from there.
bool HasDraggableAtOrBelow(qr::GameObject* go) { return go->GetComponentInChildren<DraggableBehavior>(true); }

}  // namespace

// ---- registry ---------------------------------------------------------------------------------------------------

bool InfoScreenBehavior::isInfoScreenVisible(qr::Engine& engine) {
  auto& list = Registry(engine).screens;
  if (!list.empty() && std::none_of(list.begin(), list.end(), [](const auto& s) { return s.Get() != nullptr; }))
    list.clear();
  return !list.empty();
}

const std::vector<qr::Ref<InfoScreenBehavior>>& InfoScreenBehavior::currentScreens(qr::Engine& engine) {
  return Registry(engine).screens;
}

// ---- opening ----------------------------------------------------------------------------------------------------

InfoScreenBehavior* InfoScreenBehavior::Show(qr::Engine& engine, const qr::TemplateRef& infoScreenPrefab,
                                             qr::Transform* gameCanvas, std::function<void()> callbackPrev,
                                             std::function<void()> callback,
                                             const std::vector<qr::Ref<qr::GameObject>>* toHighlight,
                                             qr::GameObject* mainHighlight, SelectableSortingLayer layer,
                                             SelectableSortingLayer defaultLayer, bool pause, bool isTutorialScreen) {
  if (!infoScreenPrefab) return nullptr;
  qr::GameObject* go = engine.Instantiate(infoScreenPrefab, gameCanvas);
  if (!go) return nullptr;  // the template's errors are logged
  auto* screen = go->GetComponent<InfoScreenBehavior>();
  if (!screen) {
    qr::Log::Error("Info screen template " + qr::Quote(infoScreenPrefab.name()) +
                   " has no InfoScreenBehavior on its root; nothing is shown");
    engine.Destroy(go);
    return nullptr;
  }
  LevelData* ld = Level(engine);
  screen->wasPausedBefore = ld && ld->IsGamePaused();
  if (pause) {
    screen->didPause = true;
    if (ld) ld->SetGamePaused(true, true);
  }
  screen->callbackPrevious = std::move(callbackPrev);
  screen->callback = std::move(callback);
  screen->isTutorialScreen = isTutorialScreen;
  SetSortingLayer(toHighlight, mainHighlight, layer);
  screen->hasHighlighted = toHighlight != nullptr;
  if (toHighlight) screen->highlighted = *toHighlight;
  screen->mainHighlight = mainHighlight;
  screen->defaultLayer = defaultLayer;
  Registry(engine).screens.emplace_back(screen);
  return screen;
}

InfoScreenBehavior* InfoScreenBehavior::ShowToolInfo(qr::Engine& engine, const ToolInfoScreenData& data,
                                                     qr::Transform* gameCanvas, std::function<void()> onContinue) {
  InfoScreenBehavior* screen = nullptr;
  if (data.infoScreenPrefab)
    screen = Show(engine, data.infoScreenPrefab, gameCanvas, nullptr, onContinue, &data.objectsToHighlight,
                  data.mainHighlight.Get(), data.highlightLayer, data.normalLayer, true, false);
  if (!screen && onContinue) onContinue();
  return screen;
}

// ---- layers -----------------------------------------------------------------------------------------------------

int InfoScreenBehavior::GetSortingLayerID(const qr::Engine& engine, SelectableSortingLayer layer) {
  auto& project = const_cast<qr::Engine&>(engine).project();
  return project.SortingLayerIndex(layer == SelectableSortingLayer::GameInfoLayer ? "GameInfoLayer" : "Default");
}

void InfoScreenBehavior::SetSortingLayer(const std::vector<qr::Ref<qr::GameObject>>* toHighlight,
                                         qr::GameObject* mainHighlight, SelectableSortingLayer layer) {
  if (toHighlight)
    for (const auto& obj : *toHighlight) SetAssetLayerID(obj.Get(), layer, true);
  SetAssetLayerID(mainHighlight, layer, true);
}

void InfoScreenBehavior::SetAssetLayerID(qr::GameObject* object, SelectableSortingLayer layer, bool disableRaycaster) {
  if (!qr::Alive(object)) return;
  const int id = GetSortingLayerID(object->engine(), layer);
  if (id < 0) return;  // a project without the layer: SortingLayerIndex has nothing to move to
  if (auto* sprite = object->GetComponent<qr::SpriteRenderer>()) {
    sprite->SetSortingLayerID(id);
    return;
  }
  if (layer == SelectableSortingLayer::GameInfoLayer) {
    if (auto* mesh = object->GetComponent<qr::MeshRenderer>()) {
      mesh->SetSortingLayerID(id);
      return;
    }
    qr::Canvas* canvas = object->GetComponent<qr::Canvas>();
    if (!canvas) {
      // Only an interface element can be drawn by a canvas of its own. A level object that draws nothing (an
      // opener's trigger area) is left alone: a canvas added there would be a root canvas and move it onto the
      // screen.
      if (!object->GetComponent<qr::RectTransform>()) return;
      canvas = object->AddComponent<qr::Canvas>();
    }
    canvas->SetEnabled(true);
    canvas->SetOverrideSorting(true);
    canvas->SetSortingLayerID(id);
    const bool draggable = HasDraggableAtOrBelow(object);
    auto* receiver = object->GetComponent<qr::GraphicRaycaster>();
    if (receiver && (draggable || disableRaycaster)) receiver->SetEnabled(false);
    else if (!receiver && !disableRaycaster) object->AddComponent<qr::GraphicRaycaster>();
    return;
  }
  qr::Canvas* canvas = object->GetComponent<qr::Canvas>();
  if (!canvas) return;
  canvas->SetSortingLayerID(id);
  canvas->SetOverrideSorting(false);
  if (auto* receiver = object->GetComponent<qr::GraphicRaycaster>()) receiver->SetEnabled(true);
  else if (object->GetComponentInParent<qr::Button>() || object->GetComponentInParent<qr::Toggle>())
    object->AddComponent<qr::GraphicRaycaster>();
}

// ---- the screen's life ------------------------------------------------------------------------------------------

void InfoScreenBehavior::Start() {
  if (closed_) return;
  audioSource = GetComponent<qr::AudioSource>();
  if (qr::Canvas* fg = ForegroundCanvas.Get()) {
    const int id = GetSortingLayerID(engine(), SelectableSortingLayer::GameInfoLayer);
    if (id >= 0) fg->SetSortingLayerID(id);
  }
  if (SpawnBehavior* avatar = Avatar(engine())) avatar->SetTalkingAnimation(true);
  soundPlayer = GetComponent<SoundBankPlayer>();
  if (SoundBankPlayer* sp = soundPlayer.Get(); sp && !InfoScreenSound.empty())
    sp->PlaySound(InfoScreenSound, audioSource.Get());
  stopTalkingTime = engine().time().RealTime() + talkDuration;

  if (isTutorialScreen && UsePreviosNextBtnsForTutorial) {
    if (qr::GameObject* p = TutorialBtnPanel.Get()) p->SetActive(true);
    if (qr::GameObject* p = InfoBtnPanel.Get()) p->SetActive(false);
    qr::GameObject* top = InfoBubbleTop.Get();
    if (qr::GameObject* hint = InfoContinueTextTop.Get(); top && hint && top->activeSelf()) hint->SetActive(false);
    qr::GameObject* bottom = InfoBubbleBottom.Get();
    if (qr::GameObject* hint = InfoContinueTextBottom.Get(); bottom && hint && bottom->activeSelf())
      hint->SetActive(false);
  }
  if (IngameCanvas* hud = Hud(engine())) hud->EnableHelpBtn(false);
  PlaceBubble();
  LiftAvatar(true);
}

void InfoScreenBehavior::Update() {
  SpawnBehavior* avatar = Avatar(engine());
  // Real time runs on while the screen pauses the game, so the avatar falls silent after talkDuration.
  if (avatar && avatar->isTalking && engine().time().RealTime() > stopTalkingTime) avatar->SetTalkingAnimation(false);
}

void InfoScreenBehavior::OnInfoPressed() { Close(callback); }

void InfoScreenBehavior::OnBackPressed() { Close(callbackPrevious); }

void InfoScreenBehavior::OnSkipTutorialPressed() {
  if (GInstance* game = GInstance::Get(engine())) game->SetSkipTutorials(true);
  Close(callbackOnSkip ? callbackOnSkip : callback);
}

void InfoScreenBehavior::Close(std::function<void()> action) {
  // Two buttons pressed in one frame close the screen once.
  if (closed_) return;
  closed_ = true;
  qr::Engine& e = engine();
  auto& list = Registry(e).screens;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& s) { return s.Get() == this; }), list.end());

  SetSortingLayer(hasHighlighted ? &highlighted : nullptr, mainHighlight.Get(), defaultLayer);
  highlighted.clear();
  hasHighlighted = false;
  mainHighlight = nullptr;

  LevelData* ld = Level(e);
  if (didPause && ld) ld->SetGamePaused(wasPausedBefore, false);

  // The action may open the next screen of a chain: this one has left the registry and restored the pause, so
  // the next records the state from before the chain and the registry is never empty in between.
  if (action) action();

  // The screen's own source goes with it; the click sound plays on the level's.
  if (!soundPlayer) soundPlayer = GetComponent<SoundBankPlayer>();
  if (SoundBankPlayer* sp = soundPlayer.Get(); sp && !ClickInfoSound.empty())
    sp->PlaySound(ClickInfoSound, ld ? ld->levelAudioSource.Get() : nullptr);
  if (SpawnBehavior* avatar = Avatar(e)) avatar->SetTalkingAnimation(false);
  if (IngameCanvas* hud = Hud(e)) hud->EnableHelpBtn(true);
  if (!isInfoScreenVisible(e)) LiftAvatar(false);
  e.Destroy(gameObject());
}

// ---- presentation -------------------------------------------------------------------------------------------

void InfoScreenBehavior::LiftAvatar(bool lift) {
  if (!liftAvatar) return;
  SpawnBehavior* avatar = Avatar(engine());
  if (!avatar) return;
  SetAssetLayerID(avatar->gameObject(),
                  lift ? SelectableSortingLayer::GameInfoLayer : SelectableSortingLayer::Default, true);
}

void InfoScreenBehavior::PlaceBubble() {
  if (!placeBubbleAtAvatar) return;
  qr::GameObject* bubbleObj = InfoBubbleTop.Get();
  if (!bubbleObj || !bubbleObj->activeSelf()) bubbleObj = InfoBubbleBottom.Get();
  if (!bubbleObj || !bubbleObj->activeSelf()) return;
  auto* bubble = bubbleObj->GetComponent<qr::RectTransform>();
  auto* root = GetComponent<qr::RectTransform>();
  SpawnBehavior* avatar = Avatar(engine());
  qr::Camera* camera = qr::Camera::main(engine());
  if (!bubble || !root || !avatar || !camera) return;

  // The bubble hangs just under the avatar, its tail's tip at the avatar's feet, in the canvas units of the screen's
  // own rectangle, which the layout has to have placed first.
  if (auto* cs = qr::CanvasSystem::Of(engine())) cs->Layout();
  const qr::Rect area = root->screenRect();
  const qr::Vector2 size{root->rect().width, root->rect().height};
  if (area.width <= 0 || area.height <= 0 || size.x <= 0 || size.y <= 0) return;
  const float scale = area.width / size.x;  // pixels per canvas unit

  qr::Vector3 foot = avatar->transform()->position();
  if (auto* sprite = avatar->GetComponent<qr::SpriteRenderer>()) {
    const qr::Bounds b = sprite->bounds();
    foot = {b.center.x, b.Min().y, foot.z};
  }
  const qr::Vector3 screen = camera->WorldToScreenPoint(foot);
  constexpr float kGap = 6;  // between the avatar's feet and the tail's tip, canvas units
  const qr::Vector2 tip{(screen.x - area.x) / scale, (screen.y - area.y) / scale - kGap};

  // The tail's tip above the bubble's pivot: the tail stands on the bubble's top edge, which is where the bubble
  // hangs from (pivot y 1).
  const qr::Vector2 bsize = bubble->sizeDelta;
  const qr::Vector2 pivot = bubble->pivot;
  float tipAbove = 0;
  if (qr::RectTransform* tail = BubbleTail.Get())
    tipAbove = (tail->anchorMin.y - pivot.y) * bsize.y + tail->anchoredPosition.y + tail->sizeDelta.y * (1 - tail->pivot.y);

  // Keep the whole bubble inside the picture; the tail follows the avatar along the bubble's top edge.
  bubble->anchorMin = bubble->anchorMax = {0, 0};
  constexpr float kMargin = 16;
  const float minX = kMargin + bsize.x * pivot.x, maxX = size.x - kMargin - bsize.x * (1 - pivot.x);
  const float minY = kMargin + bsize.y * pivot.y, maxY = size.y - kMargin - bsize.y * (1 - pivot.y);
  qr::Vector2 at{tip.x, tip.y - tipAbove};
  at.x = minX <= maxX ? std::clamp(at.x, minX, maxX) : size.x * 0.5f;
  at.y = minY <= maxY ? std::clamp(at.y, minY, maxY) : size.y * 0.5f;
  bubble->SetAnchoredPosition(at);
  if (qr::RectTransform* tail = BubbleTail.Get()) {
    const float reach = std::max(0.0f, bsize.x * 0.5f - tail->sizeDelta.x * 0.5f - 24);
    qr::Vector2 p = tail->anchoredPosition;
    p.x = std::clamp(tip.x - at.x, -reach, reach);
    tail->SetAnchoredPosition(p);
  }
}

}  // namespace quill
