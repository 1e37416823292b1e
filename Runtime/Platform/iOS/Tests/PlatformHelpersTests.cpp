#include "Runtime/Platform/iOS/PlatformHelpers.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Platform/iOS/BackupExclusion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace
{
TEST(PlatformHelpersTest, PlatformStringConversions)
{
    const NSString music(u"M\u00FCsik \U0001F3B5");
    EXPECT_EQ(NSStringToStdString(&music), "M\xC3\xBCsik \xF0\x9F\x8E\xB5");
    EXPECT_EQ(NSStringToEngineString(&music), "M\xC3\xBCsik \xF0\x9F\x8E\xB5");
    EXPECT_EQ(NSStringToStdString(nullptr), "");
    EXPECT_TRUE(NSStringToEngineString(nullptr).empty());

    const NSString broken(u"a\xD800");
    EXPECT_EQ(NSStringToStdString(&broken), "") << "no UTF-8 form";
    EXPECT_TRUE(NSStringToEngineString(&broken).empty());

    EXPECT_TRUE(EngineStringToNSString(LabelledString("caf\xC3\xA9")).isEqualToString(NSString(u"caf\u00E9")));
    EXPECT_EQ(EngineStringToNSString(std::string_view("bad\xFF")).length(), 0u) << "invalid bytes give the empty string";
    EXPECT_EQ(EngineStringToNSString(std::string_view("a\0b", 3)).length(), 3u) << "the length counts, not a NUL";
}

TEST(PlatformHelpersTest, HeaderDictionary)
{
    NSMutableDictionary headers = NewHeaderDictionary(2);
    SetHeaderValue(headers, LabelledString("Content-Type"), LabelledString("text/plain; charset=utf-8"));
    SetHeaderValue(headers, LabelledString("X-Name"), LabelledString("M\xC3\xBCsik"));
    SetHeaderValue(headers, LabelledString("Content-Type"), LabelledString("audio/wav"));
    ASSERT_EQ(headers.count(), 2u);
    const NSString* type = headers.objectForKey(NSString(u"Content-Type"));
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isEqualToString(NSString(u"audio/wav")));
    const NSString* name = headers.objectForKey(NSString(u"X-Name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isEqualToString(NSString(u"M\u00FCsik")));
}

TEST(PlatformHelpersTest, AsynchronousRequestCompletesOnTheQueue)
{
    NSOperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::optional<NSError> seenError;
    bool called = false;
    bool onCaller = true;
    const std::thread::id caller = std::this_thread::get_id();
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(NSString(u"https://example.invalid/song"));
    NSURLConnectionExtended::customSendAsynchronousRequest(
        request, queue,
        [&](const std::optional<NSURLResponse>& response, const std::optional<NSData>& data,
            const std::optional<NSError>& error) {
            called = true;
            onCaller = std::this_thread::get_id() == caller;
            seenError = error;
            EXPECT_FALSE(response.has_value());
            EXPECT_FALSE(data.has_value());
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(called);
    EXPECT_FALSE(onCaller);
    ASSERT_TRUE(seenError.has_value());
    EXPECT_EQ(seenError->code, NSURLErrorNotConnectedToInternet);
}

TEST(PlatformHelpersTest, MD5Digests)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    const Case kCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const Case& c : kCases)
    {
        std::uint8_t digest[16] = {};
        EXPECT_TRUE(ComputeMD5(c.input.data(), c.input.size(), digest));
        EXPECT_EQ(BytesToHexString(digest), c.digest) << c.input.substr(0, 20);
    }
}

TEST(PlatformHelpersTest, BackupExclusionAndFileFlags)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvan-flags-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/file";
    std::fclose(std::fopen(path.c_str(), "w"));
    const char probe = 1;
    if (::setxattr(path.c_str(), "user.orvan.probe", &probe, 1, 0) != 0)
    {
        std::filesystem::remove_all(pattern);
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    }

    EXPECT_FALSE(SetExcludedFromBackup(path.c_str(), false)) << "clearing a mark that was never set fails";
    EXPECT_TRUE(SetExcludedFromBackup(path.c_str(), true));
    EXPECT_TRUE(IsExcludedFromBackup(path.c_str()));
    char value[4] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)), 1);
    EXPECT_EQ(value[0], 1);

    EXPECT_TRUE(SetFileFlagsiPhone(path.c_str(), 1, 0));
    EXPECT_TRUE(IsExcludedFromBackup(path.c_str())) << "mask 1 and value 0 leave the mark";
    EXPECT_TRUE(SetFileFlagsiPhone(path.c_str(), 8, 0));
    EXPECT_FALSE(IsExcludedFromBackup(path.c_str()));
    EXPECT_TRUE(SetFileFlagsiPhone(path.c_str(), 10, 10));
    EXPECT_TRUE(IsExcludedFromBackup(path.c_str()));

    EXPECT_FALSE(SetExcludedFromBackup((pattern + "/missing").c_str(), true));
    EXPECT_FALSE(SetExcludedFromBackup(nullptr, true));
    std::filesystem::remove_all(pattern);
}

TEST(PlatformHelpersTest, ScriptStrings)
{
    static const char* const kArgs[] = {"PlatformIOSTests"};
    ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));

    EXPECT_EQ(ScriptStringToEngineString(NewScriptingString("h\xC3\xA9llo")), "h\xC3\xA9llo");
    EXPECT_TRUE(ScriptStringToEngineString(nullptr).empty());

    const LabelledString strings[] = {LabelledString("first"), LabelledString("\xC3\xA9t\xC3\xA9"),
                                      LabelledString("a\0b", 3), LabelledString("")};
    ScriptingArrayPtr array = EngineStringsToScriptArray(strings, 4);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(array), 4);
    for (int i = 0; i < 4; ++i)
    {
        ScriptingStringPtr element = static_cast<ScriptingStringPtr>(ScriptingArrayGetReference(array, i));
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(GetScriptingObjectClass(element), GetScriptingCorlibClasses().m_String) << i;
        const std::string utf8 = ScriptingStringToUTF8(element);
        EXPECT_EQ(utf8, std::string(strings[i].c_str(), strings[i].size())) << i;
    }
    ScriptingArrayPtr empty = EngineStringsToScriptArray(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty), 0);

    CleanupScriptingRuntime();
}
} // namespace
