// Reading the serialized fields of 10,000 script instances through their
// class's command list (BM_ScriptFieldsRead10000) beside the native stream
// read of the same bytes into a C++ struct (BM_NativeRecordRead10000), in
// one run; aim: within 3x.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Prepare fills 10,000 managed objects, writes them to one byte buffer through a write command
// list, and builds the matching read list. Both benchmarks then read that buffer from start to end
// in every iteration, one back into the managed objects and the other into native records. The
// class must be registered before Prepare runs, and Prepare must run before the benchmarks, since
// they take the handle, the read list and the bytes from static variables.
constexpr int kInstanceCount = 10000;
constexpr int kArrayLength = 8;

class BenchFields : public System::Object
{
    ORVAN_SCRIPTING_CLASS(BenchFields)
public:
    std::int32_t m_Count;
    float m_Speed;
    Scripting::Bool m_Enabled;
    double m_Total;
    Scripting::ArrayRef<std::int32_t> m_Slots;
};

// The same fields as a native record with its own transfer.
struct NativeRecord
{
    std::int32_t m_Count = 0;
    float m_Speed = 0;
    std::uint8_t m_Enabled = 0;
    double m_Total = 0;
    std::vector<std::int32_t> m_Slots;

    // The stream is read in sequence, so the order of these calls must be that of the fields in
    // the written bytes. A field moved or left out would shift everything after it.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The two four-byte fields and the one-byte flag end 9 bytes into the record; the stream
        // moves on to its next aligned position before the double is read.
        transfer.Align();
        transfer.Transfer(m_Total, "m_Total");
        transfer.Transfer(m_Slots, "m_Slots");
    }
};

// A handle rather than a plain pointer: it keeps the array, and through it the instances and their
// slot arrays, reachable for the garbage collector between Prepare and the end of main.
ScriptingGCHandle s_Instances = 0;
ManagedFieldCommandList* s_ReadList = nullptr;
dynamic_array<std::uint8_t>* s_Bytes = nullptr;

Scripting::ArrayRef<Scripting::Ref<BenchFields>> Instances()
{
    return Scripting::ArrayRef<Scripting::Ref<BenchFields>>(static_cast<System::Array*>(GetGCHandleTarget(s_Instances)));
}

// The family decides whether the commands read or write. Both lists are built from the same class
// with the same arguments, so they visit the same fields and the read list can take in what the
// write list put out.
void BuildList(const ManagedFieldFamily& family, ManagedFieldCommandList& list)
{
    ManagedFieldBuildArguments arguments;
    arguments.klass = BenchFields::s_ScriptingClass;
    arguments.startClass = arguments.klass;
    arguments.coreClasses = &GetCoreScriptingClasses();
    arguments.code = family.code;
    BuildManagedFieldCommands(family, arguments, list, false, nullptr);
}

void Prepare()
{
    auto instances = Scripting::ArrayRef<Scripting::Ref<BenchFields>>::New(kInstanceCount);
    // The handle is taken before the loop, whose many allocations may each start a collection.
    s_Instances = NewGCHandle(reinterpret_cast<ScriptingObjectPtr>(instances.Get()));
    for (int i = 0; i < kInstanceCount; ++i)
    {
        auto* fields = static_cast<BenchFields*>(NewScriptingObject(BenchFields::s_ScriptingClass));
        // The values follow from the index: instance 3 holds 3, 1.5, true, 9.0 and the slots 3 to
        // 10. The native benchmark relies on m_Count being the index for its check.
        fields->m_Count = i;
        fields->m_Speed = float(i) * 0.5f;
        fields->m_Enabled = (i & 1) != 0;
        fields->m_Total = double(i) * 3.0;
        fields->m_Slots = Scripting::ArrayRef<std::int32_t>::New(kArrayLength);
        for (int j = 0; j < kArrayLength; ++j)
            fields->m_Slots[j] = i + j;
        instances[i] = Scripting::Ref<BenchFields>(fields);
    }
    // The write list is needed only in this function, while the read list is allocated to outlive
    // it for the benchmark.
    ManagedFieldCommandList writeList;
    BuildList(GetManagedStreamWriteFamily(), writeList);
    s_ReadList = new ManagedFieldCommandList();
    BuildList(GetManagedStreamReadFamily(), *s_ReadList);

    s_Bytes = new dynamic_array<std::uint8_t>(kMemTempAlloc);
    MemoryCacheWriter cache(*s_Bytes);
    StreamWriteTransfer transfer;
    transfer.GetCachedWriter().BeginWrite(&cache);
    // One transfer writes all the instances back to back, so a reader finds a record only by
    // having read the ones before it completely.
    for (int i = 0; i < kInstanceCount; ++i)
    {
        ManagedFieldRunContext context;
        context.instance = instances[i].Get();
        context.instanceClass = BenchFields::s_ScriptingClass;
        RunManagedFieldCommands(writeList, &transfer, context);
    }
    (void)transfer.GetCachedWriter().FinishWrite();
}

