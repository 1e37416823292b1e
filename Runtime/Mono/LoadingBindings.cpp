#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Files/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundleRequest.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/SceneBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/UnloadUnusedAssetsOperation.h"

#include <vector>

// ---- TextAsset ----

ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    // Read as a C string: the managed text ends at the first NUL byte.
    return NewScriptingString(ResolveScriptingReceiver<TextAsset>(self)->GetScript().c_str());
}

ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    const LabelledString& script = ResolveScriptingReceiver<TextAsset>(self)->GetScript();
    return NewScriptingByteArray(script.data(), script.size());
}

// ---- AsyncOperation ----

namespace
{
    AsyncOperation& Operation(ScriptingObjectPtr self)
    {
        return *ResolveScriptingCompanion<AsyncOperation>(self, kCompanionMissingGetRef);
    }

    // A companion of another kind of operation counts as missing.
    template <class T>
    T& OperationOf(ScriptingObjectPtr self)
    {
        T* operation = dynamic_cast<T*>(&Operation(self));
        if (operation == nullptr)
            RaiseNullReferenceException("%s", kCompanionMissingGetRef);
        return *operation;
    }

    // The script's handle of an operation: the wrapper takes the caller's
    // reference, which its finalizer gives back.
    ScriptingObjectPtr WrapOperation(AsyncOperation* operation)
    {
        if (operation == nullptr)
            return nullptr;
        const ScriptingClassPtr klass = GetCoreScriptingClasses().m_AsyncOperation;
        ScriptingObjectPtr wrapper = klass != nullptr ? NewScriptingObject(klass) : nullptr;
        if (wrapper == nullptr)
        {
            operation->Release();
            return nullptr;
        }
        SetCachedPtrOnScriptingObject(wrapper, operation);
        return wrapper;
    }
}

void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    AsyncOperation& operation = Operation(self);
    // Cleared first so a second destroy raises instead of releasing twice.
    SetCachedPtrOnScriptingObject(self, nullptr);
    operation.Release();
}

std::int32_t AsyncOperation_get_isDone(ScriptingObjectPtr self) { return Operation(self).IsDone() ? 1 : 0; }
float AsyncOperation_get_progress(ScriptingObjectPtr self) { return Operation(self).GetProgress(); }
std::int32_t AsyncOperation_get_priority(ScriptingObjectPtr self) { return Operation(self).GetPriority(); }

void AsyncOperation_set_priority(ScriptingObjectPtr self, std::int32_t priority)
{
    AsyncOperation& operation = Operation(self);
    if (priority < 0)
    {
        ReportLogEntry("Priority can't be set to negative value", 0, "", 0, kLogModeError, 0);
        priority = 0;
    }
    operation.SetPriority(priority);
}

std::int32_t AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return Operation(self).GetAllowSceneActivation() ? 1 : 0;
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, std::int32_t allow)
{
    Operation(self).SetAllowSceneActivation(allow != 0);
}

// ---- AssetBundleCreateRequest, AssetBundleRequest ----

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    AssetBundleLoadFromAsyncOperation& operation = OperationOf<AssetBundleLoadFromAsyncOperation>(self);
    // The script asked for the bundle now: finish the load on this thread.
    PreloadManager& preload = GetPreloadManager();
    bool waited = false;
    while (!operation.IsDone() && preload.UpdatePreloadingStep(&waited))
    {
    }
    return InstanceIDToScriptingObject(operation.GetAssetBundleInstanceID());
}

std::int32_t AssetBundleCreateRequest_get_compatibilityChecks(ScriptingObjectPtr self)
{
    return std::int32_t(OperationOf<AssetBundleLoadFromAsyncOperation>(self).GetCompatibilityChecks());
}

void AssetBundleCreateRequest_set_compatibilityChecks(ScriptingObjectPtr self, std::int32_t checks)
{
    OperationOf<AssetBundleLoadFromAsyncOperation>(self).SetCompatibilityChecks(std::uint32_t(checks));
}

ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self)
{
    Object* asset = GetAssetBundleRequestAsset(OperationOf<AssetLoadOperation>(self));
    return asset != nullptr ? InstanceIDToScriptingObject(asset->GetInstanceID()) : nullptr;
}

ScriptingArrayPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self)
{
    dynamic_array<Object*> assets(kMemTempAlloc);
    GetAssetBundleRequestAllAssets(OperationOf<AssetLoadOperation>(self), assets);
    std::vector<ScriptingObjectPtr> wrappers;
    wrappers.reserve(assets.size());
    for (Object* asset : assets)
        wrappers.push_back(InstanceIDToScriptingObject(asset->GetInstanceID()));
    return NewScriptingArrayFromObjects(wrappers.data(), int(wrappers.size()), GetCoreScriptingClasses().m_Object);
}

// ---- Scenes ----

namespace
{
    bool SceneExists(std::int32_t handle)
    {
        RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
        return manager != nullptr && manager->FindSceneByHandle(handle) != nullptr;
    }
}

