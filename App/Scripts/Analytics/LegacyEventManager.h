#pragma once
// LegacyEventManager ("Assembly-CSharp.dll"): the older script interface of
// the analytics facade. Each entry forwards its arguments unchanged to the
// entry of the same name of Corvalin.EventManager, with whatever that does,
// failures included; it writes and raises nothing of its own. Main thread.

#include "App/Scripts/Analytics/EventManager.h"

namespace AppScripts
{
    class LegacyEventManager final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(LegacyEventManager)
    public:
        static void LevelStart(Scripting::StringRef name, Scripting::StringRef mode);
        static void LevelWin(Scripting::StringRef name, Scripting::StringRef mode);
        static void LevelLose(Scripting::StringRef name, Scripting::StringRef mode);
        static void InAppShopButtonClick();
        static void InAppItemButtonClick(Scripting::StringRef name, Scripting::StringRef itemId);
        static void InAppPurchaseCompleted(Scripting::StringRef itemId);
        static void InAppPurchaseFailed(Scripting::StringRef itemId);
        static void InAppPurchaseCancelled(Scripting::StringRef itemId);
        static void InAppPurchaseRefunded(Scripting::StringRef itemId);
        static void InAppPurchaseRestored(bool result);
        static void LootAppend(Scripting::StringRef name, std::int32_t volume);
        static void LootConsume(Scripting::StringRef name, std::int32_t volume, Scripting::StringRef target);
        static void SceneStart(std::int32_t sceneId, Scripting::StringRef name);
        static void ButtonClick(Scripting::StringRef name);
        static void GameOver(Scripting::StringRef mode);
        static void CustomEvent(Scripting::StringRef name, Scripting::Ref<TextDictionary> data);
    };
}
