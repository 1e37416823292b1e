#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    // Layouts of earlier frames: the lookup map changes only at merges, when
    // no other thread looks up.
    DeclarationMap::const_iterator found = m_Lookup.find(layout);
    if (found != m_Lookup.end())
        return found->second;

    Mutex::AutoLock lock(m_Mutex);
    found = m_Pending.find(layout);
    if (found != m_Pending.end())
        return found->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    if (declaration != nullptr)
        m_Pending.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePendingDeclarations()
{
    Mutex::AutoLock lock(m_Mutex);
    // A pending layout is never in the lookup map: it was looked up there
    // before it was made.
    m_Lookup.insert(m_Pending.begin(), m_Pending.end());
    m_Pending.clear();
}

void VertexDeclarationCache::ClearDeclarations()
{
    MergePendingDeclarations();
    for (const DeclarationMap::value_type& entry : m_Lookup)
        DestroyVertexDeclaration(entry.second);
    m_Lookup.clear();
}