ScriptingStringPtr Scene_GetNameInternal(std::int32_t handle)
{
    return SceneExists(handle) ? NewScriptingString(GetSceneNameByHandle(handle)) : nullptr;
}

std::int32_t Scene_GetBuildIndexInternal(std::int32_t handle)
{
    return GetSceneBuildIndexByHandle(handle);
}

void SceneManager_INTERNAL_CALL_GetActiveScene(std::int32_t* scene)
{
    *scene = GetActiveSceneHandle();
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, std::int32_t buildIndex,
                                                                std::int32_t additive,
                                                                std::int32_t mustCompleteNextFrame)
{
    const std::string text = name != nullptr ? ScriptingStringToUTF8(name) : std::string();
    return WrapOperation(LoadSceneAsyncFromScript(name != nullptr ? text.c_str() : nullptr, buildIndex, additive != 0,
                                                  mustCompleteNextFrame != 0));
}

// ---- Resources ----

ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr systemType)
{
    return FindAllObjectsOfType(systemType, FindObjectsMode::Everything);
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    return WrapOperation(CreateUnloadUnusedAssetsOperation(0));
}

// ---- WWW ----

namespace
{
    constexpr const char* kDownloadDisposed = "WWW class has already been disposed.";
    constexpr const char* kCachedDataOnlyAsBundle =
        "WWWCached data can only be accessed using the assetBundle property!";

    WWW& Download(ScriptingObjectPtr self)
    {
        return *ResolveScriptingCompanion<WWW>(self, kDownloadDisposed);
    }

    void LogError(const char* message)
    {
        ReportLogEntry(message, 0, "", 0, kLogModeError, 0);
    }
}

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                 ScriptingArrayPtr headerPairs)
{
    WWWHeaders headers;
    const std::int32_t count = headerPairs != nullptr ? GetScriptingArrayLength(headerPairs) : 0;
    // Read as key, value pairs; an unpaired last key is dropped.
    for (std::int32_t i = 0; i + 1 < count; i += 2)
    {
        ScriptingObjectPtr key = ScriptingArrayGetReference(headerPairs, i);
        ScriptingObjectPtr value = ScriptingArrayGetReference(headerPairs, i + 1);
        headers[key != nullptr ? ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(key)) : std::string()] =
            value != nullptr ? ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(value)) : std::string();
    }
    const std::string address = url != nullptr ? ScriptingStringToUTF8(url) : std::string();
    const void* post = postData != nullptr ? ScriptingArrayElementAddress(postData, 0, 1) : nullptr;
    const int postLength = postData != nullptr ? GetScriptingArrayLength(postData) : -1;
    SetCachedPtrOnScriptingObject(self, WWW::Create(address.c_str(), post, postLength, headers, true, false, 0, 0, 0));
}

void WWW_DestroyWWW(ScriptingObjectPtr self, std::int32_t asynchronous)
{
    // Cleared first: a finalizer racing a dispose finds nothing to release.
    auto* download = static_cast<WWW*>(GetCachedPtrFromScriptingObject(self));
    SetCachedPtrOnScriptingObject(self, nullptr);
    if (download != nullptr)
        WWW::ReleaseFromScript(download, asynchronous != 0);
}

std::int32_t WWW_get_isDone(ScriptingObjectPtr self) { return Download(self).IsDone() ? 1 : 0; }
float WWW_get_progress(ScriptingObjectPtr self) { return Download(self).GetProgress(); }

ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self)
{
    const char* error = Download(self).GetError();
    return error != nullptr ? NewScriptingString(error) : nullptr;
}

ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self)
{
    return NewScriptingString(Download(self).GetResponseHeaders().c_str());
}

ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self)
{
    WWW& download = Download(self);
    if (download.GetType() == kWWWTypeCachedBundle)
    {
        LogError(kCachedDataOnlyAsBundle);
        return nullptr;
    }
    if (download.HasCrossDomainPolicy() != 1)
        RaiseSecurityException("%s", "No valid crossdomain policy available to allow access");
    if (download.GetError() == nullptr && !download.IsDownloadComplete())
        return NewScriptingByteArray(nullptr, 0);
    const std::uint8_t* data = download.GetData();
    return NewScriptingByteArray(data, data != nullptr ? std::size_t(download.GetSize()) : 0);
}

ScriptingObjectPtr WWW_GetAudioClipInternal(ScriptingObjectPtr self, std::int32_t threeD, std::int32_t stream,
                                            std::int32_t compressed, std::int32_t audioType)
{
    (void)threeD; // every clip is positioned by its source's settings
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    WWW& download = Download(self);
    if (download.GetType() == kWWWTypeCachedBundle)
    {
        LogError(kCachedDataOnlyAsBundle);
        return nullptr;
    }
    AudioClip* clip = audio->CreateAudioClipFromWWW(&download, stream != 0, compressed != 0, audioType);
    return clip != nullptr ? InstanceIDToScriptingObject(clip->GetInstanceID()) : nullptr;
}
