// Streaming 8 MiB through the in-memory stores in 64 KiB writes: the
// multi-block store (grows by blocks, never copies written bytes), the owned
// single-block store (grows by doubling and copying), and the ring buffer
// with a reader thread recycling blocks behind it.

#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/RingBufferMemoryFileData.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace
{
// Compares how fast three in-memory stores take sequential writes, 128 chunks per iteration. The
// two block stores share one template that creates, fills and releases a store inside the timed
// loop, so allocation and freeing count. The ring buffer case needs its own loop because a second
// thread reads and discards while the main thread writes.
constexpr std::size_t kTotalBytes = 8u << 20;
constexpr std::size_t kChunkBytes = 64u << 10;

const std::vector<std::uint8_t>& Chunk()
{
    static const std::vector<std::uint8_t> chunk(kChunkBytes, 0x5a);
    return chunk;
}

template <class Store, class... Args>
void StreamInto(benchmark::State& state, Args... args)
{
    for (auto _ : state)
    {
        Store* store = NewThreadSharedObject<Store>(kMemFile, args...);
        for (std::size_t written = 0; written < kTotalBytes; written += kChunkBytes)
            store->Write(written, kChunkBytes, Chunk().data());
        benchmark::DoNotOptimize(store->GetSize());
        store->Release(kMemFile);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kTotalBytes));
}

void BM_MultiBlocks(benchmark::State& state)
{
    StreamInto<MultiBlocksMemoryFileData>(state, kMemFile, kMemoryFileBlockSize);
}

void BM_SingleBlock(benchmark::State& state)
{
    StreamInto<SingleBlockMemoryFileData>(state, kMemFile, static_cast<void*>(nullptr), std::uint64_t(0), false);
}

void BM_RingBufferWithReader(benchmark::State& state)
{
    // Shared by every iteration's reader; joining before the next one starts keeps a single thread
    // writing to it.
    std::vector<std::uint8_t> sink(kChunkBytes);
    for (auto _ : state)
    {
        RingBufferMemoryFileData* ring = NewThreadSharedObject<RingBufferMemoryFileData>(kMemFile, kMemFile);
        ring->SetGrowUnlimited(false);
        std::thread reader([&] {
            for (std::uint64_t position = 0; position < kTotalBytes; position += kChunkBytes)
            {
                ring->Read(position, kChunkBytes, sink.data());
                // Gives up what was just read: after the first chunk, everything below 65,536.
                ring->DiscardBefore(position + kChunkBytes);
            }
        });
        for (std::size_t written = 0; written < kTotalBytes; written += kChunkBytes)
            ring->Write(0, kChunkBytes, Chunk().data());
        ring->FinishWriting();
        // Has to come before Release, since the reader uses the same ring pointer until its last
        // discard.
        reader.join();
        ring->Release(kMemFile);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kTotalBytes));
}
} // namespace

// Wall time puts the two-thread ring case on the same footing as the others; CPU time would cover
// the main thread alone.
BENCHMARK(BM_MultiBlocks)->UseRealTime();
BENCHMARK(BM_SingleBlock)->UseRealTime();
BENCHMARK(BM_RingBufferWithReader)->UseRealTime();
