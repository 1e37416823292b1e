// Arbitrary bytes as the ad client's two configuration files (UTF-8, the
// first byte splitting them), each parsed as the loader does, in the
// headless UI scene. A refusal or a missing member is the file's own
// fault and ends its parse; what matters is that nothing crashes and that
// a record marked loaded holds every value its checks require.

#include "App/Scripts/Ads/AdRegistration.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Support/UiTestScene.h"

#include <algorithm>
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

bool Filled(const Scripting::StringRef& text)
{
    return text != nullptr && text->GetLength() > 0;
}

// The parse as the loader's guard runs it: what it raises is the file's.
void Parse(void (*parse)(Scripting::StringRef), const std::uint8_t* data, std::size_t size)
{
    try
    {
        parse(Scripting::NewString(std::string_view(reinterpret_cast<const char*>(data), size)));
    }
    catch (const ThrownScriptingException&)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_adclientconfig"))
        return 1;
    SetConsoleStream(nullptr);
    new UiTestScene({.createHierarchy = false});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace AdScripts;
    if (size == 0)
        return 0;
    ResetAdStatics();
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    Parse(&RBAdConfigLoader::ParseSettings, data + 1, split);
    Parse(&RBAdConfigLoader::ParseOptions, data + 1 + split, size - 1 - split);
    if (RBAdSettingsConfig::isLoaded)
    {
        Check(Filled(RBAdSettingsConfig::primaryText) && Filled(RBAdSettingsConfig::secondaryText) &&
              Filled(RBAdSettingsConfig::tertiaryText) && Filled(RBAdSettingsConfig::modeText));
        Check(RBAdConfigLoader::IsAllowed(RBAdSettingsConfig::choice, RBAdConfigLoader::settingsChoices));
        Check(RBAdSettingsConfig::textList != nullptr);
        Check(RBAdConfigLoader::GetSettingsSnapshot() != nullptr);
    }
    if (RBAdOptionsConfig::isLoaded)
    {
        Check(RBAdConfigLoader::IsAllowed(RBAdOptionsConfig::mode, RBAdConfigLoader::modes));
        Check(RBAdConfigLoader::IsAllowed(RBAdOptionsConfig::pairFirst, RBAdConfigLoader::firstPairChoices));
        Check(RBAdConfigLoader::IsAllowed(RBAdOptionsConfig::pairSecond, RBAdConfigLoader::secondPairChoices));
        Check(RBAdConfigLoader::IsAllowed(RBAdOptionsConfig::variant, RBAdConfigLoader::variants));
        Check(RBAdOptionsConfig::firstList != nullptr && RBAdOptionsConfig::secondList != nullptr);
        Check(RBAdConfigLoader::GetOptionsSnapshot() != nullptr);
    }
    ResetAdStatics();
    return 0;
}
