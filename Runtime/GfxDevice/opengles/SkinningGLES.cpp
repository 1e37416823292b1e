/*
 * Skins vertices on the GPU by running them through a generated vertex shader and capturing its
 * outputs with transform feedback. UpdatePose packs bone matrices into plain uniforms, a uniform
 * buffer or a texture, depending on bone count and device limits. Queue finds or builds the
 * program that matches the pose and vertex channels and records a job; RunQueued sorts the jobs by
 * program and draws them as points. Jobs hold plain pointers, so a pose must outlive its queued
 * jobs and keep its method and bone count until they run. The device methods at the end forward to
 * this class.
 */
#include "Runtime/GfxDevice/opengles/SkinningGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <algorithm>
#include <string>

namespace
{
constexpr std::uint32_t kRGBA32FRow = 25;

bool IsESLevel(int level) { return level >= 1 && level <= 4; }

// Bones that fit in plain vertex uniforms beside the program's own: ten
// vectors are kept back, three vectors per bone.
bool FitsInUniforms(int boneCount, const GraphicsCaps& caps)
{
    // With 1024 uniform components: 1024 / 4 = 256 vectors, less 10 is 246, over 3 is 82. The
    // comparison is strict, so 81 bones fit, or 80 once UpdatePose has rounded to eights.
    return unsigned(boneCount) < (unsigned(caps.gles.maxVertexUniforms) / 4u - 10u) / 3u;
}

bool FitsInUniformBuffer(int boneCount, const GraphicsCaps& caps)
{
    // A bone takes three vec4 of 16 bytes, 48 in all: a block limit of 16384 bytes holds 341
    // bones.
    return caps.gles.hasUniformBuffer && caps.gles.maxUniformBlockSize / 48 >= boneCount;
}

// Builds the source for one program. The kind decides how GET_MATRIX reads a bone; the blending
// code after it does not depend on the kind. Input locations 0, 2, 3, 4 and 5 are fixed here and
// must match those RunQueued enables.
std::string SkinningVertexShader(int bones, std::uint32_t bonesPerVertex, std::uint32_t flags, int kind, bool es)
{
    const bool normals = (flags & kSkinNormal) != 0, tangents = (flags & kSkinTangent) != 0;
    const char* precision = es ? " highp " : " ";
    std::string s = std::string("#version ") + (es ? "300 es\n" : "150\n") + "\n";
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    s += "const int max_bone_count = " + std::to_string(bones) + ";\nconst";
    s += precision;
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += precision;
    s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    if (normals)
        s += "layout(location=2) in vec3 in_normal;\n";
    if (tangents)
        s += "layout(location=3) in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        s += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        s += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        s += "layout(location=4) in int in_boneIndices;\n";
    s += "out vec3 out_pos;\n";
    if (normals)
        s += "out vec3 out_normal;\n";
    if (tangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (kind == 0)
        s += "uniform vec4 bones[max_bone_count*3];\n";
    else if (kind == 1)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else
        s += "uniform sampler2D bones;\n";
    // The stored vectors are matrix rows but fill mat4 columns, so the matrix is transposed and
    // main multiplies with the vector on the left. In the texture a bone is one row of three
    // texels: 0.166, 0.5 and 0.833 are the texel centres across, and with 8 bones, bone 2 is read
    // at 2/8 + 1/16 = 0.3125, the centre of its row.
    s += "#define GET_MATRIX(idx) ";
    if (kind == 0)
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    else if (kind == 1)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else
        s += "mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first influence is applied without a test, later ones only when their weight is
        // above zero, which skips needless matrix reads. Weights are not normalised here, so they
        // must sum to 1 in the buffer.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // Normals and tangents take w = 0, so a bone's translation does not affect them; the tangent's
    // own w passes through unchanged.
    if (normals)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangents)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}
}  // namespace

