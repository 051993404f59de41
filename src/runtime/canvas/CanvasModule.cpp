/*
 * Makes the canvas types known to the Registry by name and adds the systems that run them to an
 * engine. RegisterCanvasModule pairs each text name with an enum value, member, setter or method;
 * enums and records come before the components whose fields use them, and base components before
 * those derived from them. InstallCanvasModule works on an engine instead, and hooks the canvas
 * system into rendering.
 */
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/RuntimeModules.h"
#include "runtime/canvas/Button.h"
#include "runtime/canvas/Canvas.h"
#include "runtime/canvas/CanvasGroup.h"
#include "runtime/canvas/CanvasSystem.h"
#include "runtime/canvas/EventSystem.h"
#include "runtime/canvas/GraphicRaycaster.h"
#include "runtime/canvas/Image.h"
#include "runtime/canvas/InputField.h"
#include "runtime/canvas/LayoutGroup.h"
#include "runtime/canvas/RectMask2D.h"
#include "runtime/canvas/RectTransform.h"
#include "runtime/canvas/RichText.h"
#include "runtime/canvas/ScrollRect.h"
#include "runtime/canvas/Text.h"
#include "runtime/canvas/Toggle.h"
#include "runtime/render/Camera.h"
#include "runtime/render/RenderSystem.h"

