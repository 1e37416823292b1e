#pragma once
// Shared by the files of the runtime scene manager only.

class RuntimeSceneManager;

// Sets the pointer that GetRuntimeSceneManager answers (creation and
// destruction of the manager).
void SetRuntimeSceneManagerInternal(RuntimeSceneManager* manager);
