#pragma once
// The native side of the scene and resource-search internal calls: a
// scene's name (null when no scene has the handle) and build index (-1),
// the active scene's handle, the script load (null when the scene was not
// found), and every loaded object of a type.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

ScriptingStringPtr Scene_GetNameInternal(std::int32_t handle);
std::int32_t Scene_GetBuildIndexInternal(std::int32_t handle);
void SceneManager_INTERNAL_CALL_GetActiveScene(std::int32_t* scene);
ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, std::int32_t buildIndex,
                                                                std::int32_t additive,
                                                                std::int32_t mustCompleteNextFrame);
ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr systemType);