void BM_ScriptFieldsRead10000(benchmark::State& state)
{
    // The handle is resolved once, outside the timed loop.
    auto instances = Instances();
    for (auto _ : state)
    {
        // Each iteration starts again at offset 0 with a new reader and transfer. The native
        // benchmark does the same, so this cost is on both sides of the ratio.
        MemoryCacheReader cache(*s_Bytes);
        StreamReadTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, s_Bytes->size());
        for (int i = 0; i < kInstanceCount; ++i)
        {
            // The instances are read in place and get the values they already hold, so iterations
            // do not depend on each other.
            ManagedFieldRunContext context;
            context.instance = instances[i].Get();
            context.instanceClass = BenchFields::s_ScriptingClass;
            RunManagedFieldCommands(*s_ReadList, &transfer, context);
        }
        benchmark::DoNotOptimize(transfer.GetCachedReader().EndRead());
    }
}
BENCHMARK(BM_ScriptFieldsRead10000);

void BM_NativeRecordRead10000(benchmark::State& state)
{
    std::vector<NativeRecord> records(kInstanceCount);
    for (auto _ : state)
    {
        MemoryCacheReader cache(*s_Bytes);
        StreamReadTransfer transfer;
        transfer.GetCachedReader().BeginRead(&cache, 0, s_Bytes->size());
        for (NativeRecord& record : records)
            record.Transfer(transfer);
        benchmark::DoNotOptimize(transfer.GetCachedReader().EndRead());
    }
    // The last record comes after all the others in the stream, so a wrong field size or a missed
    // alignment earlier would most likely show here. Its count must be 9999.
    if (records.back().m_Count != kInstanceCount - 1)
        state.SkipWithError("the native read disagrees with the written bytes");
}
BENCHMARK(BM_NativeRecordRead10000);
} // namespace

int main(int argc, char** argv)
{
    static const char* const kArgs[] = {"bench_script_fields"};
    if (!InitializeScriptingRuntime("", "", 1, kArgs))
        return 1;
    {
        // Registration needs the running script runtime, and the base class comes from its core
        // library. Prepare then creates its objects from the class registered here.
        Scripting::ClassBuilder<BenchFields> builder(CreateScriptingImage("Bench.dll"), "Bench", "BenchFields",
                                                     GetScriptingCorlibClasses().m_Object);
        ORVAN_SCRIPTING_FIELD(builder, m_Count);
        ORVAN_SCRIPTING_FIELD(builder, m_Speed);
        ORVAN_SCRIPTING_FIELD(builder, m_Enabled);
        ORVAN_SCRIPTING_FIELD(builder, m_Total);
        ORVAN_SCRIPTING_FIELD(builder, m_Slots);
        builder.Register();
    }
    {
        // The engine's classes are absent here; their lookups only log.
        ScopedLogCapture quiet;
        Prepare();
    }
    RatioReporter reporter;
    const int result = RunWithRatios(argc, argv, reporter);
    reporter.PrintRatio("BM_ScriptFieldsRead10000", "BM_NativeRecordRead10000", "aim: within 3x");
    // The handle belongs to the runtime, so it is freed before the runtime is cleaned up.
    FreeGCHandle(s_Instances);
    CleanupScriptingRuntime();
    return result;
}
