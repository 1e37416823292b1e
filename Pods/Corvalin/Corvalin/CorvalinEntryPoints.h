#pragma once
// The C entry points through which the app's scripts log analytics events:
// UTF-8, zero-terminated texts (a null pointer is none) and JSON texts of an
// object (anything else, or over 1 MiB, is no dictionary). Each calls the
// collector, so its event gate applies. Main thread.

#include <cstdint>

extern "C"
{
    void _qnButtonClick(const char* name);
    void _qnSceneStart(const char* name, std::int32_t sceneId);
    void _qnLevelStart(const char* name, const char* mode);
    void _qnLevelWin(const char* name, const char* mode);
    void _qnLevelLose(const char* name, const char* mode);
    void _qnLootAppend(const char* name, std::int32_t volume);
    void _qnLootConsume(const char* name, std::int32_t volume, const char* target);
    void _qnGameOver(const char* mode);
    void _qnInAppShopButtonClick();
    void _qnInAppItemButtonClick(const char* name, const char* itemId);
    void _qnInAppPurchaseCompleted(const char* itemId);
    void _qnInAppPurchaseFailed(const char* itemId);
    void _qnInAppPurchaseCancelled(const char* itemId);
    void _qnInAppPurchaseRefunded(const char* itemId);
    void _qnInAppPurchaseRestored(bool result);
    void _qnCustomEvent(const char* json);
    void _qnLogEvent(const char* name);
    void _qnLogEventWithData(const char* name, const char* json);
    void _qnLogTimedEvent(const char* name);
    void _qnLogTimedEventWithData(const char* name, const char* json);
    void _qnEndTimedEvent(const char* name);
    void _qnStubTextA(const char* a, const char* b, const char* c, const char* d);
    void _qnStubTextB(const char* a, const char* b, const char* c, const char* d);
    void _qnStubA();
    void _qnStubB();
}
