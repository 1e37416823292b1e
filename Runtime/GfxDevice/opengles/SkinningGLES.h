#pragma once
// GPU skinning by transform feedback: a generated vertex shader blends bone
// matrices per vertex and writes the skinned channels into the destination
// vertex buffer with rasterisation discarded. Owned by the device and run on
// the thread that owns the GL context.

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

class DeviceStateGLES;
struct GraphicsCaps;
class Matrix4x4f;

// Where a pose lives for the skinning program. Kinds: 0 uniforms, 1 uniform
// buffer, 2 texture.
class TFMethod
{
public:
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    virtual float* Reserve(int floatCount) = 0;
    virtual void Upload() = 0;
    virtual void Bind(int locationOrBlock) = 0;
    virtual void AfterDraw() = 0;
    virtual bool IsSupported(int boneCount) const = 0;
    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(DispatchTableGLES& api) : TFMethod(0), m_Api(api) {}
    float* Reserve(int floatCount) override;
    void Upload() override {}
    void Bind(int location) override;
    void AfterDraw() override {}
    bool IsSupported(int boneCount) const override;
    const std::vector<float>& Data() const { return m_Data; }

private:
    DispatchTableGLES& m_Api;
    std::vector<float> m_Data;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(BufferManagerGLES& buffers) : TFMethod(1), m_Buffers(buffers) {}
    ~UniformBufferTFMethod() override;
    float* Reserve(int floatCount) override;
    void Upload() override;
    void Bind(int block) override;
    void AfterDraw() override;
    bool IsSupported(int boneCount) const override;

private:
    BufferManagerGLES& m_Buffers;
    DataBufferGLES* m_Buffer = nullptr;
    bool m_Mapped = false;
};

class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(DispatchTableGLES& api);
    ~TextureTFMethod() override;
    float* Reserve(int floatCount) override;
    void Upload() override;
    void Bind(int location) override;
    void AfterDraw() override;
    bool IsSupported(int boneCount) const override;
    const std::vector<float>& Staging() const { return m_Staging; }

private:
    DispatchTableGLES& m_Api;
    GLuint m_Textures[3] = {};
    int m_Heights[3] = {};
    int m_Current = 0;
    bool m_Drawn = false;
    int m_BoneCount = 0;
    std::vector<float> m_Staging;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return boneCount; }
    int boneCount = 0;  // a multiple of 8
    std::unique_ptr<TFMethod> method;
};

// The method kind a pose of that many bones gets on a device with the caps.
int ChooseTFMethodKind(int boneCount, const GraphicsCaps& caps);

class TransformFeedbackSkinningGLES
{
public:
    TransformFeedbackSkinningGLES(DispatchTableGLES& api, DeviceStateGLES& state, BufferManagerGLES& buffers)
        : m_Api(api), m_State(state), m_Buffers(buffers)
    {
    }
    ~TransformFeedbackSkinningGLES() { DropPrograms(); }
    TransformFeedbackSkinningGLES(const TransformFeedbackSkinningGLES&) = delete;
    TransformFeedbackSkinningGLES& operator=(const TransformFeedbackSkinningGLES&) = delete;

    void UpdatePose(TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* matrices, int count);
    void Queue(const GPUSkinningInfo& info, TransformFeedbackSkinPoseBuffer& pose);
    void RunQueued();
    void DropPrograms();
    std::size_t QueuedCount() const { return m_Jobs.size(); }
    std::size_t ProgramCount() const { return m_Programs.size(); }

private:
    struct Program
    {
        GLuint program = 0;
        GLuint vertexShader = 0;
        int poseLocation = -1;
    };
    // Bones per vertex, channel flags, bone count, method kind: the whole
    // bone count, so poses of 8 and 136 bones never share a program.
    using Key = std::tuple<std::uint32_t, std::uint32_t, int, int>;
    struct Job
    {
        Program* program;
        GPUSkinningInfo info;
        TransformFeedbackSkinPoseBuffer* pose;
    };

    Program* FindOrBuild(const Key& key);
    bool BuildFragmentShader();

    DispatchTableGLES& m_Api;
    DeviceStateGLES& m_State;
    BufferManagerGLES& m_Buffers;
    std::map<Key, Program> m_Programs;
    GLuint m_FragmentShader = 0;
    std::vector<Job> m_Jobs;
};
