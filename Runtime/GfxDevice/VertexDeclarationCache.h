#pragma once
// VertexDeclaration: a device's description of one vertex channel layout;
// devices derive their own. VertexDeclarationCache: the declarations a device
// has made, one per distinct layout, shared by every draw that uses it.
// Devices derive from the cache and supply only creation and destruction.
//
// Thread contract: GetVertexDeclaration may run on any thread (draws are
// prepared on job threads). Layouts made since the last merge wait in a
// pending map under the mutex; MergePendingDeclarations moves them into the
// lookup map, which is read without a lock, so it runs only on the thread
// that drives the device at a frame boundary, when nothing else looks up.
// ClearDeclarations has the same contract; derived destructors call it.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"

class VertexDeclaration
{
public:
    VertexDeclaration() = default;
    virtual ~VertexDeclaration() = default;
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;
};

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The declaration of a layout, made on first ask; null only when the
    // derived class cannot make one.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) EXCLUDES(m_Mutex);

    void MergePendingDeclarations() EXCLUDES(m_Mutex);
    // Merges, destroys every declaration once and forgets them.
    void ClearDeclarations() EXCLUDES(m_Mutex);

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

    using DeclarationMap = LabelledMap<VertexChannelLayout, VertexDeclaration*, kMemVertexData, VertexChannelLayoutLess>;

    DeclarationMap m_Lookup;
    DeclarationMap m_Pending GUARDED_BY(m_Mutex);
    Mutex m_Mutex;
};
