#pragma once
// What the Animator's script-facing tests share: their scene holds no UI
// hierarchy. The program's environment (AnimationScriptingClassesTests.cpp)
// starts the script runtime once.

#include "Tests/Support/UiTestScene.h"

inline UiTestScene::Options EmptyAnimatorScene()
{
    UiTestScene::Options options;
    options.createHierarchy = false;
    return options;
}
