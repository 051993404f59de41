#pragma once

#include <cstdint>

namespace quill {

// The two drawing layers info screens move objects between: the scene's normal one and the one above the dimmed
// background. Values index the project's sorting layers ("Default", "GameInfoLayer").
enum class SelectableSortingLayer : int32_t { Default = 0, GameInfoLayer = 1 };

}  // namespace quill
