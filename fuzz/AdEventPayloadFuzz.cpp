// Arbitrary bytes as the payload of a native ad event (UTF-8, as the
// engine's send-message hands it over) given to the ad manager's receiver
// in the headless UI scene: every payload raises exactly one hub event,
// unreadable ones included, and nothing escapes.

#include "App/Scripts/Ads/AdRegistration.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/UiTestScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int s_Raised = 0;

void Count()
{
    ++s_Raised;
}

void CountReward(std::int32_t, Scripting::StringRef)
{
    ++s_Raised;
}

void Subscribe()
{
    using namespace AdScripts;
    const auto count = Scripting::NewStaticDelegate<RBAdAction, &Count>();
    for (void (*add)(ActionRef) :
         {&RBBannerEvents::add_OnBannerLoaded, &RBBannerEvents::add_OnBannerShown, &RBBannerEvents::add_OnBannerOther,
          &RBInterstitialEvents::add_OnInterstitialLoaded, &RBInterstitialEvents::add_OnInterstitialShown,
          &RBInterstitialEvents::add_OnInterstitialClosed, &RBInterstitialEvents::add_OnInterstitialOther,
          &RBInterstitialEvents::add_OnVideoLoaded, &RBInterstitialEvents::add_OnVideoShown,
          &RBInterstitialEvents::add_OnVideoClosed, &RBInterstitialEvents::add_OnVideoOther,
          &RBRewardedEvents::add_OnRewardedLoaded, &RBRewardedEvents::add_OnRewardedShown,
          &RBRewardedEvents::add_OnRewardedOther, &RBCrossPromoEvents::add_OnOtherAdEvent})
        add(count);
    RBRewardedEvents::add_OnRewarded(Scripting::NewStaticDelegate<RBRewardHandler, &CountReward>());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_adeventpayload"))
        return 1;
    SetConsoleStream(nullptr);
    new UiTestScene({.createHierarchy = false});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using AdScripts::RBAdManager;
    AdScripts::ResetAdStatics();
    Subscribe();
    s_Raised = 0;
    // The receiver reads only class state: a manager without an object will do.
    const Scripting::Ref<RBAdManager> manager(static_cast<RBAdManager*>(NewScriptingObject(RBAdManager::s_ScriptingClass)));
    try
    {
        manager->onAdEvent(Scripting::NewString(std::string_view(reinterpret_cast<const char*>(data), size)));
    }
    catch (const ThrownScriptingException&)
    {
        std::abort();
    }
    Check(s_Raised == 1);
    return 0;
}
