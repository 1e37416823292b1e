#pragma once
// A concrete renderer component for the serialized-file seeds and target:
// the renderer base class is abstract and no concrete renderer is built
// yet, so files hold this one. Registered before the class list.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Renderers/Renderer.h"

class FuzzRenderer final : public Renderer
{
    ORVAN_OBJECT_CLASS(FuzzRenderer, Renderer, 326, "FuzzRenderer", false)

protected:
    explicit FuzzRenderer(MemoryLabel label) : Renderer(label, kRendererMesh) {}
    ~FuzzRenderer() override = default;
};

inline void RegisterFuzzRendererClass()
{
    RegisterClassCallbacks(FuzzRenderer::kClassID, &ObjectClass<FuzzRenderer>::RegisterRTTI, nullptr, nullptr,
                           nullptr);
}
