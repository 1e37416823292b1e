// Stage programs: variant scoring, the variant cache, refused GPU programs
// and variant removal.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Shaders/QuillmarkProgram.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Exercises how a stage program answers a keyword request: it scores its variants, remembers the
// answer for that keyword set and makes the GPU program on first use. A refusal marks the
// variant's keywords as unsupported, and the next request passes over it; removing variants
// empties the remembered answers. The fixture installs its device globally for the length of a
// test, and each test releases the programs it made.
class QuillmarkProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunInitCallbacks();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override { SetGfxDevice(nullptr); }

    ProgramRecordingDevice m_Device;
};

constexpr int kA = 40;
constexpr int kB = 41;
constexpr int kC = 100;
} // namespace

// A variant gains 1 for each requested keyword it has and loses 16 for each one that was not
// requested. For {A, B} the variants {} and {A} score 0 and 1; for {} they score 0 and -16. {A}
// and {B} tie at -16 for {}, and the first wins. With no variants the index is -1.
TEST_F(QuillmarkProgramTest, VariantsScoreMatchesAgainstSixteenPerUnrequestedKeyword)
{
    using Variants = std::vector<ShaderKeywordSet>;
    struct Case
    {
        const char* name;
        Variants variants;
        ShaderKeywordSet requested;
        int expected;
    } cases[] = {
        {"{A} over {}", {Keys({}), Keys({kA})}, Keys({kA}), 1},
        {"{} over {A}", {Keys({}), Keys({kA})}, Keys({}), 0},
        {"{A} for {A, B}", {Keys({}), Keys({kA})}, Keys({kA, kB}), 1},
        {"ties keep the first", {Keys({kA}), Keys({kB})}, Keys({}), 0},
        {"high word", {Keys({kA}), Keys({kC})}, Keys({kC}), 1},
        {"none", {}, Keys({kA}), -1},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<ShaderKeywordSet, std::string>> variants;
        for (const ShaderKeywordSet& keywords : c.variants)
            variants.emplace_back(keywords, "code");
        Quillmark::Program* program = MakeProgram(1, variants);
        EXPECT_EQ(c.expected, program->FindBestVariant(c.requested)) << c.name;
        program->Release(kMemShader);
    }
}

TEST_F(QuillmarkProgramTest, ARefusedVariantIsMarkedAndTheNextRequestGetsTheSecondBest)
{
    Quillmark::Program* program = MakeProgram(1, {{Keys({}), "plain"}, {Keys({kA}), "refused"}});
    ShaderKeywordSet matched;
    int status = -1;
    // A refusal still returns the variant and its keywords, so a caller must test the status and
    // not just the pointer.
    Quillmark::SubProgram* refused = program->GetSubProgram(Keys({kA}), matched, status);
    EXPECT_EQ(Quillmark::kSubProgramRefused, status);
    EXPECT_EQ(program->GetVariant(1), refused);
    EXPECT_EQ(Keys({kA}), matched);
    {
        const ShaderKeywordSetList& unsupported = program->GetUnsupportedList();
        EXPECT_TRUE(ContainsKeywordSet(unsupported, Keys({kA})));
        program->ReleaseUnsupportedList();
    }
    Quillmark::SubProgram* second = program->GetSubProgram(Keys({kA}), matched, status);
    EXPECT_EQ(Quillmark::kSubProgramOK, status);
    EXPECT_EQ(program->GetVariant(0), second);
    EXPECT_EQ(Keys({}), matched);
    // The GPU program exists now and the code is gone.
    EXPECT_NE(nullptr, second->GetGpuProgram());
    EXPECT_EQ(0u, second->GetCodeSize());

    // A hit makes no GPU program and scores nothing.
    const int created = m_Device.created;
    EXPECT_EQ(second, program->GetSubProgram(Keys({kA}), matched, status));
    EXPECT_EQ(created, m_Device.created);

    // Removal empties the cache: the same keywords are matched again.
    ShaderKeywordSetList list;
    list.push_back(Keys({kA}));
    EXPECT_TRUE(program->HasAnyVariantOf(list));
    program->RemoveVariants(list);
    EXPECT_EQ(1, program->GetVariantCount());
    EXPECT_FALSE(program->HasAnyVariantOf(list));
    EXPECT_EQ(program->GetVariant(0), program->GetSubProgram(Keys({kB}), matched, status));
    program->Release(kMemShader);
}