int ChooseTFMethodKind(int boneCount, const GraphicsCaps& caps)
{
    if (FitsInUniforms(boneCount, caps))
        return 0;
    return FitsInUniformBuffer(boneCount, caps) ? 1 : 2;
}

float* UniformTFMethod::Reserve(int floatCount)
{
    m_Data.resize(std::size_t(floatCount), 0.0f);
    return m_Data.data();
}

void UniformTFMethod::Bind(int location)
{
    // glUniform4fv writes to the current program, so RunQueued binds the program first. The count
    // is in vectors: 8 bones are 96 floats, or 24 vectors.
    m_Api.api.glUniform4fv(location, GLsizei(m_Data.size() / 4), m_Data.data());
}

bool UniformTFMethod::IsSupported(int boneCount) const { return FitsInUniforms(boneCount, m_Api.Caps()); }

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Mapped)
        m_Buffer->Unmap();
    m_Buffers.ReleaseBuffer(m_Buffer);
}

float* UniformBufferTFMethod::Reserve(int floatCount)
{
    // A new pose asks the manager for a buffer again rather than rewriting one that earlier draws
    // may still read. A mapping left open without an Upload is closed first.
    if (m_Mapped)
        m_Buffer->Unmap();
    m_Buffers.ReleaseBuffer(m_Buffer);
    m_Buffer = m_Buffers.AcquireBuffer(floatCount * 4, 8);
    m_Buffer->EnsureStorage(floatCount * 4);
    void* mapped = m_Buffer->Map(0, floatCount * 4, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    m_Mapped = mapped != nullptr;
    return static_cast<float*>(mapped);
}

void UniformBufferTFMethod::Upload()
{
    if (m_Mapped)
        m_Buffer->Unmap();
    m_Mapped = false;
}

// The argument is unused, because FindOrBuild ties the program's block to binding point 0.
void UniformBufferTFMethod::Bind(int)
{
    if (m_Buffer != nullptr)
        m_Buffers.Api().BindUniformBufferBase(0, m_Buffer->GetName());
}

void UniformBufferTFMethod::AfterDraw()
{
    if (m_Buffer != nullptr)
        m_Buffer->MarkUsed();
}

bool UniformBufferTFMethod::IsSupported(int boneCount) const
{
    return FitsInUniformBuffer(boneCount, m_Buffers.Api().Caps());
}

TextureTFMethod::TextureTFMethod(DispatchTableGLES& api) : TFMethod(2), m_Api(api)
{
    api.api.glGenTextures(3, m_Textures);
}

TextureTFMethod::~TextureTFMethod()
{
    for (GLuint& name : m_Textures)
        m_Api.DeleteTextureObject(name);
}

float* TextureTFMethod::Reserve(int floatCount)
{
    // Twelve floats a bone: 96 floats make 8 texture rows. The staging vector never shrinks, so
    // m_BoneCount, not its size, tells Upload how much to send.
    m_BoneCount = floatCount / 12;
    if (m_Staging.size() < std::size_t(floatCount))
        m_Staging.resize(std::size_t(floatCount), 0.0f);
    return m_Staging.data();
}

void TextureTFMethod::Upload()
{
    // A drawn pose moves on to the next texture, so the upload never waits
    // for the GPU; one pose may skin several meshes before that.
    if (m_Drawn)
        m_Current = (m_Current + 1) % 3;
    m_Drawn = false;
    GLuint& name = m_Textures[m_Current];
    if (m_Heights[m_Current] < m_BoneCount)
    {
        m_Api.DeleteTextureObject(name);
        name = m_Api.GenTexture();
        m_Api.CreateTexture(name, 2, kRGBA32FRow, 1, 3, m_BoneCount, 1);
        // Float textures filter only with an extension; each texel is read
        // at its centre anyway.
        m_Api.BindTextureOnUnit(0, name, 2);
        m_Api.api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        m_Api.api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_Heights[m_Current] = m_BoneCount;
    }
    m_Api.UploadTextureSubImage(name, 2, 0, 0, 3, m_BoneCount, 1, kRGBA32FRow, m_Staging.data(),
                                std::size_t(m_BoneCount) * 3 * 16);
}

void TextureTFMethod::Bind(int)
{
    m_Api.BindTextureOnUnit(0, m_Textures[m_Current], 2);
}

void TextureTFMethod::AfterDraw()
{
    m_Api.BindTextureOnUnit(0, 0, 2);
    // Tells the next Upload that a draw may still be reading this texture, so it moves to another.
    m_Drawn = true;
}

bool TextureTFMethod::IsSupported(int boneCount) const { return m_Api.Caps().maxTextureSize >= boneCount; }

void TransformFeedbackSkinningGLES::UpdatePose(TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* matrices,
                                               int count)
{
    // The bone count is part of the program key, so rounding to eights lets similar poses share
    // programs: 1 to 8 bones become 8, 9 become 16, and a negative count becomes 0.
    const int rounded = (std::max(count, 0) + 7) / 8 * 8;
    // The method is dropped only when the count changes to one it cannot hold; otherwise it stays,
    // even where ChooseTFMethodKind would now pick another kind.
    if (rounded != pose.boneCount && pose.method && !pose.method->IsSupported(rounded))
        pose.method.reset();
    pose.boneCount = rounded;
    if (!pose.method)
    {
        switch (ChooseTFMethodKind(rounded, m_Api.Caps()))
        {
        case 0: pose.method = std::make_unique<UniformTFMethod>(m_Api); break;
        case 1: pose.method = std::make_unique<UniformBufferTFMethod>(m_Buffers); break;
        default: pose.method = std::make_unique<TextureTFMethod>(m_Api); break;
        }
    }
    float* out = pose.method->Reserve(12 * rounded);
    if (out == nullptr)
        return;
    // The padding between count and the rounded count is not filled here, so vertices must not
    // index it.
    for (int bone = 0; bone < std::min(rounded, count); ++bone)
    {
        // Transposes the column-major source into three rows of four and leaves out the fourth
        // row, which the shader supplies as 0, 0, 0, 1. The x translation, m[12] (column 3, row
        // 0), lands in the bone's fourth float.
        const float* m = matrices[bone].GetPtr();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                out[bone * 12 + row * 4 + column] = m[column * 4 + row];
    }
    pose.method->Upload();
}

bool TransformFeedbackSkinningGLES::BuildFragmentShader()
{
    // One fragment shader is shared by all the programs, since ES will not link without one. Its
    // colour goes nowhere, as RunQueued discards rasterisation.
    if (m_FragmentShader != 0)
        return true;
    const bool es = IsESLevel(m_Api.Caps().gles.level);
    std::string text = std::string("#version ") + (es ? "300 es" : "150") + "\n\n";
    if (es)
        text += "precision lowp float;\n";
    text += "out vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    GLuint shader = m_Api.CreateShader(4, text.c_str());
    if (!m_Api.CheckShader(shader))
    {
        ConsolePrint("ERROR: Unable to compile Transform Feedback fragment shader!\n");
        return false;
    }
    m_FragmentShader = shader;
    return true;
}

TransformFeedbackSkinningGLES::Program* TransformFeedbackSkinningGLES::FindOrBuild(const Key& key)
{
    const auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return &found->second;
    if (!BuildFragmentShader())
        return nullptr;
    const auto [bonesPerVertex, flags, bones, kind] = key;
    const bool es = IsESLevel(m_Api.Caps().gles.level);
    const std::string text = SkinningVertexShader(bones, bonesPerVertex, flags, kind, es);
    Program entry;
    entry.vertexShader = m_Api.CreateShader(0, text.c_str());
    if (!m_Api.CheckShader(entry.vertexShader))
    {
        ConsolePrint("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    entry.program = m_Api.CreateProgram(entry.vertexShader, 0, 0, 0, m_FragmentShader);
    const char* varyings[3];
    int varyingCount = 0;
    if (flags & kSkinPosition)
        varyings[varyingCount++] = "out_pos";
    if (flags & kSkinNormal)
        varyings[varyingCount++] = "out_normal";
    if (flags & kSkinTangent)
        varyings[varyingCount++] = "out_tangent";
    // Captured outputs must be named before linking. They are written in the order position,
    // normal, tangent: with all three, 12 + 12 + 16 = 40 bytes a vertex, a layout the
    // destination's readers must expect.
    m_Api.api.glTransformFeedbackVaryings(entry.program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    m_Api.LinkProgram(entry.program);
    if (!m_Api.CheckProgram(entry.program))
    {
        ConsolePrint("ERROR: Unable to link Transform Feedback shader!\n");
        m_Api.DeleteShader(entry.vertexShader);
        return nullptr;
    }
    if (kind == 1)
    {
        // For this kind poseLocation holds a block index, for the others a uniform location.
        entry.poseLocation = int(m_Api.api.glGetUniformBlockIndex(entry.program, "MtxBlock"));
        m_Api.api.glUniformBlockBinding(entry.program, GLuint(entry.poseLocation), 0);
    }
    else
    {
        entry.poseLocation = m_Api.api.glGetUniformLocation(entry.program, "bones");
        if (kind == 2)
        {
            // glUniform1i acts on the current program, so it is bound first. The value 0 matches
            // the unit TextureTFMethod binds and stays with the program, so it is set once.
            m_State.BindProgram(entry.program, false, 0);
            m_Api.api.glUniform1i(entry.poseLocation, 0);
        }
    }
    // Map entries do not move when others are added, so jobs can keep this pointer until
    // DropPrograms.
    return &m_Programs.emplace(key, entry).first->second;
}

void TransformFeedbackSkinningGLES::Queue(const GPUSkinningInfo& info, TransformFeedbackSkinPoseBuffer& pose)
{
    // A pose that was never updated has no method, and its request is dropped; executeNow still
    // runs the jobs queued earlier.
    if (pose.method)
    {
        const Key key{info.bonesPerVertex, info.channelFlags, pose.boneCount, pose.method->GetKind()};
        if (Program* program = FindOrBuild(key))
            m_Jobs.push_back(Job{program, info, &pose});
    }
    if (info.executeNow)
        RunQueued();
}

void TransformFeedbackSkinningGLES::RunQueued()
{
    if (m_Jobs.empty())
        return;
    // Jobs of one program run together, so it is bound once.
    std::stable_sort(m_Jobs.begin(), m_Jobs.end(),
                     [](const Job& a, const Job& b) { return a.program->program < b.program->program; });
    auto& gl = m_Api.api;
    gl.glEnable(GL_RASTERIZER_DISCARD);
    for (const Job& job : m_Jobs)
    {
        auto* destination = static_cast<VertexBufferGLES*>(job.info.destination);
        auto* source = static_cast<VertexBufferGLES*>(job.info.source.buffer);
        auto* influences = static_cast<VertexBufferGLES*>(job.info.boneInfluences);
        // A job lacking a buffer is skipped rather than ending the run, because rasterisation must
        // be switched on again below.
        if (destination == nullptr || source == nullptr || influences == nullptr ||
            source->GetDataBuffer() == nullptr || influences->GetDataBuffer() == nullptr)
            continue;
        destination->EnsureDataBuffer(int(destination->size));
        DataBufferGLES* written = destination->GetDataBuffer();
        written->EnsureStorage(int(destination->size));
        m_Api.BindTransformFeedbackBufferBase(0, written->GetName());
        m_State.BindProgram(job.program->program, false, 0);
        job.pose->method->Bind(job.program->poseLocation);

        const std::uint32_t flags = job.info.channelFlags;
        const GLuint vertices = source->GetDataBuffer()->GetName();
        const int stride = int(job.info.source.stride);
        // Source vertices are packed as position, normal, tangent: the normal sits at byte 12, and
        // the tangent at 24, or at 12 without a normal.
        m_Api.EnableVertexAttrib(0, vertices, 0, 3, kVertexFormatFloat, stride, 0);
        std::uint32_t used = 1u;
        if (flags & kSkinNormal)
        {
            m_Api.EnableVertexAttrib(2, vertices, 0, 3, kVertexFormatFloat, stride, 12);
            used |= 1u << 2;
        }
        if (flags & kSkinTangent)
        {
            m_Api.EnableVertexAttrib(3, vertices, 0, 4, kVertexFormatFloat, stride, (flags & kSkinNormal) ? 24 : 12);
            used |= 1u << 3;
        }
        const GLuint bones = influences->GetDataBuffer()->GetName();
        const int k = int(job.info.bonesPerVertex);
        if (k == 2 || k == 4)
        {
            // Weights come first, then as many indices: four bones give a stride of 32 with
            // indices at byte 16, two give 16 and 8. The single-bone layout has no weights, just
            // one 4-byte index.
            const int boneStride = k * 8;
            m_Api.EnableVertexAttrib(5, bones, 0, k, kVertexFormatFloat, boneStride, 0);
            m_Api.EnableVertexAttrib(4, bones, 2, k, kVertexFormatUInt32, boneStride, std::uintptr_t(k) * 4);
            used |= (1u << 4) | (1u << 5);
        }
        else
        {
            m_Api.EnableVertexAttrib(4, bones, 2, 1, kVertexFormatUInt32, 4, 0);
            used |= 1u << 4;
        }
        // Arrays left enabled by earlier draws could point at unrelated buffers, so unused
        // locations are switched off. Location 0 is always in use, and the cap of 32 keeps the
        // shift within the mask.
        for (int location = 1; location < std::min(m_Api.Caps().gles.maxAttributes, 32); ++location)
            if ((used & (1u << location)) == 0)
                m_Api.DisableVertexAttrib(location);

        m_Api.DrawTransformFeedback(kPrimitivePoints, int(job.info.vertexCount));
        job.pose->method->AfterDraw();
        written->MarkUsed();
        source->GetDataBuffer()->MarkUsed();
        influences->GetDataBuffer()->MarkUsed();
    }
    m_Jobs.clear();
    gl.glDisable(GL_RASTERIZER_DISCARD);
    if (m_Api.Caps().gles.hasUniformBuffer)
        m_Api.BindUniformBufferBase(0, 0);
    m_Api.BindTransformFeedbackBufferBase(0, 0);
}

void TransformFeedbackSkinningGLES::DropPrograms()
{
    for (auto& [key, entry] : m_Programs)
    {
        // GL may hand out a deleted name again, so the state tracker must not go on holding it as
        // current.
        if (m_State.CurrentProgram() == entry.program)
            m_State.BindProgram(0, false, 0);
        m_Api.DeleteProgram(entry.program);
        m_Api.DeleteShader(entry.vertexShader);
    }
    m_Programs.clear();
    m_Api.DeleteShader(m_FragmentShader);
    m_FragmentShader = 0;
    // Jobs point into the map just cleared, so they have to go with it.
    m_Jobs.clear();
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Null tells the caller that this device cannot skin by transform feedback; the three methods
    // below accept it and do nothing. The caller owns a pose made here and gives it back through
    // DeleteGPUSkinPoseBuffer.
    if (m_Level == 1 || GetGraphicsCaps().gles.maxTransformFeedbackBuffers < 1)
        return nullptr;
    return new TransformFeedbackSkinPoseBuffer();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    // Destroying the pose's method can delete GL objects, so this needs the context's thread, and
    // no queued job may still refer to the pose.
    delete static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount)
{
    if (poseBuffer != nullptr)
        m_Skinning->UpdatePose(*static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), boneMatrices, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer != nullptr)
        m_Skinning->Queue(info, *static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer));
}
