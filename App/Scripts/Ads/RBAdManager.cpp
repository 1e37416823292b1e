#include "App/Scripts/Ads/RBAdManager.h"

#include "App/Scripts/Ads/AdText.h"
#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"

namespace AdScripts
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using ObjectRef = Ref<System::Object>;

    namespace
    {
        Ref<JsonObject> ReadOptionsFile(StringRef& path)
        {
            path = RBAdConfigLoader::StreamingAssetPath(RBAdConfigLoader::kOptionsFileName);
            return RBJson::AsObject(RBJson::Deserialize(System::IO::File::ReadAllText(path)));
        }

        // The member removed and added again with the value; the file then
        // holds the whole object, laid out.
        void StoreOption(const char16_t* key, bool value)
        {
            StringRef path;
            const Ref<JsonObject> root = ReadOptionsFile(path);
            if (root == nullptr)
                return;
            root->Remove(Text(key));
            root->Add(Text(key), RBJson::BoxBool(value));
            System::IO::File::WriteAllText(path, RBJson::PrettyPrint(RBJson::Serialize(root)));
        }
    }

    void RBAdManager::Construct()
    {
        forwardEngineEvents = true;
        lastLevelName = Text(u"");
        lastTimeScale = 1.0f;
    }

    void RBAdManager::LoadSettingsFromOptionsFile()
    {
        StringRef path;
        const Ref<JsonObject> root = ReadOptionsFile(path);
        if (root == nullptr)
            return;
        forwardEngineEvents =
            !Scripting::Unbox<Scripting::Bool>(root->get_Item(Text(RBAdConfigLoader::kDisableEngineEventsKey)));
        applyCrossPromoOnce = Scripting::Unbox<Scripting::Bool>(root->get_Item(Text(RBAdConfigLoader::kApplyCrossPromoOnceKey)));
    }

    void RBAdManager::StoreEngineEventsToOptionsFile()
    {
        StoreOption(RBAdConfigLoader::kDisableEngineEventsKey, !forwardEngineEvents);
    }

    void RBAdManager::StoreCrossPromoToOptionsFile()
    {
        StoreOption(RBAdConfigLoader::kApplyCrossPromoOnceKey, applyCrossPromoOnce);
    }

    void RBAdManager::OnCrossPromoMessage(StringRef)
    {
        RBAdMediation::CrossPromoCallback();
    }

    void RBAdManager::OnAdDisabledMessage(StringRef answer)
    {
        RBAdMediation::AdDisabledCallback(answer != nullptr ? answer : Text(u""));
    }

    StringRef RBAdManager::get_listenerName()
    {
        if (listenerName == nullptr)
            listenerName = Text(u"");
        return listenerName;
    }

    StringRef RBAdManager::get_historyText()
    {
        if (historyText == nullptr)
            historyText = Text(u"");
        return historyText;
    }

    void RBAdManager::AppendHistory(std::u16string_view text)
    {
        historyText = Text(Units(get_historyText()) + std::u16string(text));
    }

    Ref<RBScriptLogger> RBAdManager::get_logger()
    {
        if (logger == nullptr)
            logger = RBScriptLogger::Create(Text(kLoggerPrefix));
        return logger;
    }

    void RBAdManager::ResetStatics()
    {
        historyText = nullptr;
        logger = nullptr;
        listenerName = nullptr;
    }
}
