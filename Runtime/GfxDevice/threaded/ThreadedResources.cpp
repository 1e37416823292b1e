/*
 * Shares one vertex declaration cache among clients by counting references, and finds the real
 * declaration behind a client one on first use.
 */
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
ThreadedVertexDeclarationCache* s_Cache = nullptr;
}

std::atomic<int> ThreadedVertexDeclarationCache::s_References{0};

ThreadedVertexDeclarationCache& ThreadedVertexDeclarationCache::Acquire()
{
    // fetch_add returns the count before the call, so 0 means this caller creates the cache; in
    // Release, 1 means the last reference is going.
    if (s_References.fetch_add(1) == 0)
        s_Cache = new ThreadedVertexDeclarationCache();
    return *s_Cache;
}

void ThreadedVertexDeclarationCache::Release()
{
    if (s_References.fetch_sub(1) == 1)
    {
        delete s_Cache;
        s_Cache = nullptr;
    }
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Get()
{
    return s_Cache;
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Must happen in this destructor: once the base destructor runs, virtual calls no longer reach
    // this class's DestroyVertexDeclaration.
    ClearDeclarations();
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return new ThreadedVertexDeclaration(layout);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete declaration;
}

VertexDeclaration* ResolveVertexDeclaration(GfxDevice& device, VertexDeclaration* declaration)
{
    auto* threaded = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (threaded == nullptr)
        return nullptr;
    // Pairs with the release store below, so a thread that sees the pointer also sees what was
    // written before it was stored.
    VertexDeclaration* real = threaded->real.load(std::memory_order_acquire);
    if (real == nullptr)
    {
        // A null result is stored as null, so the next call asks the device again.
        real = device.GetVertexDeclaration(threaded->layout);
        threaded->real.store(real, std::memory_order_release);
    }
    return real;
}
