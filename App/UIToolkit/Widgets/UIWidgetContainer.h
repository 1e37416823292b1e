#pragma once
// The common base of the toolkit's layout containers; it adds nothing of its
// own. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class UIWidgetContainer : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIWidgetContainer)
};
