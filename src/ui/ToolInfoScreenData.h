#pragma once

#include <vector>

#include "flow/SelectableSortingLayer.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Template.h"

namespace quill {

// A first-use explanation: the info screen shown the first time a tool button is clicked (DraggableBehavior's
// "toolInfoScreen") or the remove button is pressed (IngameCanvas's "removeToolInfoScreen"). Opened with
// InfoScreenBehavior::ShowToolInfo. Authored as a record:
//   {"infoScreenPrefab": {"template": "ui/info/ToolLadder"}, "objectsToHighlight": [{"object": "..."}],
//    "mainHighlight": {"object": "..."}, "normalLayer": "Default", "highlightLayer": "GameInfoLayer"}
struct ToolInfoScreenData {
  qr::TemplateRef infoScreenPrefab;  // none: no explanation
  std::vector<qr::Ref<qr::GameObject>> objectsToHighlight;
  qr::Ref<qr::GameObject> mainHighlight;  // the subject of the explanation, lifted as well
  SelectableSortingLayer normalLayer = SelectableSortingLayer::Default;
  SelectableSortingLayer highlightLayer = SelectableSortingLayer::GameInfoLayer;
};

}  // namespace quill
