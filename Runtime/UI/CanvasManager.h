#pragma once
// CanvasManager: the one global object of the canvas system. It keeps the
// drawing-ordered list of root canvases (and of nested canvases that
// override sorting) and, per canvas, the set of canvas renderers changed
// since that canvas last synced them. It installs the canvas system's seven
// player-loop hooks and its callback for stand-alone camera renders, and
// takes them out again when destroyed.
//
// Created by the canvas class's start-up and destroyed by its cleanup;
// GetCanvasManager answers null outside that span. Main thread only.
// Canvases and renderers are borrowed: each leaves the lists before it goes.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/UI/Forward.h"

#include <cstdint>
#include <map>

class Camera;

class CanvasManager
{
public:
    static void Create();
    static void Destroy();

    // A listed canvas is left alone. An overlay canvas goes before the first
    // listed canvas of a greater effective sorting order; others are
    // appended.
    void AddRootCanvas(UI::Canvas& canvas);
    // Removes a listed canvas and drops its dirty-renderer set.
    void RemoveRootCanvas(UI::Canvas& canvas);
    void SortRootCanvases();
    // The order-dirty bit on every listed canvas and all nested ones.
    void MarkAllOrderDirty();
    // Index in the list, or the list's length when absent.
    int GetRenderOrder(const UI::Canvas& canvas) const;
    const dynamic_array<UI::Canvas*>& GetRootCanvases() const { return m_RootCanvases; }

    // Only for a canvas whose game object is active in the hierarchy.
    void AddDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer);
    void RemoveDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer);
    void ForgetCanvas(UI::Canvas& canvas);
    // Syncs the canvas's set in set order, then empties it.
    void SyncDirtyRenderers(UI::Canvas& canvas);
    bool HasDirtyRenderers(const UI::Canvas& canvas) const;
    // The canvases with a renderer waiting to be synced.
    std::size_t GetDirtyCanvasCount() const;

    // The hook bodies.
    void UpdateCanvasRectTransforms();
    void AlignCameraCanvases();
    // The scripts' will-render callback (an exception is logged and the
    // frame goes on), then every root canvas's batch update.
    void WillRenderCanvases();
    // The drawing passes (CanvasDrawing.cpp). Overlay canvases of the
    // display, after its cameras, with "orvan_GUIZTestMode" 8; intermediate
    // renderers (mode 4) of world-space canvases for every camera, of camera
    // canvases for their camera, and of both for a stand-alone camera render.
    void DrawOverlayCanvases(int displayIndex);
    void PrepareWorldCanvases();
    void PrepareCameraCanvases();
    void PrepareCanvasesForCamera(Camera& camera);

private:
    CanvasManager();
    static void SortUnique(dynamic_array<UI::CanvasRenderer*>& renderers);

    // A canvas's renderers in the order first marked since its last sync,
    // each once: a renderer knows the list it is in by the list's
    // generation, which moves on whenever the list is taken to be synced
    // (and is new for a canvas's new list), so a renderer marked again is
    // known to be listed without a search. Sorted by pointer when synced,
    // the order of a set of them. The storage stays with the canvas from
    // frame to frame.
    struct DirtyList
    {
        dynamic_array<UI::CanvasRenderer*> renderers;
        std::uint64_t generation = 0;
        // The last list synced as marked and as sorted: a moving list marks
        // its rows in the same order frame after frame, and the pointers
        // are only compared.
        dynamic_array<UI::CanvasRenderer*> lastMarked;
        dynamic_array<UI::CanvasRenderer*> lastSorted;
    };

    dynamic_array<UI::Canvas*> m_RootCanvases;
    // Ordered by pointer value, as the sync order depends on it.
    std::map<UI::Canvas*, DirtyList> m_DirtyRenderers;
    std::uint64_t m_LastGeneration = 0;
    // The entry marked last (map nodes stay put until erased): a frame
    // marks one canvas's renderers one after another.
    UI::Canvas* m_LastMarkedCanvas = nullptr;
    DirtyList* m_LastMarkedList = nullptr;
};

CanvasManager* GetCanvasManager();

// The strict before-relation of the root list.
bool CompareRootCanvases(const UI::Canvas* a, const UI::Canvas* b);