TEST_F(QuillmarkProgramTest, NoVariantsMeansNoneAndANullIsCached)
{
    auto* empty = NewThreadSharedObject<Quillmark::Program>(kMemShader, 0, 1);
    ShaderKeywordSet matched;
    int status = -1;
    EXPECT_EQ(nullptr, empty->GetSubProgram(Keys({kA}), matched, status));
    EXPECT_FALSE(empty->HasVariants());
    empty->Release(kMemShader);

    // Every variant unsupported: none, cached.
    Quillmark::Program* program = MakeProgram(1, {{Keys({kB}), "code"}});
    program->MarkUnsupported(Keys({kB}));
    // The only variant is marked, so nothing is left to pick. The second call must give null as
    // well, this time from the cache, which therefore has to tell a stored null from a missing
    // entry.
    EXPECT_EQ(nullptr, program->GetSubProgram(Keys({kA}), matched, status));
    EXPECT_EQ(nullptr, program->GetSubProgram(Keys({kA}), matched, status));
    EXPECT_EQ(0, m_Device.created);
    program->Release(kMemShader);
}

TEST_F(QuillmarkProgramTest, ARefusedProgramAddedWithItsGpuProgramOnlyListsItsKeywords)
{
    auto* program = NewThreadSharedObject<Quillmark::Program>(kMemShader, 2, 1);
    auto* refused = Quillmark::NewShaderRecord<Quillmark::SubProgram>(4, "refused", 7, nullptr, Keys({kA}));
    // The GPU program is made before the hand-over, so the refusal is already known to
    // AddSubProgram, which keeps the variant out of the count and lists its keywords. HasVariants
    // is true all the same.
    refused->EnsureGpuProgram();
    program->AddSubProgram(refused);
    EXPECT_TRUE(program->HasVariants());
    EXPECT_EQ(0, program->GetVariantCount());
    const ShaderKeywordSetList& unsupported = program->GetUnsupportedList();
    EXPECT_TRUE(ContainsKeywordSet(unsupported, Keys({kA})));
    program->ReleaseUnsupportedList();
    program->Release(kMemShader);
}

TEST_F(QuillmarkProgramTest, ShadowVariantsAreThoseWithKeywordsFiveToSeven)
{
    Quillmark::Program* program = MakeProgram(1, {{Keys({kA}), "code"}, {Keys({6}), "code"}});
    program->UpdateShadowVariantsFlag();
    EXPECT_TRUE(program->HasShadowVariants());
    program->Release(kMemShader);
    // Keyword 4 lies just below the range of 5 to 7, while the 6 used above lies inside it.
    Quillmark::Program* plain = MakeProgram(1, {{Keys({4, kA}), "code"}});
    plain->UpdateShadowVariantsFlag();
    EXPECT_FALSE(plain->HasShadowVariants());
    plain->Release(kMemShader);
}

TEST_F(QuillmarkProgramTest, JobsReadingTheCacheWhileOthersFillItAgree)
{
    std::vector<std::pair<ShaderKeywordSet, std::string>> variants;
    for (int k = 30; k < 60; ++k)
        variants.emplace_back(Keys({k}), "code");
    Quillmark::Program* program = MakeProgram(1, variants);
    // Make every GPU program first: creation belongs to the device thread.
    for (int i = 0; i < program->GetVariantCount(); ++i)
        program->GetVariant(i)->EnsureGpuProgram();
    std::atomic<int> wrong{0};
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
        jobs.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
            {
                // 7 and 30 share no factor, so 30 rounds in a row visit all 30 keywords, and t
                // shifts each thread's start. With round 5 and t 1, (35 + 1) % 30 is 6 and k is
                // 36.
                const int k = 30 + (round * 7 + t) % 30;
                ShaderKeywordSet matched;
                int status = -1;
                // No variant has keyword 120, so the request never equals a variant's own set and
                // the match must come from scoring: {k} gets 1 and the others -16.
                Quillmark::SubProgram* found = program->GetSubProgram(Keys({k, 120}), matched, status);
                if (found == nullptr || !(found->GetKeywords() == Keys({k})))
                    ++wrong;
            }
        });
    for (std::thread& job : jobs)
        job.join();
    EXPECT_EQ(0, wrong.load());
    program->Release(kMemShader);
}
