// Loading serialized files through the persistent manager: a file of
// 100,000 small objects and a file of a few objects with large arrays, each
// loaded whole (open, produce, read, integrate). Reported as MB/s of object
// data (and objects per second for the small ones), beside the raw read
// bandwidth of the same file's bytes; a table after the runs gives each load
// as a share of its raw read. The unused-asset collection of the 100,000
// loaded small objects is timed beside their load.

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/UnusedAssets.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Stands for the many small objects: beyond its base it carries one integer and four floats, 20
// bytes in all. The constructor and destructor are protected, so instances come from Produce and
// leave through DestroyObjectHighLevel.
class BenchSmall final : public NamedObject
{
    ORVAN_OBJECT_CLASS(BenchSmall, NamedObject, 323, "BenchSmall", false)
    ORVAN_DECLARE_SERIALIZE(BenchSmall)

public:
    std::int32_t m_Number = 0;
    float m_Values[4] = {};

protected:
    explicit BenchSmall(MemoryLabel label) : NamedObject(label) {}
    ~BenchSmall() override = default;
};

// One function describes the fields for whichever transfer is passed in, so their order here is
// the order in the file. The four floats go out as separate named fields and not as an array.
template <class TransferFunction>
void BenchSmall::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Number, "m_Number");
    transfer.Transfer(m_Values[0], "x");
    transfer.Transfer(m_Values[1], "y");
    transfer.Transfer(m_Values[2], "z");
    transfer.Transfer(m_Values[3], "w");
}
ORVAN_IMPLEMENT_SERIALIZE(BenchSmall)

class BenchArrays final : public NamedObject
{
    ORVAN_OBJECT_CLASS(BenchArrays, NamedObject, 324, "BenchArrays", false)
    ORVAN_DECLARE_SERIALIZE(BenchArrays)

public:
    // WriteFileOnce puts 2 * 1024 * 1024 floats here and half as many integers in the next field,
    // 8 MiB and 4 MiB. Four such objects make about 48 MiB of array data.
    std::vector<float> m_Samples;
    std::vector<std::int32_t> m_Indices;

protected:
    explicit BenchArrays(MemoryLabel label) : NamedObject(label) {}
    ~BenchArrays() override = default;
};

template <class TransferFunction>
void BenchArrays::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Samples, "m_Samples");
    transfer.Transfer(m_Indices, "m_Indices");
}
ORVAN_IMPLEMENT_SERIALIZE(BenchArrays)

void StartEngine()
{
    // Each benchmark calls this function, and the library may enter a benchmark more than once.
    // Only the first call does the work, since the registry and the managers are to be created
    // once.
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    // Both classes are registered before the object model starts, and Make depends on it, because
    // Produce finds a class by its ID.
    RegisterClassCallbacks(BenchSmall::kClassID, &ObjectClass<BenchSmall>::RegisterRTTI, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BenchArrays::kClassID, &ObjectClass<BenchArrays>::RegisterRTTI, nullptr, nullptr, nullptr);
    StartObjectModelClasses();
    FinishObjectModelClasses();
    CreateAsyncReadManager();
    CreatePersistentManager();
}

