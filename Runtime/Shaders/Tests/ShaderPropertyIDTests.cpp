#include "Runtime/Shaders/ShaderPropertyID.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Serialization/ShaderKeywordMap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Queued by a static initialiser, before the registry exists.
std::int32_t s_QueuedID = -1;
std::int32_t s_QueuedAgainID = -1;
const int s_Queued = (ShaderPropertyID::Init(s_QueuedID, "_QueuedByStaticInit"),
                      ShaderPropertyID::Init(s_QueuedAgainID, "_QueuedByStaticInit"), 0);

class ShaderPropertyIDTest : public testing::Test
{
protected:
    // The children that start the registry over run in a process started
    // afresh: one forked from a program whose earlier tests started threads
    // (the GL driver's among them) could wait at exit for a thread it lacks.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void SetUp() override { RunInitCallbacks(); }
};

void QueueSixHundredNamesOverAnEmptyRegistry();

TEST_F(ShaderPropertyIDTest, QueuedNamesResolveAtStartUp)
{
    (void)s_Queued;
    ASSERT_GE(s_QueuedID, 0);
    EXPECT_EQ(s_QueuedAgainID, s_QueuedID);
    EXPECT_STREQ(ShaderPropertyID::GetName(s_QueuedID), "_QueuedByStaticInit");
    // Program parameters resolve user names through the registry now.
    EXPECT_EQ(ResolveShaderPropertyName("_QueuedByStaticInit"), s_QueuedID);
}

TEST_F(ShaderPropertyIDTest, MoreThanFiveHundredQueuedNamesAllResolve)
{
    // Emptying the registry renumbers every name; the ids other code of this process keeps
    // would then name other properties, so the registry starts over in a child.
    EXPECT_EXIT(
        {
            QueueSixHundredNamesOverAnEmptyRegistry();
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

void QueueSixHundredNamesOverAnEmptyRegistry()
{
    CleanupShaderPropertyNames(nullptr);
    EXPECT_EQ(ShaderPropertyID::Lookup("_Anything"), -1);
    // The names queued at static initialisation come first again.
    ShaderPropertyID::Init(s_QueuedID, "_QueuedByStaticInit");
    ShaderPropertyID::Init(s_QueuedAgainID, "_QueuedByStaticInit");
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back("_Queued" + std::to_string(i));
    std::vector<std::int32_t> ids(names.size(), -1);
    for (std::size_t i = 0; i < names.size(); ++i)
        ShaderPropertyID::Init(ids[i], names[i].c_str());
    EXPECT_EQ(ids[599], -1);
    InitShaderPropertyNames(nullptr);
    EXPECT_EQ(s_QueuedID, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ids[i], std::int32_t(i) + 1);
    EXPECT_STREQ(ShaderPropertyID::GetName(600), "_Queued599");
}

TEST_F(ShaderPropertyIDTest, UserNamesGetIndicesInOrderOnce)
{
    const std::int32_t first = ShaderPropertyID::Lookup("_PropertyIdTestFirst");
    const std::int32_t second = ShaderPropertyID::Lookup("_PropertyIdTestSecond");
    EXPECT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(ShaderPropertyID::Lookup("_PropertyIdTestFirst"), first);
    std::int32_t variable = -1;
    ShaderPropertyID::Init(variable, "_PropertyIdTestSecond");
    EXPECT_EQ(variable, second);
    EXPECT_EQ(ShaderPropertyID::Lookup("_PropertyIdTestThird"), second + 1);
    EXPECT_STREQ(ShaderPropertyID::GetName(second), "_PropertyIdTestSecond");

    EXPECT_STREQ(ShaderPropertyID::GetName(-1), "<noninit>");
    EXPECT_STREQ(ShaderPropertyID::GetName(0x3FFFFFFF), "<noninit>");
}

TEST_F(ShaderPropertyIDTest, BuiltinNamesAndAliasesUseTheirGroups)
{
    int timeIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", timeIndex));
    const std::int32_t time = ShaderPropertyID::Lookup("_Time");
    EXPECT_EQ(std::uint32_t(time), kBuiltinVectorPropertyBit | std::uint32_t(timeIndex));
    EXPECT_STREQ(ShaderPropertyID::GetName(time), "_Time");

    const std::int32_t alias = ShaderPropertyID::Lookup("glstate_light0_diffuse");
    EXPECT_EQ(alias, ShaderPropertyID::Lookup("orvan_LightColor0"));
    EXPECT_EQ(ShaderPropertyID::Lookup("orvan_LightColor"), alias);
    EXPECT_STREQ(ShaderPropertyID::GetName(alias), "orvan_LightColor0");

    const std::int32_t matrix = ShaderPropertyID::Lookup("orvan_MatrixV");
    EXPECT_EQ(std::uint32_t(matrix) & kBuiltinPropertyKindMask, kBuiltinCameraMatrixPropertyBit);
    EXPECT_STREQ(ShaderPropertyID::GetName(matrix), "orvan_MatrixV");
    const std::int32_t white = ShaderPropertyID::Lookup("white");
    EXPECT_EQ(std::uint32_t(white), kBuiltinTexturePropertyBit);
    EXPECT_STREQ(ShaderPropertyID::GetName(white), "white");
}

TEST_F(ShaderPropertyIDTest, NameHashIsTheLow28BitsOfTheCrc)
{
    EXPECT_EQ(ShaderPropertyNameHash("_MainTex"), 0x0D6A83C9u);
    for (const char* name : {"_MainTex", "_Color", "", "orvan_ObjectToWorld"})
    {
        const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name)));
        EXPECT_EQ(ShaderPropertyNameHash(name), std::uint32_t(crc) & 0x0FFFFFFFu) << name;
    }
    const std::int32_t id = ShaderPropertyID::Lookup("_HashedProperty");
    EXPECT_EQ(ShaderPropertyID::FromNameHash(ShaderPropertyNameHash("_HashedProperty")), id);
    EXPECT_EQ(ShaderPropertyID::FromNameHash(ShaderPropertyNameHash("_NeverRegisteredName")), -1);
}

TEST_F(ShaderPropertyIDTest, TagsFoldCaseAndKeepTheirSeededIds)
{
    EXPECT_EQ(GetShaderTagID("LightMode"), 0);
    EXPECT_EQ(GetShaderTagID("Queue"), 7);
    EXPECT_EQ(GetShaderTagID("True"), 6);
    EXPECT_EQ(GetShaderTagID("PassFlags"), 12);
    EXPECT_EQ(GetShaderTagName(3), "Vertex");
    EXPECT_EQ(GetShaderTagName(9999), "<unknown tag>");

    // Starting the tags over renumbers the ones registered since; the ids other code of
    // this process keeps would name other tags, so that happens in a child.
    EXPECT_EXIT(
        {
            CleanupShaderTags();
            InitShaderTags();
            EXPECT_EQ(GetShaderTagID("RenderType"), 13);
            EXPECT_EQ(GetShaderTagID("rendertype"), 13);
            EXPECT_EQ(GetShaderTagName(13), "RenderType");
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ShaderPropertyIDTest, AKeywordPastTheLimitIsLoggedOnce)
{
    // The log-once set exists after start-up.
    ShaderKeywordMap map;
    for (int i = map.GetCount(); i < kMaxShaderKeywords; ++i)
        map.Add("LIMIT_" + std::to_string(i));
    ClearLogOnceMessages();
    ScopedLogCapture capture;
    EXPECT_EQ(map.Add("LIMIT_PAST"), -1);
    EXPECT_EQ(map.Add("LIMIT_PAST"), -1);
    EXPECT_EQ(capture.GetMessages().size(), 1u);
}
} // namespace
