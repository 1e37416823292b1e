// Arbitrary bytes as the content of a GI data file, read by the chunk
// readers. Byte 0 picks the reader (mod 7: input workspace, system core,
// probe-set core, material data, visibility, texel id grid, probe
// positions); the rest is the file. Nothing may read past the bytes, or
// allocate from a size the bytes cannot hold.

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Containers/GIDataGrid.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// The file's bytes behind the kit's stream interface.
class MemoryStream : public GIKit::IGeoStream
{
public:
    MemoryStream(const std::uint8_t* bytes, std::size_t size) : m_Bytes(bytes), m_Size(size) {}
    std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
    std::size_t Read(void* destination, std::size_t size, std::size_t count) override
    {
        if (size == 0 || count == 0)
            return 0;
        const std::uint64_t left = BytesLeft();
        const std::uint64_t whole = std::min<std::uint64_t>(count, left / size);
        if (whole < count)
            m_Ok = false;
        if (whole != 0)
            std::memcpy(destination, m_Bytes + m_Position, std::size_t(whole * size));
        if (whole == count)
            m_Position += whole * size;
        return std::size_t(whole);
    }
    std::uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(std::uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Position >= m_Size; }
    bool IsOk() const override { return m_Ok; }
    std::uint64_t BytesLeft() const override { return m_Position < m_Size ? m_Size - m_Position : 0; }

private:
    const std::uint8_t* m_Bytes;
    std::size_t m_Size;
    std::uint64_t m_Position = 0;
    bool m_Ok = true;
};

GIKit::HeapAllocator s_Heap;
void Quiet(int, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetConsoleStream(nullptr);
    GIKit::SetAllocator(&s_Heap);
    GIKit::SetMessageHandler(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    MemoryStream stream(bytes + 1, size - 1);
    switch (bytes[0] % 7)
    {
    case 0:
        ReleaseGIKitObject(ReadInputWorkspace(stream, kAllBlocks));
        break;
    case 1:
        ReleaseGIKitObject(ReadRadSystemCore(stream, kSystemCoreLoadMask));
        break;
    case 2:
        ReleaseGIKitObject(ReadRadProbeSetCore(stream, kAllBlocks));
        break;
    case 3:
        ReleaseGIKitObject(ReadClusterAlbedoWorkspaceMaterialData(stream));
        break;
    case 4:
        GIKit::Free(ReadVisibilityData(stream));
        break;
    case 5:
        if (GIDataGrid* grid = GIDataGrid::Create(0, 0))
        {
            grid->Read(stream);
            GIDataGrid::Destroy(grid);
        }
        break;
    default:
        if (ProbeSetPositions* positions = ProbeSetPositions::Create())
        {
            positions->Read(stream);
            ProbeSetPositions::Destroy(positions);
        }
        break;
    }
    return 0;
}
