/*
 * Keeps three parallel arrays (entries, bounds, visibility flags) in which a renderer's handle is
 * its index. Additions append, and a removal moves the last entry into the gap, so handles can
 * change and the moved renderer is told through SceneHandleMoved. Culling results arrive through a
 * global callback in CullingFinished, which raises flags and announces newly visible renderers.
 * EndOfFrameVisibility then announces those that dropped out, ages the flags and applies deferred
 * removals. With occlusion data, the first m_StaticCount handles follow that data's order, and
 * removals there leave an empty slot.
 */
#include "Runtime/Camera/RendererScene.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
RendererScene* s_RendererScene = nullptr;
// Raw storage for placement new: the scene is built on first use, and its destructor runs only
// through CleanupRendererScene.
alignas(16) unsigned char s_RendererSceneStorage[sizeof(RendererScene)];

void ForwardCullingFinished(void* userData, CullingOutput* output, SceneCullingParameters*)
{
    if (output != nullptr)
        static_cast<RendererScene*>(userData)->CullingFinished(*output);
}

void LogSceneError(const char* message, std::int32_t instanceID)
{
    ReportLogEntry(message, 0, "", 0, kLogModeError, instanceID);
}
} // namespace

RendererScene::RendererScene()
{
    GlobalCallbacks::Get().cullingFinished.Register(&ForwardCullingFinished, this);
}

RendererScene::~RendererScene()
{
    m_GlobalIntermediateRenderers.Clear(0);
    ClearOcclusionData();
    // Takes the same function and user data pair that the constructor registered.
    GlobalCallbacks::Get().cullingFinished.Unregister(&ForwardCullingFinished, this);
}

SceneHandle RendererScene::AddRenderer(BaseRenderer* renderer)
{
    // Appending could reallocate the arrays while they are being read, so the call is refused and
    // the renderer stays without a valid handle.
    if (m_RenderingCount != 0)
    {
        const char* name = renderer != nullptr ? renderer->GetOwnerName() : nullptr;
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' will not "
                      "be added.",
                      name != nullptr ? name : "<null>");
        LogSceneError(message, renderer != nullptr ? renderer->GetOwnerInstanceID() : 0);
        return kInvalidSceneHandle;
    }
    AABB bounds;
    renderer->GetTransformInfo(bounds);
    renderer->UpdatePreviousWorldMatrix();
    // The three pushes below must stay together, since one handle indexes all three arrays.
    const SceneHandle handle = SceneHandle(m_Entries.size());
    m_Entries.push_back(RendererSceneEntry{renderer, renderer->GetLayer(), -1, 0, 0, 0, 0, 0, 0});
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return handle;
}

// Returns the renderer that held the handle, also when the removal is only deferred. An
// out-of-range handle is logged and gives null.
BaseRenderer* RendererScene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= GetRendererCount())
    {
        LogSceneError("Invalid SceneHandle", 0);
        return nullptr;
    }
    BaseRenderer* renderer = m_Entries[std::size_t(handle)].renderer;
    if (m_RenderingCount != 0 || m_InVisibilityWalk)
    {
        DeferRemoval(handle);
        return renderer;
    }
    RemoveNow(handle);
    return renderer;
}

void RendererScene::DeferRemoval(SceneHandle handle)
{
    RendererSceneEntry& entry = m_Entries[std::size_t(handle)];
    // The flag keeps a handle from being queued twice when it is removed again before the removal
    // lands.
    if (entry.removalPending == 0)
        m_PendingRemovals.push_back(handle);
    // The caller may destroy the renderer before the removal lands: nothing
    // must read it again.
    entry.removalPending = 1;
    entry.renderer = nullptr;
    entry.boundsQueued = 0;
    m_Bounds[std::size_t(handle)] = AABB();
    m_Visibility[std::size_t(handle)] = 0;
}

