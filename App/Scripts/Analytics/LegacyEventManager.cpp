/*
 * Passes calls made through the older class on to the static methods of Corvalin::EventManager,
 * reached through the Target alias. The methods keep no state and check no argument, so a null
 * text or a negative volume arrives at the target as given. Each call finishes inside the target
 * before control returns, and an exception raised there passes straight through to the caller.
 */
#include "App/Scripts/Analytics/LegacyEventManager.h"

namespace AppScripts
{
    using Scripting::StringRef;
    using Target = Corvalin::EventManager;

    // The class-wide state the target relies on is made with its statics, so
    // forwarding is all there is to do.
    void LegacyEventManager::LevelStart(StringRef name, StringRef mode) { Target::LevelStart(name, mode); }
    void LegacyEventManager::LevelWin(StringRef name, StringRef mode) { Target::LevelWin(name, mode); }
    void LegacyEventManager::LevelLose(StringRef name, StringRef mode) { Target::LevelLose(name, mode); }
    void LegacyEventManager::InAppShopButtonClick() { Target::InAppShopButtonClick(); }
    void LegacyEventManager::InAppItemButtonClick(StringRef name, StringRef itemId)
    {
        Target::InAppItemButtonClick(name, itemId);
    }
    void LegacyEventManager::InAppPurchaseCompleted(StringRef itemId) { Target::InAppPurchaseCompleted(itemId); }
    void LegacyEventManager::InAppPurchaseFailed(StringRef itemId) { Target::InAppPurchaseFailed(itemId); }
    void LegacyEventManager::InAppPurchaseCancelled(StringRef itemId) { Target::InAppPurchaseCancelled(itemId); }
    void LegacyEventManager::InAppPurchaseRefunded(StringRef itemId) { Target::InAppPurchaseRefunded(itemId); }
    void LegacyEventManager::InAppPurchaseRestored(bool result) { Target::InAppPurchaseRestored(result); }
    void LegacyEventManager::LootAppend(StringRef name, std::int32_t volume) { Target::LootAppend(name, volume); }
    void LegacyEventManager::LootConsume(StringRef name, std::int32_t volume, StringRef target)
    {
        Target::LootConsume(name, volume, target);
    }
    // The id comes before the name here and in the target; the order is turned round only at the
    // native entry point.
    void LegacyEventManager::SceneStart(std::int32_t sceneId, StringRef name) { Target::SceneStart(sceneId, name); }
    void LegacyEventManager::ButtonClick(StringRef name) { Target::ButtonClick(name); }
    void LegacyEventManager::GameOver(StringRef mode) { Target::GameOver(mode); }
    void LegacyEventManager::CustomEvent(StringRef name, Scripting::Ref<TextDictionary> data)
    {
        // Only the reference is handed on: the entries are not copied here, and a null dictionary
        // is left for the target to deal with.
        Target::CustomEvent(name, data);
    }
}
