/*
 * Keeps reference counts, per-thread autorelease pools and a table of descriptor classes. The
 * pools of a thread share one vector of waiting objects, and a second vector marks where each pool
 * begins, so pools must end in the reverse order of their start.
 */
#include "Platform/Metal/MetalObject.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstring>
#include <vector>

namespace
{
// Innermost pool last; each pool is the run of objects after its start.
thread_local std::vector<MTLObject*> t_Pooled;
// With starts {0, 3} and five objects waiting, the inner pool owns the last two and the outer one
// the first three.
thread_local std::vector<std::size_t> t_PoolStarts;

const char* const kDescriptorClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};
} // namespace

void MTLObject::release()
{
    // fetch_sub returns the count before the drop, so 1 means this was the last reference.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

MTLObject* MTLObject::autorelease()
{
    if (t_PoolStarts.empty())
    {
        // As on the platform, the object is never released: it leaks.
        ConsolePrintWarning("Metal: %s autoreleased with no pool in place, just leaking\n",
                            m_Label.empty() ? "an object" : m_Label.c_str());
        return this;
    }
    t_Pooled.push_back(this);
    return this;
}

MTLAutoreleasePoolScope::MTLAutoreleasePoolScope()
{
    t_PoolStarts.push_back(t_Pooled.size());
}

MTLAutoreleasePoolScope::~MTLAutoreleasePoolScope()
{
    const std::size_t start = t_PoolStarts.back();
    t_PoolStarts.pop_back();
    // Releasing may autorelease into this same run: drain until it is empty.
    while (t_Pooled.size() > start)
    {
        MTLObject* object = t_Pooled.back();
        // Taken off the vector before the release, which may itself add objects to the vector.
        t_Pooled.pop_back();
        object->release();
    }
}

void RunInAutoreleasePool(const std::function<void()>& body)
{
    // Being a scope object, the pool also drains when body throws.
    MTLAutoreleasePoolScope pool;
    body();
}

int GetAutoreleasedCount()
{
    return static_cast<int>(t_Pooled.size());
}

const MTLDescriptorClass* MTLClassNamed(const char* name)
{
    // Built once and not changed afterwards, so the pointers handed out stay valid.
    static const std::vector<MTLDescriptorClass> s_Classes = [] {
        std::vector<MTLDescriptorClass> classes;
        for (const char* className : kDescriptorClassNames)
            classes.emplace_back(className);
        return classes;
    }();
    if (name == nullptr)
        return nullptr;
    for (const MTLDescriptorClass& descriptorClass : s_Classes)
        if (std::strcmp(descriptorClass.name(), name) == 0)
            return &descriptorClass;
    return nullptr;
}