void RendererScene::RemoveNow(SceneHandle handle)
{
    const std::size_t slot = std::size_t(handle);
    // Static handles must keep matching the occlusion data's indices, so the slot is emptied in
    // place. Clearing removalPending lets a later ClearOcclusionData drop it.
    if (handle < m_StaticCount)
    {
        m_Visibility[slot] = 0;
        m_Entries[slot].renderer = nullptr;
        m_Entries[slot].boundsQueued = 0;
        m_Entries[slot].removalPending = 0;
        return;
    }
    const std::size_t last = m_Entries.size() - 1;
    // An empty last entry is not moved, only popped; ClearOcclusionData relies on this and looks
    // at the same slot again.
    if (last != slot && m_Entries[last].renderer != nullptr)
    {
        m_Entries[slot] = m_Entries[last];
        m_Bounds[slot] = m_Bounds[last];
        m_Visibility[slot] = m_Visibility[last] != 0 ? 1 : 0;
        // The dirty list still holds the old handle, which is now out of range, so the new one is
        // queued as well.
        if (m_Entries[slot].boundsQueued != 0)
            m_DirtyBounds.push_back(handle);
        m_Entries[slot].renderer->SceneHandleMoved(handle);
    }
    m_Entries.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty() || m_RenderingCount != 0 || m_InVisibilityWalk)
        return;
    dynamic_array<std::int32_t> pending;
    // Swapping into a local list leaves the member empty before any entry moves.
    pending.swap(m_PendingRemovals);
    // With six entries and handles 5 and 2 pending, 5 is popped first, then entry 4 moves into
    // slot 2 and four entries remain.
    std::sort(pending.begin(), pending.end());
    // From the top, so no swap-with-last moves a handle still pending.
    for (std::size_t i = pending.size(); i-- > 0;)
    {
        const SceneHandle handle = pending[i];
        if (handle < GetRendererCount())
            RemoveNow(handle);
    }
}

void RendererScene::SetDirtyBounds(SceneHandle handle)
{
    RendererSceneEntry& entry = m_Entries[std::size_t(handle)];
    if (entry.boundsQueued != 0 || entry.renderer == nullptr)
        return;
    entry.boundsQueued = 1;
    m_DirtyBounds.push_back(handle);
}

void RendererScene::RefreshEntry(SceneHandle handle, bool willRender, std::uint16_t lodGroupIndex,
                                 std::uint32_t lodMask)
{
    RendererSceneEntry& entry = m_Entries[std::size_t(handle)];
    if (entry.renderer == nullptr)
        return;
    entry.renderer->GetTransformInfo(m_Bounds[std::size_t(handle)]);
    // The handle may still sit in m_DirtyBounds; with the flag down, UpdateDirtyBounds skips it.
    entry.boundsQueued = 0;
    entry.willRender = willRender ? 1 : 0;
    entry.layer = entry.renderer->GetLayer();
    entry.lodManagerIndex = 0;
    entry.lodGroupIndex = lodGroupIndex;
    // The mask is kept only with a group; group index 0 stores a mask of 0.
    entry.lodMask = lodGroupIndex != 0 ? lodMask : 0;
}

void RendererScene::UpdateDirtyBounds()
{
    for (std::int32_t handle : m_DirtyBounds)
    {
        // Handles go stale when entries are removed after queuing, so the range, the flag and the
        // renderer are checked again here.
        if (handle >= GetRendererCount())
            continue;
        RendererSceneEntry& entry = m_Entries[std::size_t(handle)];
        if (entry.boundsQueued == 0 || entry.renderer == nullptr)
            continue;
        entry.renderer->GetTransformInfo(m_Bounds[std::size_t(handle)]);
        entry.boundsQueued = 0;
    }
    m_DirtyBounds.clear();
}

