#pragma once

#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace quill {

// A first-use explanation: the info screen opened the first time a tool is taken by a click (per tool button) or
// the remove button is pressed (the HUD's). An empty infoScreenPrefab means no explanation. The screen is opened
// through FlowHooks::showInfoScreen (the info screens install it), paused, with the highlighted objects lifted
// above the dimming.
struct ToolInfoScreenData {
  qr::TemplateRef infoScreenPrefab;
  std::vector<qr::Ref<qr::GameObject>> objectsToHighlight;
  qr::Ref<qr::GameObject> mainHighlight;
  SelectableSortingLayer normalLayer = SelectableSortingLayer::Default;
  SelectableSortingLayer highlightLayer = SelectableSortingLayer::GameInfoLayer;
};

}  // namespace quill
