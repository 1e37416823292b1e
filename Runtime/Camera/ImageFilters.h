#pragma once
// Image effects and blits. ImageFilters is a camera's chain of image effects
// (components whose scripts implement "OnRenderImage"), in two lists: those
// that run after opaque geometry and the rest, each ordered by the owning
// component's place on its game object. A chain runs through two temporary
// render textures taken before the camera renders, each filter reading the
// previous one's output. The blits draw a full-screen quad with a material
// (or one pass of a shader) from a source texture into a destination; the
// built-in "Hidden/BlitCopy" makes them a plain copy.
//
// Main thread only. A filter may run a nested chain: the process-wide
// filter context is saved and restored around every chain.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2f.h"

class Material;
class RenderTexture;
class Shader;
class Texture;
class SharedMaterialData;
struct ShaderPassContext;

class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;
    // Gives back the temporaries still held.
    ~ImageFilters();

    // Removes equal entries first: adding a filter again moves it to its
    // sorted place.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const Object* component, RenderImageFilterFunction renderFunc);

    void Prepare(bool usesIntermediate, bool hdr, int antiAliasing);
    void DoRender(ShaderPassContext& context, RenderTexture* destination, bool usesIntermediate, bool afterOpaquePass,
                  bool sceneOnBackBuffer, bool hdr);
    // A copy with the BlitCopy material, or a grab of the back buffer when
    // there is no source and the destination is a texture.
    static void BlitToTarget(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination);

    RenderTexture* GetFirstTempTexture() const { return m_FirstTempTexture; }
    RenderTexture* GetTargetTexture(bool usesIntermediate, bool preferFirst) const;
    RenderTexture* GetResultTexture() const { return m_ResultTexture; }

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFilters() const { return m_Filters; }
    bool HasFilters() const { return !m_AfterOpaqueFilters.empty() || !m_Filters.empty(); }

private:
    void ReplaceTempTexture(RenderTexture*& spare, RenderTexture* replacement);
    void ReleaseTempTexture(RenderTexture* texture);

    dynamic_array<ImageFilter> m_AfterOpaqueFilters{kMemRenderer};
    dynamic_array<ImageFilter> m_Filters{kMemRenderer};
    RenderTexture* m_FirstTempTexture = nullptr;
    RenderTexture* m_SecondTempTexture = nullptr;
    RenderTexture* m_ResultTexture = nullptr;
};

// A temporary of the current camera's size named "ImageEffects Temp".
RenderTexture* GetImageEffectTempTexture(bool withDepth, bool hdr, int antiAliasing);

// Pass -1 draws every pass; an invalid pass logs and draws nothing.
// cubeFace -1 is none.
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material* material,
                      int pass, bool forceTarget, int cubeFace, const Vector2f& scale, const Vector2f& offset);
void BlitWithShaderPass(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                        const SharedMaterialData& materialData, Shader* shader, int pass, bool forceTarget,
                        int cubeFace);
void SetBlitSourceOnMaterial(Material* material, Texture* texture);
// Null, with an error, while "Hidden/BlitCopy" cannot be found.
Material* GetBlitCopyMaterial();

// Installs the camera-side filter registry (Camera::AddImageEffect) and
// resolves the blit property ids; the clean-up forgets the BlitCopy
// material.
void InitializeImageFilters();
void CleanupImageFilters();