void RendererScene::CullingFinished(const CullingOutput& output)
{
    for (int list = 0; list < 2; ++list)
    {
        // Dynamic indices start after the static partition: with 100 static entries, index 7 of
        // list 1 is handle 107.
        const int offset = list == 0 ? 0 : m_StaticCount;
        for (int i = 0; i < output.visibleCount[list]; ++i)
        {
            const int handle = output.visible[list][i] + offset;
            if (handle >= 0 && handle < GetRendererCount())
                m_Visibility[std::size_t(handle)] |= kVisibleThisFrame;
        }
    }
    // Raises the rendering count so that a renderer removed from within the notification is
    // deferred and the handles under the walk stay put.
    SetRendering(true);
    // Few renderers become visible in a frame: the walk reads the flags
    // eight at a time and touches an entry only for a renderer that did.
    const std::size_t count = std::size_t(GetRendererCount());
    const std::uint8_t* flags = m_Visibility.data();
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    for (std::size_t handle = 0; handle < count; ++handle)
    {
        if ((handle & 7) == 0 && handle + 8 <= count)
        {
            std::uint64_t word;
            std::memcpy(&word, flags + handle, sizeof word);
            // A zero byte of word ^ kOnes is a flag of exactly kVisibleThisFrame.
            const std::uint64_t x = word ^ (kOnes * kVisibleThisFrame);
            // Non-zero exactly when some byte of x is zero. Only that yes or no is used, so byte
            // order does not matter; the loop's own increment completes the skip of eight.
            if (((x - kOnes) & ~x & kHighs) == 0)
            {
                handle += 7;
                continue;
            }
        }
        // Exactly 1 means visible now, not last frame, and not yet told. A flag of 3 was already
        // visible last frame, and 5 was announced by an earlier culling this frame.
        if (flags[handle] != kVisibleThisFrame)
            continue;
        BaseRenderer* renderer = m_Entries[handle].renderer;
        if (renderer == nullptr)
            continue;
        // Set before the call, because a removal during it resets the flag to 0 and that must
        // stand.
        m_Visibility[handle] |= kBecameVisibleSent;
        renderer->RendererBecameVisible();
        // The answer may have added renderers and moved the flags.
        flags = m_Visibility.data();
    }
    SetRendering(false);
}

void RendererScene::EndOfFrameVisibility()
{
    // Scripts answering may add renderers (they land past the walked range)
    // or remove them (deferred until the walk ends).
    m_InVisibilityWalk = true;
    // Fixed before the walk, so renderers added by a callback are not visited.
    const int count = GetRendererCount();
    for (int handle = 0; handle < count; ++handle)
    {
        BaseRenderer* renderer = m_Entries[std::size_t(handle)].renderer;
        // Exactly 2 means visible last frame and not raised by any culling since.
        if (m_Visibility[std::size_t(handle)] == kVisibleLastFrame && renderer != nullptr)
            renderer->RendererBecameInvisible();
    }
    for (std::uint8_t& visibility : m_Visibility)
        visibility = std::uint8_t((visibility & kVisibleThisFrame) << 1);
    // Must be lowered first, or ApplyPendingRemovals would return without doing anything.
    m_InVisibilityWalk = false;
    ApplyPendingRemovals();
}

void RendererScene::UpdatePreviousWorldMatrices()
{
    for (const RendererSceneEntry& entry : m_Entries)
    {
        if (entry.renderer != nullptr)
            entry.renderer->UpdatePreviousWorldMatrix();
    }
}

// Only records the source; the partition changes at the next RebuildIfOcclusionDataChanged.
void RendererScene::SetOcclusionData(OcclusionDataSource* source)
{
    m_OcclusionData = source;
    m_OcclusionDataChanged = 1;
}

