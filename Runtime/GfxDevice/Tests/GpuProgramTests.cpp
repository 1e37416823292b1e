/*
 * Checks which shader program types a device creates for a given renderer and GLES level, and what
 * it logs when it refuses one. Two fake creators stand in for the GLSL and Metal back ends, so the
 * kind of the returned program tells which of them ran. The tests steer the outcome through global
 * state: the graphics caps, the installed creators and the registered device. The fixture sets
 * these up before each test and puts them back afterwards.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

namespace
{
// Compared with the captured log, so it must match the logged wording exactly. Only types 0 and 25
// in the table expect it.
constexpr const char* kUnrecognised = "GpuProgram creation error: shader program type is unrecognised. You might have "
                                      "a precompiled shader asset from an old Orvan version.";

// Takes its type and kind as given and compiles nothing, so a test can read back exactly what the
// creator passed in.
class FakeProgram : public GpuProgram
{
public:
    FakeProgram(int programType, int kind)
    {
        m_ProgramType = programType;
        m_Kind = kind;
    }
};

// Kind 6 marks a program as made by this creator. It also fills both output records, which gives
// OutputRecordIsFilledAndFreed something to count and free.
GpuProgram* CreateFakeGlsl(int programType, const void*, std::uint32_t, CreateGpuProgramOutput& output)
{
    CreateGpuProgramParameters(output).AddTextureParam("_MainTex", 0, 0, 2, nullptr);
    CreateChannelAssignments(output).Bind(0, 0);
    return new FakeProgram(programType, 6);
}

// Kind 2 keeps Metal programs apart from the GLSL ones, and the output record is left untouched.
GpuProgram* CreateFakeMetal(int programType, const void*, std::uint32_t, CreateGpuProgramOutput&)
{
    return new FakeProgram(programType, 2);
}

class GpuProgramFactoryTest : public testing::Test
{
protected:
    // The GLES caps are saved first because the tests overwrite the global copy. The device is
    // registered globally because IsGpuProgramTypeUnsupported receives only a type, yet its
    // expected answer changes with the renderer.
    void SetUp() override
    {
        m_SavedGles = GetGraphicsCaps().gles;
        SetGpuProgramCreator(GpuProgramFamily::GLSL, &CreateFakeGlsl);
        SetGpuProgramCreator(GpuProgramFamily::Metal, &CreateFakeMetal);
        SetRealGfxDevice(&m_Device);
    }
    // Runs before the members are destroyed, so the global device pointer is cleared while
    // m_Device still exists and never dangles.
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        SetGpuProgramCreator(GpuProgramFamily::GLSL, nullptr);
        SetGpuProgramCreator(GpuProgramFamily::Metal, nullptr);
        GetGraphicsCaps().gles = m_SavedGles;
    }

    GfxDeviceNull m_Device;
    GraphicsCapsGLES m_SavedGles;
};

TEST_F(GpuProgramFactoryTest, TypeRendererAndLevelChooseTheProgram)
{
    // At most one compatibility flag is on in a case; kNone turns all three off.
    enum Compat
    {
        kNone,
        kES2,
        kES3,
        kES31
    };
    struct Case
    {
        const char* name;
        int type;
        int renderer;
        int level;
        Compat compat;
        int createdKind;  // 0: null
        bool logsError;
        // Independent of createdKind. Type 2 at level 2 with the ES 3.1 flag creates a program and
        // still counts as unsupported, while the null renderer creates nothing and reports no type
        // as unsupported.
        bool unsupported;
    };
    // Type 2 shows the pattern: at level 2 it is refused, at level 2 with a flag it is created
    // with kind 6, and at level 4 it is created without a flag. A flag does not always help: type
    // 8 at level 10 stays refused with the ES 3.1 flag on.
    const Case kCases[] = {
        // Unknown and refused types.
        {"type 0 logs", 0, kGfxRendererOpenGLES3x, 2, kNone, 0, true, false},
        {"type 25 logs", 25, kGfxRendererOpenGLES3x, 2, kNone, 0, true, false},
        {"type 9 is quiet", 9, kGfxRendererOpenGLES3x, 2, kNone, 0, false, true},
        {"type 1 is quiet", 1, kGfxRendererOpenGLES3x, 2, kNone, 0, false, true},
        {"type 22 is quiet", 22, kGfxRendererMetal, 0, kNone, 0, false, true},
        // OpenGL ES and desktop GLSL types by level and compatibility flag.
        {"type 2 at level 2", 2, kGfxRendererOpenGLES3x, 2, kNone, 0, false, true},
        {"type 2 at level 2 with the flag", 2, kGfxRendererOpenGLES3x, 2, kES31, 6, false, true},
        {"type 2 at level 4", 2, kGfxRendererOpenGLES3x, 4, kNone, 6, false, false},
        {"type 3 at level 3", 3, kGfxRendererOpenGLES3x, 3, kNone, 6, false, false},
        {"type 4 at level 1", 4, kGfxRendererOpenGLES20, 1, kNone, 0, false, true},
        {"type 4 at level 2", 4, kGfxRendererOpenGLES3x, 2, kNone, 6, false, false},
        {"type 5 on desktop with the flag", 5, kGfxRendererOpenGLCore, 13, kES2, 6, false, true},
        {"type 6 on desktop", 6, kGfxRendererOpenGLCore, 6, kNone, 6, false, false},
        {"type 8 below 4.3", 8, kGfxRendererOpenGLCore, 10, kES31, 0, false, true},
        {"type 4 on Metal", 4, kGfxRendererMetal, 2, kNone, 0, false, true},
        // Metal types only on Metal.
        {"type 23 on Metal", 23, kGfxRendererMetal, 0, kNone, 2, false, false},
        {"type 24 on Metal", 24, kGfxRendererMetal, 0, kNone, 2, false, false},
        {"type 23 on OpenGL ES", 23, kGfxRendererOpenGLES3x, 4, kNone, 0, false, true},
        {"type 24 on desktop", 24, kGfxRendererOpenGLCore, 13, kNone, 0, false, true},
        // The null renderer runs everything and creates nothing.
        {"type 2 without renderer", 2, kGfxRendererNone, 4, kNone, 0, false, false},
        {"type 9 without renderer", 9, kGfxRendererNone, 4, kNone, 0, false, false},
    };

    for (const Case& c : kCases)
    {
        m_Device.SetRenderer(c.renderer);
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        gles.level = c.level;
        // All three flags are assigned in every round, so none carries over from the case before.
        gles.hasES2Compat = c.compat == kES2;
        gles.hasES3Compat = c.compat == kES3;
        gles.hasES31Compat = c.compat == kES31;

        // A new capture for each case, so the message count below starts from zero.
        ScopedLogCapture log;
        CreateGpuProgramOutput output;
        GpuProgram* program = m_Device.CreateGpuProgram(c.type, "src", 3, output);
        EXPECT_EQ(program != nullptr, c.createdKind != 0) << c.name;
        if (program != nullptr)
        {
            EXPECT_EQ(program->GetKind(), c.createdKind) << c.name;
            EXPECT_EQ(program->GetProgramType(), c.type) << c.name;
            EXPECT_TRUE(program->IsSupported()) << c.name;
        }
        EXPECT_EQ(log.Contains(kUnrecognised), c.logsError) << c.name;
        // The count is checked as well as the text, so a quiet refusal fails the test if it logs
        // anything at all.
        EXPECT_EQ(log.GetMessages().size(), c.logsError ? 1u : 0u) << c.name;
        EXPECT_EQ(IsGpuProgramTypeUnsupported(c.type), c.unsupported) << c.name;
        // Also reached with a null program, in the cases that create nothing.
        m_Device.DestroyGpuProgram(program);
        DestroyGpuProgramOutput(output);
    }
}

TEST_F(GpuProgramFactoryTest, OutputRecordIsFilledAndFreed)
{
    m_Device.SetRenderer(kGfxRendererOpenGLES3x);
    GetGraphicsCaps().gles.level = 2;
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device.CreateGpuProgram(kGpuProgramTypeGLES3, nullptr, 0, output);
    // Asserted rather than expected, because the lines below dereference these pointers.
    ASSERT_NE(program, nullptr);
    ASSERT_NE(output.parameters, nullptr);
    ASSERT_NE(output.channels, nullptr);
    EXPECT_EQ(output.parameters->GetTextureParams().size(), 1u);
    // The fake creator binds source 0 to target 0, which sets bit 0 alone.
    EXPECT_EQ(output.channels->m_TargetMask, 1u);
    m_Device.DestroyGpuProgram(program);
    DestroyGpuProgramOutput(output);
    // Freeing also resets both pointers to null, so the same record can be passed to the next
    // creation.
    EXPECT_EQ(output.parameters, nullptr);
    EXPECT_EQ(output.channels, nullptr);

    // Without an installed back end an allowed type gives null, quietly.
    SetGpuProgramCreator(GpuProgramFamily::GLSL, nullptr);
    ScopedLogCapture log;
    // The renderer and level are still those that succeeded above, so the null comes from the
    // empty creator slot and not from a refused type.
    EXPECT_EQ(m_Device.CreateGpuProgram(kGpuProgramTypeGLES3, nullptr, 0, output), nullptr);
    EXPECT_TRUE(log.GetMessages().empty());
}
} // namespace
