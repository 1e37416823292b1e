// Transfer speed of one record with the shapes engine objects have (short
// fields, strings, arrays of basic values, arrays of records) through the
// stream writer, the native stream reader, and the type-tree reader over the same layout (the path of data whose stored tree
// differs from the class's).
//
// Aims: the native reader within 2x of the writer; the type-tree reader,
// which looks every field up by name, within 30x of the native reader on
// the same data.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
struct Vertex
{
    static const char* GetTypeString() { return "Vertex"; }
    Vector3f position;
    Vector2f uv;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(uv, "uv");
    }
};

struct Asset
{
    static const char* GetTypeString() { return "Asset"; }
    std::string name = "a benchmark asset";
    bool enabled = true;
    std::uint8_t layer = 3;
    int count = 12;
    std::vector<float> weights = std::vector<float>(1024, 0.5f);
    std::vector<Vertex> vertices = std::vector<Vertex>(256);
    std::vector<std::string> tags = std::vector<std::string>(32, "tag");

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(layer, "m_Layer");
        transfer.Align();
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(weights, "m_Weights");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(tags, "m_Tags");
    }
};

dynamic_array<std::uint8_t> Written(Asset& asset)
{
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cache(bytes);
    StreamWriteTransfer transfer;
    transfer.GetCachedWriter().BeginWrite(&cache);
    transfer.Transfer(asset, "Base");
    (void)transfer.GetCachedWriter().FinishWrite();
    return bytes;
}

void BM_StreamWrite(benchmark::State& state)
{
    Asset asset;
    for (auto _ : state)
        benchmark::DoNotOptimize(Written(asset).size());
}
BENCHMARK(BM_StreamWrite);

template <class Transfer>
void BM_StreamRead(benchmark::State& state)
{
    Asset asset;
    dynamic_array<std::uint8_t> bytes = Written(asset);
    for (auto _ : state)
    {
        MemoryCacheReader cache(bytes);
        Transfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, bytes.size());
        Asset back;
        transfer.Transfer(back, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().EndRead());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_StreamRead<StreamReadTransfer>);

void BM_TypeTreeRead(benchmark::State& state)
{
    Asset asset;
    dynamic_array<std::uint8_t> bytes = Written(asset);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
    build.Transfer(asset, "Base");
    for (auto _ : state)
    {
        MemoryCacheReader cache(bytes);
        TypeTreeReadTransfer transfer;
        transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()), kNoTransferInstructionFlags,
                              kMemSerialization)
            .BeginRead(&cache, 0, bytes.size());
        Asset back;
        transfer.Transfer(back, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().EndRead());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_TypeTreeRead);
} // namespace
