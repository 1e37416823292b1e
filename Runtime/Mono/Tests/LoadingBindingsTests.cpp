/*
 * Exercises the script-facing entry points for text assets, asynchronous operations, bundle
 * requests and downloads by calling them the way script code would. Each test puts a native object
 * behind a managed handle, looks an entry point up by class and method name through Site, and
 * compares the returned value, the log or the raised exception with what is expected. The native
 * side is partly replaced: RecordingOperation keeps what it is told, and RecordCreation takes the
 * place of the platform's download constructor. The download test must run in order, because the
 * same StandInDownload moves from running to complete, refused, cached and finally disposed.
 */
#include "Runtime/Mono/InternalCalls.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundleRequest.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Files/Tests/StandInDownload.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/AsyncOperation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
    using MonoTests::Raised;

    // Resolves the entry point by its script names at each call, so a test depends on the
    // registered table and not on a C++ symbol. The failure text carries both names, which tells a
    // misspelt class from a missing method.
    InternalCallSite& Site(const char* className, const char* method)
    {
        InternalCallSite* found = FindEngineInternalCallSite(className, method);
        EXPECT_NE(found, nullptr) << className << "::" << method;
        return *found;
    }

    // An operation that keeps what it is told, and counts its releases.
    class RecordingOperation : public AsyncOperation
    {
    public:
        // Done is true while progress is 0.5, a pair no real finished operation would be expected
        // to give, so each answer must come from its own virtual call and not be derived from the
        // other.
        bool IsDone() const override { return true; }
        float GetProgress() const override { return 0.5f; }
        int GetPriority() const override { return m_Priority; }
        void SetPriority(int priority) override { m_Priority = priority; }
        // Counts instead of deleting, which is what lets the test keep the operation on the stack.
        void Release() override { ++m_Releases; }

        // Starts at a value other than 0 and 4, the two the test expects later, so an ignored
        // set_priority would show as 7.
        int m_Priority = 7;
        int m_Releases = 0;
    };

    using LoadingBindingsTest = MonoManagerTest;
}

TEST_F(LoadingBindingsTest, TextStopsAtTheFirstNulAndBytesKeepEverything)
{
    auto* asset = static_cast<TextAsset*>(ProduceObjectOfClass(TextAsset::kClassID));
    ASSERT_NE(asset, nullptr);
    // The length is passed explicitly because the data holds a NUL: a, b, NUL, c, d are 5 bytes,
    // while a string length would stop at 2.
    asset->StoreScriptText("ab\0cd", 5);
    const ScriptingObjectPtr wrapper = NewScriptingObjectBound(MonoTests::GetEngineObjectClass(), asset);

    EXPECT_EQ(ScriptingStringToUTF8(Site("OrvanEngine.TextAsset", "get_text").Call<ScriptingStringPtr>(wrapper)), "ab");
    const ScriptingArrayPtr bytes = Site("OrvanEngine.TextAsset", "get_bytes").Call<ScriptingArrayPtr>(wrapper);
    ASSERT_EQ(GetScriptingArrayLength(bytes), 5);
    // Index 4 lies behind the NUL, so finding 'd' there shows that the bytes were not cut where
    // the text was.
    EXPECT_EQ(static_cast<const char*>(ScriptingArrayElementAddress(bytes, 4, 1))[0], 'd');
    DestroyObject(asset);
}