namespace qr {

void RegisterCanvasModule(Registry& r) {
  // Each string stands apart from the C++ identifier, so an enumerator added to RenderMode has no
  // name here until a pair is added too.
  r.Enum<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                    {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                                    {"WorldSpace", RenderMode::WorldSpace}});
  r.Enum<ScaleMode>("ScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                                  {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
  r.Enum<ImageType>("ImageType", {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
  r.Enum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                    {"Vertical", FillMethod::Vertical},
                                    {"Radial360", FillMethod::Radial360}});
  r.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                    {"UpperCenter", TextAnchor::UpperCenter},
                                    {"UpperRight", TextAnchor::UpperRight},
                                    {"MiddleLeft", TextAnchor::MiddleLeft},
                                    {"MiddleCenter", TextAnchor::MiddleCenter},
                                    {"MiddleRight", TextAnchor::MiddleRight},
                                    {"LowerLeft", TextAnchor::LowerLeft},
                                    {"LowerCenter", TextAnchor::LowerCenter},
                                    {"LowerRight", TextAnchor::LowerRight}});
  r.Enum<Transition>("Transition", {{"None", Transition::None},
                                    {"ColorTint", Transition::ColorTint},
                                    {"SpriteSwap", Transition::SpriteSwap}});
  r.Record<ColorBlock>("ColorBlock")
      .Field("normalColor", &ColorBlock::normalColor)
      .Field("highlightedColor", &ColorBlock::highlightedColor)
      .Field("pressedColor", &ColorBlock::pressedColor)
      .Field("selectedColor", &ColorBlock::selectedColor)
      .Field("disabledColor", &ColorBlock::disabledColor);
  r.Record<SpriteState>("SpriteState")
      .Field("highlightedSprite", &SpriteState::highlightedSprite)
      .Field("pressedSprite", &SpriteState::pressedSprite)
      .Field("selectedSprite", &SpriteState::selectedSprite)
      .Field("disabledSprite", &SpriteState::disabledSprite);

  // Two names differ from their members: sortingLayerName fills the sortingLayer value of name and
  // id, and scaleFactor sets constantScaleFactor, not the computed scale that
  // Canvas::scaleFactor() returns. Positive and AtMost belong to the field just before them, so
  // they bound referenceResolution to above 0 and at most 16384.
  r.Component<Canvas>("Canvas")
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Field("sortingLayerName", &Canvas::sortingLayer)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("uiScaleMode", &Canvas::uiScaleMode)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Positive()
      .AtMost(16384)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("scaleFactor", &Canvas::constantScaleFactor);
  r.Component<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  r.Component<GraphicRaycaster>("GraphicRaycaster");
  // Field takes the address of a member, while Property takes a setter, so offsetMin and offsetMax
  // are applied by calling a method on the RectTransform.
  r.Component<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Property("offsetMin", &RectTransform::SetOffsetMin)
      .Property("offsetMax", &RectTransform::SetOffsetMax);
  // Image, Text, RichText and InputFieldCaret name this entry as their Base, so color and
  // raycastTarget are listed only once, here.
  r.Component<Graphic>("Graphic").Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  // fillAmount is the one entry with a setter, so a value from data takes the path through
  // SetFillAmount instead of landing in the member directly.
  r.Component<Image>("Image")
      .Base<Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Property("fillAmount", &Image::SetFillAmount)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("preserveAspect", &Image::preserveAspect);
  // Each Range limits the field before it: fontSize to 1 through 1000, outlineWidth to 0 through
  // 100. A new field put between a field and its Range would take the limit over.
  r.Component<Text>("Text")
      .Base<Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Range(1, 1000)
      .Field("bold", &Text::bold)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("ellipsis", &Text::ellipsis)
      .Field("outlineColor", &Text::outlineColor)
      .Field("outlineWidth", &Text::outlineWidth)
      .Range(0, 100)
      .Operation("SetText", &Text::SetText);
  // Button, Toggle and InputField build on this entry, so a field added here reaches all three.
  r.Component<Selectable>("Selectable")
      .Field("interactable", &Selectable::interactable)
      .Field("transition", &Selectable::transition)
      .Field("targetGraphic", &Selectable::targetGraphic)
      .Field("colors", &Selectable::colors)
      .Field("spriteState", &Selectable::spriteState)
      .Operation("SetInteractable", &Selectable::SetInteractable);
  // Press is offered as an operation, so a bound call can click the button; it still does nothing
  // while the button is inactive or not interactable.
  r.Component<Button>("Button").Base<Selectable>().Field("onClick", &Button::onClick).Operation("Press",
                                                                                                  &Button::Press);
  // Setting isOn as data and calling SetIsOn are separate paths: the first uses
  // SetIsOnWithoutNotify, the second the method that bound calls name.
  r.Component<Toggle>("Toggle")
      .Base<Selectable>()
      .Property("isOn", &Toggle::SetIsOnWithoutNotify)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Operation("SetIsOn", &Toggle::SetIsOn);

  // Mirrors the Text entry except for ellipsis, which has no counterpart here; a limit changed in
  // one is not changed in the other.
  r.Component<RichText>("RichText")
      .Base<Graphic>()
      .Field("text", &RichText::text)
      .Field("fontSize", &RichText::fontSize)
      .Range(1, 1000)
      .Field("bold", &RichText::bold)
      .Field("alignment", &RichText::alignment)
      .Field("wrap", &RichText::wrap)
      .Field("outlineColor", &RichText::outlineColor)
      .Field("outlineWidth", &RichText::outlineWidth)
      .Range(0, 100)
      .Operation("SetText", &RichText::SetText);
  // As data, text goes through SetTextWithoutNotify, while the SetText operation is the one for
  // calls. characterLimit may be 0 but not negative; caretWidth and caretBlinkRate are each held
  // to 0 through 100.
  r.Component<InputField>("InputField")
      .Base<Selectable>()
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Property("text", &InputField::SetTextWithoutNotify)
      .Field("characterLimit", &InputField::characterLimit)
      .NotNegative()
      .Field("readOnly", &InputField::readOnly)
      .Field("onFocusSelectAll", &InputField::onFocusSelectAll)
      .Field("caretColor", &InputField::caretColor)
      .Field("selectionColor", &InputField::selectionColor)
      .Field("caretWidth", &InputField::caretWidth)
      .Range(0, 100)
      .Field("caretBlinkRate", &InputField::caretBlinkRate)
      .Range(0, 100)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Field("onSubmit", &InputField::onSubmit)
      .Operation("SetText", &InputField::SetText)
      .Operation("ActivateInputField", &InputField::ActivateInputField)
      .Operation("DeactivateInputField", &InputField::DeactivateInputField);
  r.Component<InputFieldCaret>("InputFieldCaret").Base<Graphic>();
  r.Component<RectMask2D>("RectMask2D");
  r.Enum<FitMode>("FitMode", {{"Unconstrained", FitMode::Unconstrained}, {"PreferredSize", FitMode::PreferredSize}});
  r.Record<RectOffset>("RectOffset")
      .Field("left", &RectOffset::left)
      .Field("right", &RectOffset::right)
      .Field("top", &RectOffset::top)
      .Field("bottom", &RectOffset::bottom);
  r.Component<VerticalLayoutGroup>("VerticalLayoutGroup")
      .Field("padding", &VerticalLayoutGroup::padding)
      .Field("spacing", &VerticalLayoutGroup::spacing)
      .Field("childControlWidth", &VerticalLayoutGroup::childControlWidth);
  r.Component<ContentSizeFitter>("ContentSizeFitter").Field("verticalFit", &ContentSizeFitter::verticalFit);
  // Range applies to decelerationRate alone; scrollSensitivity after it has no limit. The
  // normalized positions can be set only by operation, not as fields.
  r.Component<ScrollRect>("ScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Range(0, 1)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Operation("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition)
      .Operation("SetHorizontalNormalizedPosition", &ScrollRect::SetHorizontalNormalizedPosition);
}

void InstallCanvasModule(Engine& engine) {
  // The CanvasSystem stands for the whole module: once it is there, a repeated call adds nothing,
  // neither a second EventSystem nor a second render source.
  if (engine.GetSystem<CanvasSystem>()) return;
  auto& cs = engine.AddSystem<CanvasSystem>(engine);
  engine.AddSystem<EventSystem>(engine);
  // The RenderSystem has to be in the engine already. Without one the canvas system is not added
  // as a source, and a later call returns at the check above.
  if (auto* rs = RenderSystem::Of(engine)) rs->AddSource(&cs);
}

}  // namespace qr
