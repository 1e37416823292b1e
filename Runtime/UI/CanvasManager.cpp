/*
 * Drives the canvases through each frame and collects the renderers that changed in between.
 * Create builds the single manager and points the player-loop hooks at small functions that
 * forward to it; Destroy undoes both. Marked renderers gather in one list per canvas through
 * AddDirtyRenderer, and SyncDirtyRenderers takes such a list, sorts it and has each renderer write
 * itself to its canvas. A generation number on every list, stamped on the renderers in it, answers
 * whether a renderer is already listed without a search.
 */
#include "Runtime/UI/CanvasManager.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <functional>
#include <new>

namespace
{
// Set by Create and nulled by Destroy. The hook functions test it before each use, so a hook that
// runs without a manager does nothing.
CanvasManager* s_Manager = nullptr;

void CanvasPreUpdateHook()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateCanvasRectTransforms();
}

void CanvasPostLateUpdateHook()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateCanvasRectTransforms();
}

void CanvasCameraAlignHook()
{
    if (s_Manager != nullptr)
        s_Manager->AlignCameraCanvases();
}

void CanvasWillRenderHook()
{
    if (s_Manager != nullptr)
        s_Manager->WillRenderCanvases();
}

void CanvasPrepareWorldHook()
{
    if (s_Manager != nullptr)
        s_Manager->PrepareWorldCanvases();
}

void CanvasPrepareCameraHook()
{
    if (s_Manager != nullptr)
        s_Manager->PrepareCameraCanvases();
}

void CanvasOverlayDisplayHook(int displayIndex)
{
    if (s_Manager != nullptr)
        s_Manager->DrawOverlayCanvases(displayIndex);
}

void PrepareCanvasesForCameraCallback(Camera& camera)
{
    if (s_Manager != nullptr)
        s_Manager->PrepareCanvasesForCamera(camera);
}

// Clears a slot only while it still holds the canvas system's own hook.
template <class Hook>
void ClearHook(Hook& slot, Hook ours)
{
    if (slot == ours)
        slot = nullptr;
}

// Goes down the whole tree, since the root list does not by itself reach the canvases nested below
// each entry.
void MarkTreeOrderDirty(UI::Canvas& canvas)
{
    canvas.SetDirtyFlags(UI::Canvas::kDirtyOrder);
    for (UI::Canvas* nested : canvas.GetNestedCanvases())
        MarkTreeOrderDirty(*nested);
}
} // namespace

CanvasManager* GetCanvasManager()
{
    return s_Manager;
}

CanvasManager::CanvasManager() : m_RootCanvases(kMemRenderer) {}

void CanvasManager::Create()
{
    if (s_Manager != nullptr)
        return;
    // Labelled memory and a placement new go together with the explicit destructor call and
    // LabelledFree in Destroy. The label must be the same in both places.
    void* memory = LabelledNew(sizeof(CanvasManager), kMemRenderer, alignof(CanvasManager), __FILE__, __LINE__);
    s_Manager = new (memory) CanvasManager();

    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.CanvasPreInputUpdate = &CanvasPreUpdateHook;
    hooks.CanvasAfterLateUpdate = &CanvasPostLateUpdateHook;
    hooks.CanvasLayoutUpdate = &CanvasCameraAlignHook;
    hooks.CanvasWillRender = &CanvasWillRenderHook;
    hooks.CanvasPrepareRender = &CanvasPrepareWorldHook;
    hooks.CanvasPrepareRender2 = &CanvasPrepareCameraHook;
    hooks.CanvasRenderOverlays = &CanvasOverlayDisplayHook;
    // A full array logs the failure itself; stand-alone camera renders then
    // draw no canvases.
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Register(&PrepareCanvasesForCameraCallback);
}

void CanvasManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // The player loop outlives the manager: hooks left behind would run on
    // freed memory.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ClearHook(hooks.CanvasPreInputUpdate, &CanvasPreUpdateHook);
    ClearHook(hooks.CanvasAfterLateUpdate, &CanvasPostLateUpdateHook);
    ClearHook(hooks.CanvasLayoutUpdate, &CanvasCameraAlignHook);
    ClearHook(hooks.CanvasWillRender, &CanvasWillRenderHook);
    ClearHook(hooks.CanvasPrepareRender, &CanvasPrepareWorldHook);
    ClearHook(hooks.CanvasPrepareRender2, &CanvasPrepareCameraHook);
    ClearHook<PlayerLoopHooks::DisplayHook>(hooks.CanvasRenderOverlays, &CanvasOverlayDisplayHook);
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Unregister(&PrepareCanvasesForCameraCallback);

    s_Manager->~CanvasManager();
    LabelledFree(s_Manager, kMemRenderer);
    // From here GetCanvasManager answers null again, and a later Create builds a new manager
    // instead of returning early.
    s_Manager = nullptr;
}