TEST_F(LoadingBindingsTest, OperationsForwardAndNegativePrioritiesBecomeZero)
{
    RecordingOperation operation;
    const ScriptingObjectPtr handle = NewScriptingObject(MonoTests::GetEngineObjectClass());
    // The handle stores a bare pointer to the local operation, so the handle must not be used once
    // this test returns.
    SetCachedPtrOnScriptingObject(handle, &operation);
    const char* kOperation = "OrvanEngine.AsyncOperation";

    EXPECT_EQ(Site(kOperation, "get_isDone").Call<std::int32_t>(handle), 1);
    EXPECT_EQ(Site(kOperation, "get_progress").Call<float>(handle), 0.5f);
    {
        ScopedLogCapture capture;
        Site(kOperation, "set_priority").Call<void>(handle, std::int32_t(-3));
        EXPECT_TRUE(capture.Contains("Priority can't be set to negative value"));
    }
    // The negative value is replaced, not refused: -3 logs the message and 0 reaches the
    // operation, overwriting the initial 7.
    EXPECT_EQ(Site(kOperation, "get_priority").Call<std::int32_t>(handle), 0);
    Site(kOperation, "set_priority").Call<void>(handle, std::int32_t(4));
    EXPECT_EQ(operation.m_Priority, 4);

    Site(kOperation, "InternalDestroy").Call<void>(handle);
    EXPECT_EQ(operation.m_Releases, 1);
    // The reference went with the first destroy.
    EXPECT_EQ(Raised([&] { Site(kOperation, "InternalDestroy").Call<void>(handle); }), "NullReferenceException: GetRef");
    // Still 1: the second destroy raised before it could reach Release.
    EXPECT_EQ(operation.m_Releases, 1);
}

TEST_F(LoadingBindingsTest, BundleRequestsAnswerFromTheirOwnKindOfOperation)
{
    AssetBundleLoadFromAsyncOperation* load =
        CreateAsyncOperation<AssetBundleLoadFromAsyncOperation>(kMemFile, std::string("failed"));
    // Sets the failed outcome by hand, so no bundle data or loading thread is needed to finish the
    // operation.
    load->SetResult(kAssetBundleLoadCancelled);
    const ScriptingObjectPtr create = NewScriptingObject(MonoTests::GetEngineObjectClass());
    SetCachedPtrOnScriptingObject(create, load);
    const char* kCreate = "OrvanEngine.AssetBundleCreateRequest";
    // A failed load is done at once and has no bundle to give.
    EXPECT_EQ(Site(kCreate, "get_assetBundle").Call<ScriptingObjectPtr>(create), nullptr);
    EXPECT_EQ(Site(kCreate, "get_compatibilityChecks").Call<std::int32_t>(create), 3);
    Site(kCreate, "set_compatibilityChecks").Call<void>(create, std::int32_t(4));
    // Read from the native object and not through the getter, so a getter and setter that agreed
    // only with each other would not pass.
    EXPECT_EQ(load->GetCompatibilityChecks(), 4u);

    // Static, so the begin and end iterators given to the operation stay valid for as long as it
    // lives. As the range is empty, the finished request has no asset: get_asset gives null, yet
    // get_allAssets gives an array of length 0.
    static const AssetBundle::Container s_Empty;
    AssetLoadOperation* request =
        CreateAsyncOperation<AssetLoadOperation>(kMemFile, nullptr, 1, s_Empty.begin(), s_Empty.end());
    request->SetDone();
    const ScriptingObjectPtr assets = NewScriptingObject(MonoTests::GetEngineObjectClass());
    SetCachedPtrOnScriptingObject(assets, request);
    EXPECT_EQ(Site("OrvanEngine.AssetBundleRequest", "get_asset").Call<ScriptingObjectPtr>(assets), nullptr);
    const ScriptingArrayPtr all = Site("OrvanEngine.AssetBundleRequest", "get_allAssets").Call<ScriptingArrayPtr>(assets);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(all), 0);

    // Each asks its own kind: another operation counts as none.
    EXPECT_EQ(Raised([&] { Site(kCreate, "get_compatibilityChecks").Call<std::int32_t>(assets); }),
              "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { Site("OrvanEngine.AssetBundleRequest", "get_asset").Call<ScriptingObjectPtr>(create); }),
              "NullReferenceException: GetRef");
    request->Release();
    load->Release();
    load->Release();
}

