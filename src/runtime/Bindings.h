#pragma once

// What a registration file needs: the registry and every value type a field can have. None of it includes the
// JSON library, so registering a type costs little to compile.

#include "runtime/ActionList.h"
#include "runtime/Assets.h"
#include "runtime/GameObject.h"
#include "runtime/Handle.h"
#include "runtime/Math.h"
#include "runtime/ProjectSettings.h"
#include "runtime/Registry.h"
#include "runtime/Template.h"
#include "runtime/Transform.h"
