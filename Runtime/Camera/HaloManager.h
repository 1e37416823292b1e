#pragma once
// HaloManager: the soft glowing discs around lights that have their halo
// option on. It keeps one small record per such light, in creation order,
// and draws all of them in one draw call per camera (after the camera's
// scene, before its lens flares) with the graphics settings' halo shader.
// The discs' vertices are written by geometry jobs on the worker threads,
// 64 halos per job, straight into one dynamic vertex buffer chunk.
//
// Exactly one exists, made with the camera manager at start-up and freed
// at shutdown. Records change on the main thread only; the jobs read copies.
// Unknown handles are ignored; nothing is drawn without a current camera or
// a halo material.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Matrix4x4f;
class Object;
struct CullResults;
struct GeometryJobData;
struct ShaderPassContext;
struct StaticVertexFormat;

struct Halo
{
    Vector3f position;
    ColorRGBA32 color;
    // World-space radius; also the depth band over which the halo fades in.
    float size;
    std::int32_t handle;  // 1 or more
    // One bit: the layer of the light's game object.
    std::int32_t layerMask;
};
static_assert(sizeof(Halo) == 28);

// One disc: a triangle strip fanning around the centre, with doubled centre
// vertices at both ends so that consecutive discs join degenerately.
constexpr int kHaloVertexCount = 21;
constexpr int kHalosPerJob = 64;

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(HaloVertex) == 24);

class HaloManager
{
public:
    HaloManager();
    virtual ~HaloManager();
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    // A black, opaque record at the origin with size 1 on layer 0; its
    // handle is the last record's plus 1 (1 for the first).
    int AddHalo();
    // The light is not read.
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, std::int32_t layerMask,
                    const Object* light, float size);
    void RemoveHalo(int handle);

    // Draws the visible halos of the current camera; nothing when the cull
    // results carry a replacement shader.
    virtual void RenderHalos(const CullResults& cullResults, ShaderPassContext& shaderState,
                             const Matrix4x4f& worldToCamera);

    const dynamic_array<Halo>& GetHalos() const { return m_Halos; }

private:
    dynamic_array<Halo> m_Halos;
};

// Null before CreateHaloManager and after DestroyHaloManager. The camera
// manager's start-up and shutdown run these.
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();

// The job that writes a batch's vertices (public for the bench).
void HaloGeometryJob(GeometryJobData* record);

// The halo vertex format (position, colour, first texture coordinates);
// registered with the static vertex formats at start-up.
StaticVertexFormat& GetHaloVertexFormat();
void RegisterHaloVertexFormat();