namespace
{
    // Builds a managed string array with one pointer-sized slot per item. An empty vector gives an
    // array of length 0, not null.
    ScriptingArrayPtr StringArray(const std::vector<const char*>& items)
    {
        ScriptingArrayPtr array = NewScriptingArray(GetScriptingCorlibClasses().m_String, sizeof(void*),
                                                    std::intptr_t(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i)
            *ScriptingArrayElementAddressPtr(array, std::intptr_t(i)) = NewScriptingString(items[i]);
        return array;
    }

    // Statics carry the arguments out of RecordCreation, which is installed as a plain function
    // pointer and so can capture nothing.
    WWWHeaders s_SentHeaders;
    std::string s_SentUrl;
    int s_SentPostLength = 0;

    // Keeps the url, post length and headers and hands back a StandInDownload, so no transfer
    // starts. The unnamed parameters are not looked at by this test.
    WWW* RecordCreation(const char* url, const void*, int postLength, const WWWHeaders& headers, bool, std::uint64_t,
                        std::uint64_t, std::uint32_t)
    {
        s_SentUrl = url;
        s_SentPostLength = postLength;
        s_SentHeaders = headers;
        return new StandInDownload;
    }
}

TEST_F(LoadingBindingsTest, DownloadsSendPairedHeadersAndGiveBytesOnlyWhenComplete)
{
    // Must be installed before InitWWW, which creates the download, and is cleared right after it
    // so that RecordCreation does not stay in place for other tests.
    SetWWWPlatformConstructor(&RecordCreation);
    const ScriptingObjectPtr handle = NewScriptingObject(MonoTests::GetEngineObjectClass());
    const char* kWWW = "OrvanEngine.WWW";
    Site(kWWW, "InitWWW").Call<void>(handle, NewScriptingString("file:///a"), ScriptingArrayPtr(nullptr),
                                      StringArray({"A", "1", "B"}));
    SetWWWPlatformConstructor(nullptr);
    EXPECT_EQ(s_SentUrl, "file:///a");
    // A null post array is passed on as length -1, which keeps "no post data" apart from an empty
    // post of length 0.
    EXPECT_EQ(s_SentPostLength, -1);
    // Headers arrive as a flat list of name and value: "A", "1" makes a pair, and the trailing "B"
    // has no value and is dropped.
    EXPECT_EQ(s_SentHeaders, (WWWHeaders{{"A", "1"}}));
    auto* download = static_cast<StandInDownload*>(GetCachedPtrFromScriptingObject(handle));
    ASSERT_NE(download, nullptr);

    // Running: an empty array, not null.
    EXPECT_EQ(Site(kWWW, "get_isDone").Call<std::int32_t>(handle), 0);
    const ScriptingArrayPtr running = Site(kWWW, "get_bytes").Call<ScriptingArrayPtr>(handle);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(running), 0);
    EXPECT_EQ(Site(kWWW, "get_error").Call<ScriptingStringPtr>(handle), nullptr);

    download->m_Data = {1, 2, 3};
    // Completion is switched by hand; the same three bytes are given out only from here on.
    download->m_Complete = true;
    EXPECT_EQ(Site(kWWW, "get_isDone").Call<std::int32_t>(handle), 1);
    EXPECT_EQ(GetScriptingArrayLength(Site(kWWW, "get_bytes").Call<ScriptingArrayPtr>(handle)), 3);

    download->m_Policy = 0;
    EXPECT_EQ(Raised([&] { Site(kWWW, "get_bytes").Call<ScriptingArrayPtr>(handle); }),
              "SecurityException: No valid crossdomain policy available to allow access");
    // The policy is still 0 here, yet the call logs and returns null instead of raising. The check
    // for the cached type therefore comes before the policy check, and swapping them would change
    // what scripts see.
    download->m_Type = kWWWTypeCachedBundle;
    {
        ScopedLogCapture capture;
        EXPECT_EQ(Site(kWWW, "get_bytes").Call<ScriptingArrayPtr>(handle), nullptr);
        EXPECT_TRUE(capture.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    }

    Site(kWWW, "DestroyWWW").Call<void>(handle, std::int32_t(0));
    // Dispose clears the handle's pointer, and that null is what later calls recognise as
    // disposed.
    EXPECT_EQ(GetCachedPtrFromScriptingObject(handle), nullptr);
    EXPECT_EQ(Raised([&] { Site(kWWW, "get_isDone").Call<std::int32_t>(handle); }),
              "NullReferenceException: WWW class has already been disposed.");
    // A second dispose finds nothing to release.
    Site(kWWW, "DestroyWWW").Call<void>(handle, std::int32_t(0));
}