// The cast is sound because the object is produced from T's own class ID.
template <class T>
T* Make()
{
    return static_cast<T*>(Produce(T::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
}

struct BenchFile
{
    // An empty path means that the file has not been written. WriteFile and the clean-up in main
    // both go by that.
    std::string path;
    std::uint64_t objectBytes = 0;
    std::int64_t objectCount = 0;
};

BenchFile s_Files[2];

// Fills the writer from temporary objects, writes the result to disk and returns its path, data
// size and object count. It is reached only through WriteFile, which keeps the result.
BenchFile WriteFileOnce(const char* name, bool largeArrays)
{
    SerializedFileWriter writer;
    std::vector<Object*> made;
    if (largeArrays)
    {
        for (int i = 0; i < 4; ++i)
        {
            auto* arrays = Make<BenchArrays>();
            arrays->m_Samples.assign(2 * 1024 * 1024, 0.25f * float(i));
            arrays->m_Indices.assign(1024 * 1024, i);
            // File IDs start at 1, so no object is stored under ID 0.
            writer.AddObject(*arrays, i + 1);
            made.push_back(arrays);
        }
    }
    else
    {
        for (int i = 0; i < 100000; ++i)
        {
            auto* small = Make<BenchSmall>();
            small->m_Number = i;
            writer.AddObject(*small, i + 1);
            made.push_back(small);
        }
    }
    // The objects are destroyed before Build runs, so this relies on AddObject having taken their
    // data at the time of the call.
    for (Object* object : made)
        DestroyObjectHighLevel(object);
    BenchFile file;
    // The process ID in the name keeps two runs at the same time from writing to each other's
    // files.
    file.path = std::string("/tmp/orvan-bench-") + std::to_string(getpid()) + "-" + name;
    const std::vector<std::uint8_t> bytes = writer.Build();
    WriteBytes(file.path, bytes);
    // Object data: everything after the header and metadata.
    const std::uint32_t dataOffset = std::uint32_t(bytes[12]) << 24 | bytes[13] << 16 | bytes[14] << 8 | bytes[15];
    // The offset is read from header bytes 12 to 15, highest byte first: bytes 0, 0, 16, 0 give 16
    // << 8 = 4096. Everything from there to the end counts as object data.
    file.objectBytes = bytes.size() - dataOffset;
    file.objectCount = std::int64_t(made.size());
    return file;
}

// Both benchmarks of a kind read the same file, written once.
const BenchFile& WriteFile(bool largeArrays)
{
    // A reference into the array, so the assignment below fills the slot and later calls find the
    // path set.
    BenchFile& file = s_Files[largeArrays ? 1 : 0];
    if (file.path.empty())
        file = WriteFileOnce(largeArrays ? "arrays.assets" : "small.assets", largeArrays);
    return file;
}

// Times whole loads of one file. Each iteration has to leave the manager without the file's
// objects and without its stream, so that the next one loads from the start again.
void LoadWhole(benchmark::State& state, bool largeArrays)
{
    StartEngine();
    const BenchFile& file = WriteFile(largeArrays);
    PersistentManager& manager = GetPersistentManager();
    const char* pathName = largeArrays ? "arrays.assets" : "small.assets";
    // The manager is asked for the short name throughout, and the redirect leads it to the real
    // file in the temporary directory.
    manager.SetPathRedirect(pathName, file.path.c_str());
    for (auto _ : state)
    {
        // LoadFileCompletely returns a nonzero value when it fails.
        if (manager.LoadFileCompletely(pathName))
            state.SkipWithError("load failed");
        // Destroying the objects and closing the stream is needed between iterations but is not
        // part of a load, so the clock stands still for it.
        state.PauseTiming();
        dynamic_array<Object*> loaded(kMemTempAlloc);
        manager.CollectLoadedObjectsOfFile(pathName, loaded);
        for (Object* object : loaded)
            DestroyObjectHighLevel(object);
        manager.UnloadStream(pathName, true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.objectBytes));
    state.counters["objects_per_second"] =
        benchmark::Counter(double(state.iterations()) * double(file.objectCount), benchmark::Counter::kIsRate);
}

// The baseline for LoadWhole: the same file is opened and read from end to end, with no objects
// made from it.
void RawRead(benchmark::State& state, bool largeArrays)
{
    StartEngine();
    const BenchFile& file = WriteFile(largeArrays);
    std::vector<std::uint8_t> buffer;
    for (auto _ : state)
    {
        FileCacherRead reader(file.path.c_str(), kPersistentCacheBlockSize);
        // Only the first iteration has to allocate, since the vector keeps its capacity for the
        // later ones.
        buffer.resize(reader.GetStoreLength());
        reader.ReadRange(buffer.data(), 0, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    // The read covers the header and metadata too, but the bytes counted are the object data, as
    // in LoadWhole. With the same count on both sides, the ratio of the two rates is purely a
    // ratio of times.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.objectBytes));
}

void BM_LoadSmallObjects(benchmark::State& state)
{
    LoadWhole(state, false);
}
// Nothing refers to the loaded assets: the collection destroys all of them.
void BM_CollectSmallObjects(benchmark::State& state)
{
    StartEngine();
    const BenchFile& file = WriteFile(false);
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRedirect("small.assets", file.path.c_str());
    // As in the player, destructors run on the deletion thread.
    StartBatchDeleteThread();
    for (auto _ : state)
    {
        // Loading is preparation here. The clock runs only around UnloadUnusedAssets, and
        // everything before and after that call is paused.
        state.PauseTiming();
        if (manager.LoadFileCompletely("small.assets"))
            state.SkipWithError("load failed");
        state.ResumeTiming();
        UnloadUnusedAssets(false);
        state.PauseTiming();
        dynamic_array<Object*> kept(kMemTempAlloc);
        manager.CollectLoadedObjectsOfFile("small.assets", kept);
        // The file's PreloadData is the only object the collection may keep.
        if (kept.size() > 1)
            state.SkipWithError("the collection kept loaded assets");
        // Whatever the collection kept is destroyed by hand, so that the next load starts with
        // none of the file's objects in memory.
        for (Object* object : kept)
            DestroyObjectHighLevel(object);
        manager.UnloadStream("small.assets", true);
        // Drained between runs, so no run's deletions overlap the next.
        StopBatchDeleteThread();
        // The next iteration's collection needs a running thread again, so each stop inside the
        // loop is paired with a start.
        StartBatchDeleteThread();
        state.ResumeTiming();
    }
    // Ends the thread left running by the last iteration.
    StopBatchDeleteThread();
    state.counters["objects_per_second"] =
        benchmark::Counter(double(state.iterations()) * double(file.objectCount), benchmark::Counter::kIsRate);
}
void BM_RawReadSmallObjectsFile(benchmark::State& state)
{
    RawRead(state, false);
}
void BM_LoadLargeArrays(benchmark::State& state)
{
    LoadWhole(state, true);
}
void BM_RawReadLargeArraysFile(benchmark::State& state)
{
    RawRead(state, true);
}
} // namespace

// Loading relative to reading the same file's bytes.
void PrintLoadRatios(RatioReporter& reporter)
{
    std::printf("\nLoading relative to reading the same file's bytes (higher is faster):\n");
    struct Pair
    {
        const char* label;
        const char* load;
        const char* raw;
    };
    for (const Pair& pair : {Pair{"100,000 small objects", "BM_LoadSmallObjects", "BM_RawReadSmallObjectsFile"},
                             Pair{"large arrays", "BM_LoadLargeArrays", "BM_RawReadLargeArraysFile"}})
    {
        // The suffix comes from UseRealTime in the registrations below. The names have to match
        // the reported ones exactly.
        const double load = reporter.Counter(std::string(pair.load) + "/real_time", "bytes_per_second");
        const double raw = reporter.Counter(std::string(pair.raw) + "/real_time", "bytes_per_second");
        // A line is printed only if both rates are positive, which also rules out dividing by
        // zero. A load at 400 MB/s beside a raw read at 1600 MB/s prints 25.0%.
        if (load > 0 && raw > 0)
            std::printf("  %-22s %7.1f%% of the raw read\n", pair.label, 100.0 * load / raw);
    }
    const double objects = reporter.Counter("BM_LoadSmallObjects/real_time", "objects_per_second");
    if (objects > 0)
        std::printf("  %-22s %7.0f objects per second\n", "100,000 small objects", objects);
    // Each iteration of both loads or collects the same 100,000 objects.
    std::printf("\nCollecting the 100,000 loaded objects beside loading them:\n");
    // Rates run opposite to times: the load's rate over the collection's rate is the collection's
    // time over the load's time. A load of 1 s and a collection of 0.05 s give 100,000 / 2,000,000
    // = 0.050x.
    reporter.PrintCounterRatio("Collect 100,000 loaded objects / load", "BM_LoadSmallObjects/real_time",
                               "BM_CollectSmallObjects/real_time", "objects_per_second", "%.3fx", "aim below 0.1x");
}

// Measured by the wall clock, because processor time of the calling thread would leave out work
// done on other threads, such as the deletions.
BENCHMARK(BM_LoadSmallObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CollectSmallObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawReadSmallObjectsFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLargeArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawReadLargeArraysFile)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv)
{
    // The engine's memory manager serves the loading, as in the player.
    StartMainThreadMemory();
    {
        // The reporter lives in its own block and is gone before the files are removed.
        RatioReporter reporter;
        RunWithRatios(argc, argv, reporter);
        PrintLoadRatios(reporter);
    }
    // A file is written only when a benchmark first asks for it, so a filtered run can leave a
    // slot with an empty path, and that slot is skipped.
    for (const BenchFile& file : s_Files)
    {
        if (!file.path.empty())
            std::remove(file.path.c_str());
    }
    return 0;
}