// Orders by render mode first, then by a key that depends on the mode, then by instance id. Two
// canvases of different modes are never compared by distance or sorting order.
bool CompareRootCanvases(const UI::Canvas* a, const UI::Canvas* b)
{
    const int modeA = a->GetRenderMode();
    const int modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    // The greater distance comes first: a canvas at 100 is listed before one at 10, so the nearer
    // one is drawn later, over it.
    if (modeA == UI::Canvas::kScreenSpaceCamera && a->GetPlaneDistance() != b->GetPlaneDistance())
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (modeA == UI::Canvas::kScreenSpaceOverlay && a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    // std::sort does not keep equal elements in place, so the id settles ties and the same
    // canvases sort the same way each time.
    return a->GetInstanceID() < b->GetInstanceID();
}

void CanvasManager::AddRootCanvas(UI::Canvas& canvas)
{
    if (std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas) != m_RootCanvases.end())
        return;
    if (canvas.GetRenderMode() == UI::Canvas::kScreenSpaceOverlay)
    {
        const int order = canvas.GetSortingOrder();
        // Searching for a strictly greater order puts a newcomer behind its equals: into orders 0,
        // 5, 5, 9 a new 5 goes just before the 9.
        auto it = std::find_if(m_RootCanvases.begin(), m_RootCanvases.end(),
                               [order](const UI::Canvas* listed) { return listed->GetSortingOrder() > order; });
        m_RootCanvases.insert(it, &canvas);
        return;
    }
    m_RootCanvases.push_back(&canvas);
}

void CanvasManager::RemoveRootCanvas(UI::Canvas& canvas)
{
    auto it = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    if (it != m_RootCanvases.end())
        m_RootCanvases.erase(it);
    // Runs even when the canvas was not listed, because it may still own a dirty list, and an
    // entry keyed by its pointer must not outlive it.
    ForgetCanvas(canvas);
}

void CanvasManager::SortRootCanvases()
{
    std::sort(m_RootCanvases.begin(), m_RootCanvases.end(), &CompareRootCanvases);
}

void CanvasManager::MarkAllOrderDirty()
{
    for (UI::Canvas* canvas : m_RootCanvases)
        MarkTreeOrderDirty(*canvas);
}

int CanvasManager::GetRenderOrder(const UI::Canvas& canvas) const
{
    auto it = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    return static_cast<int>(it - m_RootCanvases.begin());
}

// Uses std::less because it gives a total order for pointers to unrelated objects, which the plain
// operator does not promise.
void CanvasManager::SortUnique(dynamic_array<UI::CanvasRenderer*>& renderers)
{
    // A list marked in hierarchy order is often in pointer order already.
    if (!std::is_sorted(renderers.begin(), renderers.end(), std::less<UI::CanvasRenderer*>()))
        std::sort(renderers.begin(), renderers.end(), std::less<UI::CanvasRenderer*>());
    // std::unique drops only neighbouring duplicates, so it depends on the sort above.
    renderers.erase(std::unique(renderers.begin(), renderers.end()), renderers.end());
}

void CanvasManager::AddDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    // A renderer refused here is not lost: the caller has already put the bits in its own dirty
    // mask, where they stay until a later sync.
    const GameObject* gameObject = canvas->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // Repeated marks for the same canvas skip the map lookup. The cached pointer may be used only
    // while its entry exists, which is why ForgetCanvas clears it.
    if (canvas != m_LastMarkedCanvas)
    {
        auto found = m_DirtyRenderers.find(canvas);
        if (found == m_DirtyRenderers.end())
        {
            found = m_DirtyRenderers
                        .emplace(canvas, DirtyList{dynamic_array<UI::CanvasRenderer*>(kMemRenderer), 0,
                                                   dynamic_array<UI::CanvasRenderer*>(kMemRenderer),
                                                   dynamic_array<UI::CanvasRenderer*>(kMemRenderer)})
                        .first;
            // The counter is shared by all canvases. If a canvas is forgotten with generation 7
            // and another appears at the same address, its list gets a higher number, and
            // renderers still stamped 7 do not count as listed.
            found->second.generation = ++m_LastGeneration;
        }
        m_LastMarkedCanvas = canvas;
        m_LastMarkedList = &found->second;
    }
    DirtyList& list = *m_LastMarkedList;
    if (renderer.IsInDirtyList(canvas, list.generation))
        return;
    list.renderers.push_back(&renderer);
    renderer.SetDirtyList(canvas, list.generation);
}

