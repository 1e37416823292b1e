/*
 * Draws the GUI elements a camera can see and finds the element under a screen point, both from
 * one global set of element instance IDs. Additions and removals are queued and reach the set only
 * in ApplyPendingChanges, which Render calls first; HitTest reads the set as it stands. Both
 * resolve each ID anew and skip elements that are gone, have no game object or lie outside the
 * camera's culling mask. The set lives between the class's create and destroy callbacks; outside
 * that span, changes are ignored and lookups find nothing.
 */
#include "Runtime/RenderLoops/GUILayer/GUILayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Pools/MemoryPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/GUILayer/GUITexture.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <algorithm>
#include <new>
#include <set>
#include <vector>

namespace
{
// Ignored by hit tests, still drawn.
constexpr std::uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// The set's tree nodes come one per block from the shared pool; the block
// size follows this library's node size (never below the pool's 32 bytes).
MemoryPool* s_NodePool = nullptr;

// All instantiations share one pool, sized by the first type that asks for a single block. A
// container with larger nodes would need a pool of its own.
template <class T>
struct NodePoolAllocator
{
    using value_type = T;
    NodePoolAllocator() = default;
    template <class U>
    NodePoolAllocator(const NodePoolAllocator<U>&) // NOLINT: rebinding
    {
    }
    T* allocate(std::size_t count)
    {
        if (count != 1)
            return static_cast<T*>(::operator new(count * sizeof(T)));
        if (s_NodePool == nullptr)
        {
            s_NodePool = NewMemoryPool(true, "mempoolalloc", int(std::max<std::size_t>(32, sizeof(T))), 32768);
            RegisterMemoryPool(s_NodePool);
        }
        void* block = s_NodePool->AllocateBlock();
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    // The count must match the one given to allocate, since it alone tells whether the memory came
    // from the pool or the heap.
    void deallocate(T* pointer, std::size_t count)
    {
        if (count != 1)
            ::operator delete(pointer);
        else
            s_NodePool->Deallocate(pointer);
    }
    template <class U>
    bool operator==(const NodePoolAllocator<U>&) const
    {
        // Any instance may free what another allocated, because the pool is shared and the
        // allocator holds no state.
        return true;
    }
};

struct PendingChange
{
    bool add;
    std::int32_t instanceID;
};

struct Registry
{
    std::set<std::int32_t, std::less<std::int32_t>, NodePoolAllocator<std::int32_t>> ids;
    std::vector<PendingChange> pending;
};
Registry* s_Registry = nullptr;

void CreateRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = new Registry();
}

void DestroyRegistry()
{
    delete s_Registry;
    s_Registry = nullptr;
}

// Uses the local z, so moving a parent does not change the order. An element without a transform
// counts as depth 0.
float LocalDepth(const GUIElement& element)
{
    const Transform* transform = element.GetGameObject().QueryTransform();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// Back to front: equal depths in no set order.
bool CompareGUIElementsByDepth(const GUIElement* a, const GUIElement* b)
{
    return LocalDepth(*a) < LocalDepth(*b);
}

Camera* CameraOf(const GUILayer& layer)
{
    const GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? dynamic_cast<Camera*>(gameObject->QueryComponentByClassID(Camera::kClassID))
                                 : nullptr;
}

// The layer number selects one bit: layer 5 tests bit value 32 of the mask.
bool InMask(const GUIElement& element, std::uint32_t mask)
{
    return ((1u << element.GetGameObject().GetLayer()) & mask) != 0;
}
} // namespace

namespace GUIElementRegistry
{
void AddElement(std::int32_t instanceID)
{
    if (s_Registry != nullptr)
        s_Registry->pending.push_back({true, instanceID});
}

void RemoveElement(std::int32_t instanceID)
{
    if (s_Registry != nullptr)
        s_Registry->pending.push_back({false, instanceID});
}

// Changes are applied in the order they were queued, so the last one for an ID wins: add 7 then
// remove 7 leaves it out, the reverse leaves it in. Repeated adds or removes have no further
// effect.
void ApplyPendingChanges()
{
    if (s_Registry == nullptr)
        return;
    for (const PendingChange& change : s_Registry->pending)
    {
        if (change.add)
            s_Registry->ids.insert(change.instanceID);
        else
            s_Registry->ids.erase(change.instanceID);
    }
    s_Registry->pending.clear();
}

// Counts applied registrations only; queued changes do not show yet.
int GetRegisteredCount()
{
    return s_Registry != nullptr ? int(s_Registry->ids.size()) : 0;
}
} // namespace GUIElementRegistry

GUIElement* FindGUIElement(std::int32_t instanceID)
{
    return dynamic_cast<GUIElement*>(DereferenceInstanceID(instanceID));
}

void GUILayer::Render()
{
    GUIElementRegistry::ApplyPendingChanges();
    if (s_Registry == nullptr || s_Registry->ids.empty())
        return;
    // Pointers are held for this call only; the registry keeps IDs, so a destroyed element is
    // never reached through a stale pointer.
    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    for (std::int32_t id : s_Registry->ids)
    {
        GUIElement* element = FindGUIElement(id);
        if (element != nullptr && element->GetGameObjectPtr() != nullptr)
            elements.push_back(element);
    }
    std::sort(elements.begin(), elements.end(), &CompareGUIElementsByDepth);

    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return;
    const std::uint32_t mask = camera->GetCullingMask();
    const Rectf pixelRect = camera->GetPixelRect();
    GfxDevice& device = *GetGfxDevice();
    // The elements are drawn with sRGB conversion on write turned off. The previous state is put
    // back afterwards, so later drawing is unaffected.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (GUIElement* element : elements)
    {
        if (InMask(*element, mask))
            element->RenderGUIElement(pixelRect);
    }
    device.SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    Camera* camera = CameraOf(*this);
    if (camera == nullptr || s_Registry == nullptr)
        return nullptr;
    const Vector3f viewport =
        camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written as a negated test so that NaN coordinates are rejected too. The upper edge is
    // exclusive: a viewport x of exactly 1 is outside.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf pixelRect = camera->GetPixelRect();
    const ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return nullptr;
    // Scales the viewport position to the whole screen, not to the camera's rectangle: on a screen
    // 1920 wide, 0.25 gives 480.
    const float px = float(screen->GetWidth()) * viewport.x;
    const float py = float(screen->GetHeight()) * viewport.y;
    const std::uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;

    GUIElement* best = nullptr;
    float bestDepth = 0.0f;
    for (std::int32_t id : s_Registry->ids)
    {
        GUIElement* element = FindGUIElement(id);
        if (element == nullptr || element->GetGameObjectPtr() == nullptr || !InMask(*element, mask))
            continue;
        const Rectf rect = element->GetGUIElementScreenRect(pixelRect);
        // Left and top-end edges are half-open, so two elements that share an edge never both
        // claim the same point.
        if (!(px >= rect.x && px < rect.x + rect.width && py >= rect.y && py < rect.y + rect.height))
            continue;
        const float depth = LocalDepth(*element);
        // The greatest depth wins, matching Render, which draws it last and so on top. On equal
        // depths the first found stays, which is the lowest instance ID because the set is
        // ordered.
        if (best == nullptr || depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}

// Ties the registry's lifetime to the class: CreateRegistry and DestroyRegistry run as its
// callbacks. The GUI texture vertex format is registered along with it.
void RegisterGUILayerClass()
{
    RegisterEngineClassCallbacks(GUILayer::kClassID, &ObjectClass<GUILayer>::RegisterRTTI, &CreateRegistry, nullptr,
                                 &DestroyRegistry);
    RegisterGUITextureVertexFormat();
}
