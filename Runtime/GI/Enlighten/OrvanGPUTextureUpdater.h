#pragma once
// Points the GI kit at one system's block of an atlas texture's CPU pixels:
// the kit writes its texels there, row by row at the atlas's row pitch.
// Made and freed through the kit's allocation entries; the pixels must
// outlive it.

#include "Platform/GIKit/GIKit.h"

#include <cstdint>

class OrvanGPUTextureUpdater : public GIKit::IGpuTextureUpdater
{
public:
    OrvanGPUTextureUpdater(int kind, int rowPitch, void* destination, int width, int height, int colorSpace, int format,
                           int outputIndex);
    void Release() override;
    void* GetDestinationPointer() override { return m_Destination; }
    int GetRowPitch() override { return m_RowPitch; }
    int GetFirstMip() override { return 0; }
    int GetMipCount() override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsKind(int kind) override { return kind == m_Kind; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorSpace() const { return m_ColorSpace; }
    int GetFormat() const { return m_Format; }
    int GetOutputIndex() const { return m_OutputIndex; }

private:
    std::int32_t m_Kind;
    std::int32_t m_RowPitch;
    std::int32_t m_Width;
    std::int32_t m_Height;
    void* m_Destination;
    std::int32_t m_ColorSpace;
    std::int32_t m_Format;
    std::int32_t m_OutputIndex;
};

// Null when the kit has no memory.
OrvanGPUTextureUpdater* CreateOrvanGPUTextureUpdater(int kind, int rowPitch, void* destination, int width, int height,
                                                     int colorSpace, int format, int outputIndex);
