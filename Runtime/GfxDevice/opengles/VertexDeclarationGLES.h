#pragma once
// Vertex layouts on OpenGL ES: a declaration is a plain copy of the channel
// layout, since attributes are bound per draw against the program in use.

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelLayout& layout) : m_Layout(layout) {}
    const VertexChannelLayout& GetLayout() const { return m_Layout; }

private:
    VertexChannelLayout m_Layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { ClearDeclarations(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override
    {
        return new VertexDeclarationGLES(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};