void RendererScene::ClearOcclusionData()
{
    if (m_OcclusionVisibilityBuffer != nullptr && m_OcclusionData != nullptr)
        m_OcclusionData->FreeVisibilityBuffer(m_OcclusionVisibilityBuffer);
    m_OcclusionVisibilityBuffer = nullptr;
    // Zeroed before the loop below, so that RemoveNow closes the empty slots instead of leaving
    // them. Entries still pending removal are left to ApplyPendingRemovals.
    m_StaticCount = 0;
    for (RendererSceneEntry& entry : m_Entries)
        entry.occlusionIndex = -1;
    for (SceneHandle handle = 0; handle < GetRendererCount();)
    {
        if (m_Entries[std::size_t(handle)].renderer == nullptr && m_Entries[std::size_t(handle)].removalPending == 0)
            RemoveNow(handle);  // the last entry moved in: look again
        else
            ++handle;
    }
}

void RendererScene::SwapEntries(SceneHandle a, SceneHandle b)
{
    std::swap(m_Entries[std::size_t(a)], m_Entries[std::size_t(b)]);
    std::swap(m_Bounds[std::size_t(a)], m_Bounds[std::size_t(b)]);
    std::swap(m_Visibility[std::size_t(a)], m_Visibility[std::size_t(b)]);
    if (m_Entries[std::size_t(a)].renderer != nullptr)
        m_Entries[std::size_t(a)].renderer->SceneHandleMoved(a);
    if (m_Entries[std::size_t(b)].renderer != nullptr)
        m_Entries[std::size_t(b)].renderer->SceneHandleMoved(b);
}

void RendererScene::RebuildIfOcclusionDataChanged()
{
    if (m_OcclusionDataChanged == 0)
        return;
    m_OcclusionDataChanged = 0;
    // Must come before the reordering: SwapEntries carries the queued flags along but does not
    // rewrite the handles in m_DirtyBounds.
    UpdateDirtyBounds();
    OcclusionDataSource* source = m_OcclusionData;
    ClearOcclusionData();
    if (source == nullptr)
        return;
    const int staticCount = source->GetStaticRendererCount();
    for (int i = 0; i < staticCount; ++i)
    {
        SceneHandle handle = kInvalidSceneHandle;
        BaseRenderer* renderer = source->FindRenderer(source->GetStaticRendererInstanceID(i), handle);
        // A static renderer that is not found gets an empty entry, so that every index of the
        // occlusion data has a slot.
        if (renderer == nullptr || handle < 0 || handle >= GetRendererCount())
        {
            handle = SceneHandle(m_Entries.size());
            m_Entries.push_back(RendererSceneEntry{nullptr, 0, -1, 0, 0, 0, 0, 0, 0});
            m_Bounds.push_back(AABB());
            m_Visibility.push_back(0);
        }
        m_Entries[std::size_t(handle)].occlusionIndex = i;
    }
    for (SceneHandle handle = 0; handle < GetRendererCount(); ++handle)
    {
        // Swaps until this slot holds its own entry or a dynamic one. If slot 0 holds the entry
        // for index 2, it goes to slot 2 and whatever was there is examined next. Each swap
        // settles one entry for good, so the loop ends.
        for (;;)
        {
            const std::int32_t target = m_Entries[std::size_t(handle)].occlusionIndex;
            if (target < 0 || target == handle)
                break;
            SwapEntries(handle, target);
        }
    }
    // Set only after the sort, when handles 0 to staticCount - 1 match the occlusion indices.
    m_StaticCount = staticCount;
    m_OcclusionVisibilityBuffer = source->CreateVisibilityBuffer();
}

RendererScene& GetRendererScene()
{
    if (s_RendererScene == nullptr)
        InitializeRendererScene();
    return *s_RendererScene;
}

void InitializeRendererScene()
{
    if (s_RendererScene == nullptr)
        s_RendererScene = new (s_RendererSceneStorage) RendererScene();
}

void CleanupRendererScene()
{
    if (s_RendererScene == nullptr)
        return;
    s_RendererScene->~RendererScene();
    // Back to null, so a later GetRendererScene builds a new scene in the same storage.
    s_RendererScene = nullptr;
}