void CanvasManager::RemoveDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    dynamic_array<UI::CanvasRenderer*>& renderers = it->second.renderers;
    renderers.erase(std::remove(renderers.begin(), renderers.end(), &renderer), renderers.end());
    // Clears the stamp only if it names this very list; a stamp for another canvas or a later
    // generation stays valid.
    if (renderer.IsInDirtyList(canvas, it->second.generation))
        renderer.SetDirtyList(nullptr, 0);
}

void CanvasManager::ForgetCanvas(UI::Canvas& canvas)
{
    // The cache points into the map entry erased below, so it has to go first, or the next mark
    // for this address would write to freed memory.
    if (m_LastMarkedCanvas == &canvas)
    {
        m_LastMarkedCanvas = nullptr;
        m_LastMarkedList = nullptr;
    }
    m_DirtyRenderers.erase(&canvas);
}

bool CanvasManager::HasDirtyRenderers(const UI::Canvas& canvas) const
{
    auto it = m_DirtyRenderers.find(const_cast<UI::Canvas*>(&canvas));
    // An entry stays in the map after its list was synced, so finding one is not enough; the list
    // must also hold something.
    return it != m_DirtyRenderers.end() && !it->second.renderers.empty();
}

std::size_t CanvasManager::GetDirtyCanvasCount() const
{
    return std::size_t(std::count_if(m_DirtyRenderers.begin(), m_DirtyRenderers.end(),
                                     [](const auto& entry) { return !entry.second.renderers.empty(); }));
}

void CanvasManager::SyncDirtyRenderers(UI::Canvas& canvas)
{
    // Marks a culled renderer kept without being listed end here too.
    canvas.GetRecords().NoteSync();
    auto it = m_DirtyRenderers.find(&canvas);
    if (it == m_DirtyRenderers.end() || it->second.renderers.empty())
        return;
    // A sync may mark other renderers of the canvas, or take the canvas
    // away: take the list first, and with a new generation none of its
    // renderers counts as listed any more.
    DirtyList& list = it->second;
    // After the swap the loop below walks a local array, so marks made during the sync go to the
    // map's list and cannot disturb the iteration.
    dynamic_array<UI::CanvasRenderer*> renderers(kMemRenderer);
    renderers.swap(list.renderers);
    list.generation = ++m_LastGeneration;
    // Marked as last time, it sorts as last time.
    if (renderers.size() == list.lastMarked.size() &&
        std::equal(renderers.begin(), renderers.end(), list.lastMarked.begin()))
    {
        // Removing duplicates can only shorten a list, so lastSorted always fits into renderers,
        // and the size is cut down after the copy.
        std::copy(list.lastSorted.begin(), list.lastSorted.end(), renderers.begin());
        renderers.resize_uninitialized(list.lastSorted.size());
    }
    else
    {
        // Has to be saved before SortUnique reorders the array, as the next sync compares against
        // the order of marking.
        list.lastMarked.assign(renderers.begin(), renderers.end());
        SortUnique(renderers);
        list.lastSorted.assign(renderers.begin(), renderers.end());
    }
    for (UI::CanvasRenderer* renderer : renderers)
        renderer->SyncToCanvas();
    // The storage goes back for the next frame's marks unless new ones came.
    it = m_DirtyRenderers.find(&canvas);
    // Looked up again because a sync may have erased the entry, which would leave the earlier
    // iterator and reference dangling.
    if (it != m_DirtyRenderers.end() && it->second.renderers.empty())
    {
        renderers.clear();
        renderers.swap(it->second.renderers);
    }
}

void CanvasManager::UpdateCanvasRectTransforms()
{
    // Walks a copy, so a canvas that enters or leaves the root list during the updates does not
    // invalidate the loop.
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_RootCanvases))
        canvas->UpdateCanvasRectTransform(false);
}

void CanvasManager::AlignCameraCanvases()
{
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_RootCanvases))
    {
        if (canvas->GetRenderMode() != UI::Canvas::kScreenSpaceCamera)
            continue;
        // A mask of zero means there is no change to report, and no transform message is sent.
        const int mask = canvas->AlignWithCamera();
        if (mask != 0)
            canvas->GetTransform()->SendTransformChanged(mask);
    }
}

void CanvasManager::WillRenderCanvases()
{
    if (IsScriptingRuntimeInitialized())
    {
        if (ScriptingMethodPtr method = GetCoreScriptingClasses().m_CanvasSendWillRenderCanvases)
        {
            // The invocation logs a thrown exception and returns; batching
            // goes on either way.
            ScriptingInvocation invocation(method);
            invocation.InvokeDefault();
        }
    }
    // Copied after the script callback, so root canvases it added are batched in this frame and
    // ones it removed are not visited.
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_RootCanvases))
        canvas->UpdateBatches(false);
}
