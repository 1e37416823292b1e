#pragma once
// The GI kit's update side: output texture interfaces, systems, solution
// spaces, probe sets, lights, the thread group seam, commands and the update
// manager with its one worker. The solve is in README.md.
//
// Threads: the embedding engine's main thread makes commands and calls the
// manager; a queuing worker runs them on its own thread, in order. Systems
// are solved into kit buffers on the worker (across the thread group);
// texels, probe coefficients and new-output flags are written only by the
// main thread's next Update, so the engine never reads them while a kit
// thread writes.

#include "Platform/GIKit/GIKitData.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace GIKit
{
struct Float4
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Output textures: the kit writes a system's texels through the updater's
// pointer, row by row at its pitch, RGBA8.
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    virtual void* GetDestinationPointer() = 0;
    virtual int GetRowPitch() = 0;
    virtual int GetFirstMip() = 0;
    virtual int GetMipCount() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsKind(int kind) = 0;
};
class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};
constexpr int kTextureKindOutput = 3;

// An output texture over its own pixel memory (width x height RGBA8, rows
// packed), for tools and tests that read the kit's texels directly. Its
// releases are counted, not acted on: the owner destroys it.
class MemoryOutputTexture : public IGpuTexture, public IGpuTextureUpdater
{
public:
    MemoryOutputTexture(int width, int height, std::uint8_t fill = 0)
        : m_Width(width), pixels(std::size_t(width) * std::size_t(height) * 4, fill) {}
    void Release() override { ++releases; }
    IGpuTextureUpdater* GetUpdater() override { return this; }
    void* GetDestinationPointer() override { return pixels.data(); }
    int GetRowPitch() override { return m_Width * 4; }
    int GetFirstMip() override { return 0; }
    int GetMipCount() override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsKind(int kind) override { return kind == kTextureKindOutput; }

private:
    int m_Width;

public:
    std::vector<std::uint8_t> pixels;
    int releases = 0;
};
constexpr int kOutputFormatRGBM = 6;
constexpr float kRGBMRange = 5.0f;

struct SystemAlbedoData
{
    const void* reserved0 = nullptr;
    const void* reserved1 = nullptr;
    const AlbedoBuffer* albedo = nullptr;
    const EmissiveBuffer* emission = nullptr;
    const void* reserved2 = nullptr;
    std::uint8_t replace = 1;
};

class UpdateManagerWorker;

// One system's solved outputs until the main thread writes them.
class SystemSolutionSpace
{
public:
    SystemSolutionSpace(const RadSystemCore& core, IGpuTexture* output0, IGpuTexture* output1);
    ~SystemSolutionSpace();

    bool HasNewOutput() const { return m_NewOutput.load(std::memory_order_acquire); }
    // Main thread: encodes the stored cluster results into the textures.
    void WriteOutput();

    const RadSystemCore& GetCore() const { return m_Core; }
    IGpuTexture* GetOutput(int index) const { return m_Outputs[index]; }
    // Worker side.
    void StoreSolution(const std::vector<Float4>& irradiance, const std::vector<Float3>& direction);

private:
    const RadSystemCore& m_Core;
    IGpuTexture* m_Outputs[2];
    std::vector<Float4> m_Irradiance;  // per cluster, output scale applied
    std::vector<Float3> m_Direction;   // per cluster, unit or zero
    std::mutex m_Mutex;
    std::atomic<bool> m_NewOutput{false};
};

class BaseSystem
{
public:
    BaseSystem(const InputWorkspace& workspace, const void* visibility);
    virtual ~BaseSystem();

    Guid GetGuid() const { return m_Guid; }
    void SetGuid(const Guid& guid) { m_Guid = guid; }
    void SetEnvironment(const Guid& environment);
    const Guid& GetEnvironment() const { return m_Environment; }
    virtual void SetAlbedoData(const SystemAlbedoData& data);
    // The stored colours the solve uses until an albedo buffer comes.
    void SetMaterialData(const ClusterAlbedoWorkspaceMaterialData* materials) { m_Materials = materials; m_Changed = true; }
    void SetSolutionSpace(SystemSolutionSpace* space) { m_SolutionSpace = space; m_Changed = true; }
    SystemSolutionSpace* GetSolutionSpace() const { return m_SolutionSpace; }

    // Main thread, from Update: writes new output, true when there was some.
    virtual bool OutputStep();

    void MarkChanged() { m_Changed = true; }
    bool IsChanged() const { return m_Changed; }
    void SetUpdateCounter(int counter) { m_UpdateCounter = counter; }
    int GetUpdateCounter() const { return m_UpdateCounter; }

    // Worker side: solve inputs and the result before it is stored.
    void Solve(const UpdateManagerWorker& worker);
    const std::vector<Float4>& GetInputLighting() const { return m_InputLighting; }
    const std::vector<Float4>& GetBounce() const { return m_Bounce; }

protected:
    const InputWorkspace& m_Workspace;
    const void* m_Visibility;
    const ClusterAlbedoWorkspaceMaterialData* m_Materials = nullptr;
    SystemAlbedoData m_Albedo;
    SystemSolutionSpace* m_SolutionSpace = nullptr;
    Guid m_Guid;
    Guid m_Environment;
    bool m_Changed = true;
    int m_UpdateCounter = -1;
    std::vector<Float4> m_InputLighting;
    std::vector<Float4> m_Bounce;
};
using CpuSystem = BaseSystem;

class BaseProbeSet
{
public:
    BaseProbeSet(const RadProbeSetCore& core, const Float3* positions, int coefficientCount, float* output);
    virtual ~BaseProbeSet() = default;
    Guid GetGuid() const { return m_Guid; }
    void SetGuid(const Guid& guid) { m_Guid = guid; }
    void SetEnvironment(const Guid& environment) { m_Environment = environment; }
    void MarkChanged() { m_Changed = true; }
    bool IsChanged() const { return m_Changed; }
    void SetUpdateCounter(int counter) { m_UpdateCounter = counter; }
    // Worker: the SH of the probes from the systems' bounce results.
    void Solve(const UpdateManagerWorker& worker);
    // Main thread: copies new coefficients to the output; true when new.
    bool WriteOutput();
    // Whether coefficients were written since the last call; clears it.
    bool TakeNewOutputFlag() { return m_OutputWritten.exchange(false); }

private:
    const RadProbeSetCore& m_Core;
    const Float3* m_Positions;
    int m_CoefficientCount;
    float* m_Output;  // probeCount x 3 channels x coefficientCount
    std::vector<float> m_Solved;
    std::mutex m_Mutex;
    std::atomic<bool> m_NewOutput{false};
    std::atomic<bool> m_OutputWritten{false};
    Guid m_Guid;
    Guid m_Environment;
    bool m_Changed = true;
    int m_UpdateCounter = -1;
};

// Sixteen words: a header word and 15 falloff samples; sample k is the
// falloff at distance (1 - k / 14) x range, so word 15 is the light's own
// position and word 1 its range.
struct LightFalloffTable
{
    std::int32_t header = 0;
    float samples[15];
    LightFalloffTable();
    // t: distance over range.
    float Evaluate(float t) const;
};

enum LightKind
{
    kSpotLight = 0,
    kPointLight = 1,
    kDirectionalLight = 2,
};
struct LightRecord
{
    bool castsShadows = false;
    bool enabled = true;
    std::int32_t layer = 0;
    std::int32_t version = 1;
};
struct SpotLight
{
    static constexpr int kKind = kSpotLight;
    Float4 position, direction, colour;
    float range = 0, outerAngle = 0, innerAngle = 0;
    const LightFalloffTable* falloff = nullptr;
};
struct PointLight
{
    static constexpr int kKind = kPointLight;
    Float4 position, colour;
    float range = 0;
    const LightFalloffTable* falloff = nullptr;
};
struct DirectionalLight
{
    static constexpr int kKind = kDirectionalLight;
    Float4 direction, colour;
};
// Every light as the solve reads it.
struct LightData
{
    int kind = kPointLight;
    Float4 position, direction, colour;
    float range = 0, outerAngle = 0, innerAngle = 0;
    LightFalloffTable falloff;
    LightRecord record;
};
// Direct irradiance at a point with a normal (cosine, falloff, cone).
Float3 EvaluateLight(const LightData& light, Float3 point, Float3 normal);
// The cosine-weighted mean of the cube's texels around a normal.
Float3 EvaluateEnvironment(const std::vector<float>& cube, int resolution, Float3 normal);

// Thread group seam: the worker hands one task per thread and waits.
class ThreadWorker
{
public:
    virtual ~ThreadWorker() = default;
    // Runs the next piece of work; false when none is left.
    virtual bool ExecuteNext(int threadIndex) = 0;
};
struct StopObject
{
    virtual ~StopObject() = default;
    virtual bool ShouldStop() const = 0;
};
struct ThreadTask
{
    ThreadWorker* worker = nullptr;
    const StopObject* stop = nullptr;
    std::int64_t threadIndex = 0;
};
void RunThreadTask(const ThreadTask& task);

class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int GetThreadCount() = 0;
    // Returns when every thread has finished its task.
    virtual void RunOnAllThreads(ThreadTask* tasks) = 0;
};

// Commands: built by the caller, copied into the ring or run at once.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(UpdateManagerWorker& worker) = 0;
};

template <class Object, class Value>
class SetParameterCommand : public Command
{
public:
    using Setter = void (Object::*)(const Value&);
    SetParameterCommand(const Guid& target, const Value& value, Setter setter) : m_Target(target), m_Value(value), m_Setter(setter) {}
    void Execute(UpdateManagerWorker& worker) override;

private:
    Guid m_Target;
    Value m_Value;
    Setter m_Setter;
};

template <class Parameter>
class WorkerFunctionParameterCommand : public Command
{
public:
    using Function = void (UpdateManagerWorker::*)(const Parameter&);
    WorkerFunctionParameterCommand(Function function, const Parameter& parameter) : m_Function(function), m_Parameter(parameter) {}
    void Execute(UpdateManagerWorker& worker) override { (worker.*m_Function)(m_Parameter); }

private:
    Function m_Function;
    Parameter m_Parameter;
};

class WorkerFunctionCommand : public Command
{
public:
    using Function = void (UpdateManagerWorker::*)();
    explicit WorkerFunctionCommand(Function function) : m_Function(function) {}
    void Execute(UpdateManagerWorker& worker) override { (worker.*m_Function)(); }

private:
    Function m_Function;
};

template <class Light>
class UpdateLightCommand : public Command
{
public:
    UpdateLightCommand(const Guid& id, const Light& light, const LightRecord& record) : m_Id(id), m_Light(light), m_Record(record) {}
    void Execute(UpdateManagerWorker& worker) override;

private:
    Guid m_Id;
    Light m_Light;
    LightRecord m_Record;
};

struct CopyInputLightingBufferInfo
{
    Guid system;
    // Receives a kit-allocated copy (4 floats per cluster) or null; the
    // caller frees it through the kit.
    float** destination = nullptr;
    std::uint32_t* clusterCount = nullptr;
};
struct UpdateManagerWorkerProperties
{
    float bounceScale = 1.0f;
    float indirectOutputScale = 1.0f;
};
struct RemoveInfo
{
    Guid guid;
    bool keepObject = false;
};
struct ReleaseSystemSolutionSpacesInfo
{
    SystemSolutionSpace** spaces = nullptr;
    int count = 0;
};
struct UpdateEnvironmentInfo
{
    Guid guid;
    int resolution = 0;
    const float* buffer = nullptr;  // resolution^2 x 6 texels of 4 floats
};

class Event
{
public:
    void Signal();
    void Wait();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Signalled = false;
};

class FlushCommand : public Command
{
public:
    explicit FlushCommand(Event* event) : m_Event(event) {}
    void Execute(UpdateManagerWorker&) override { m_Event->Signal(); }

private:
    Event* m_Event;
};

// Single producer, single consumer ring of commands constructed in place.
class CommandRing
{
public:
    explicit CommandRing(std::size_t capacity);
    ~CommandRing();
    // Blocks while the ring is full; the commit makes it visible.
    void* Reserve(std::size_t size);
    void Commit();
    // Consumer: runs and destroys the oldest command; false when empty.
    bool ExecuteNext(UpdateManagerWorker& worker);
    bool IsEmpty();

private:
    struct Header;
    std::mutex m_Mutex;
    std::condition_variable m_SpaceFreed;
    std::uint8_t* m_Buffer;
    std::size_t m_Capacity;
    std::size_t m_Read = 0;
    std::size_t m_Write = 0;
    std::size_t m_Used = 0;
    std::size_t m_Reserved = 0;
    std::size_t m_Pending = 0;
};

class UpdateManagerWorker
{
public:
    UpdateManagerWorker(IThreadGroup* group, bool queuesCommands);
    ~UpdateManagerWorker();

    bool QueuesCommands() const { return m_QueuesCommands; }
    CommandRing& GetRing() { return m_Ring; }
    Event& GetWakeEvent() { return m_Wake; }

    // Command targets.
    void AddSystem(BaseSystem* const& system);
    void AddProbeSet(BaseProbeSet* const& probeSet);
    void RemoveSystem(const RemoveInfo& info);
    void RemoveProbeSet(const RemoveInfo& info);
    void ReleaseSolutionSpaces(const ReleaseSystemSolutionSpacesInfo& info);
    void RemoveLight(const Guid& light);
    void UpdateEnvironment(const UpdateEnvironmentInfo& info);
    void RemoveEnvironment(const Guid& environment);
    void MarkAllChanged();
    void SetUpdateCounters(const int& counter);
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void CopyInputLightingBuffer(const CopyInputLightingBufferInfo& info);
    void UpdateLight(const Guid& id, const LightData& light);
    void Solve();
    // The solve an Update queues; the manager is busy until it has run.
    void QueuedSolve();
    void AddPendingSolve() { m_PendingSolves.fetch_add(1); }
    int GetPendingSolves() const { return m_PendingSolves.load(); }

    BaseSystem* FindSystem(const Guid& guid) const;
    BaseProbeSet* FindProbeSet(const Guid& guid) const;
    const std::vector<BaseSystem*>& GetSystems() const { return m_SystemList; }
    const std::vector<BaseProbeSet*>& GetProbeSets() const { return m_ProbeSetList; }
    const std::map<Guid, LightData>& GetLights() const { return m_Lights; }
    const std::vector<float>* FindEnvironment(const Guid& guid, int& resolution) const;
    const UpdateManagerWorkerProperties& GetProperties() const { return m_Properties; }

    // Held while objects join or leave the lists, and by the main thread
    // while it writes outputs, so a queued add or removal never runs under
    // its feet.
    std::mutex& GetObjectsMutex() { return m_ObjectsMutex; }

    // Thread: runs commands until asked to quit.
    void Run();
    void RequestQuit();

private:
    CommandRing m_Ring;
    Event m_Wake;
    IThreadGroup* m_Group;
    bool m_QueuesCommands;
    std::atomic<bool> m_Quit{false};
    std::atomic<int> m_PendingSolves{0};
    std::mutex m_ObjectsMutex;
    // Sorted by GUID, so commands find their target by bisection.
    std::vector<std::pair<Guid, BaseSystem*>> m_Systems;
    std::vector<std::pair<Guid, BaseProbeSet*>> m_ProbeSets;
    std::vector<BaseSystem*> m_SystemList;
    std::vector<BaseProbeSet*> m_ProbeSetList;
    std::map<Guid, LightData> m_Lights;
    struct Environment
    {
        int resolution = 0;
        std::vector<float> texels;
    };
    std::map<Guid, Environment> m_Environments;
    UpdateManagerWorkerProperties m_Properties;
};

struct UpdateManagerProperties
{
    // Settings the stand-in keeps but does not act on: it always writes
    // RGBM irradiance, solves on the CPU and runs every thread anywhere.
    void* gpuTextureAllocator = nullptr;
    int m_IrradianceOutputFormat = kOutputFormatRGBM;
    int m_CubemapOutputFormat = kOutputFormatRGBM;
    int m_OutputFormatByteOrder = 1;
    int m_SolveType = 1;
    const void* m_StatsProfile = nullptr;
    IThreadGroup* threadGroup = nullptr;  // not owned
    const void* m_Limiter = nullptr;
    const void* m_ThreadCreationCommand = nullptr;
    std::uint64_t m_WorkerThreadAffinity = ~std::uint64_t(0);
    int m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool queueCommands = true;            // false: commands run on the caller
};

// Places a command in the worker's ring and wakes it, or runs it now.
template <class C>
void Enqueue(UpdateManagerWorker& worker, const C& command)
{
    if (worker.QueuesCommands())
    {
        void* memory = worker.GetRing().Reserve(sizeof(C));
        new (memory) C(command);
        worker.GetRing().Commit();
        worker.GetWakeEvent().Signal();
    }
    else
    {
        C copy(command);
        copy.Execute(worker);
    }
}

class MultithreadCpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    virtual void Release();
    virtual ~MultithreadCpuUpdateManager();
    // Publishes finished solves (texels, probes, flags), then asks for the
    // next solve: run now without a queuing worker, else queued.
    virtual void Update();

    UpdateManagerWorker& GetWorker() { return *m_Worker; }
    void Flush();
    void ShutdownWorker();
    bool IsBusy() const;

    SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture** textures, int format);
    BaseSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibility, int flags);
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int reserved, const Float3* positions, int coefficientCount, float* output);
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    bool EnqueueAddSystem(BaseSystem* system);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    void EnqueueRemoveSystem(const Guid& guid, bool keepObject);
    void EnqueueRemoveProbeSet(const Guid& guid, bool keepObject);
    void EnqueueReleaseSolutionSpaces(SystemSolutionSpace** spaces, int count);
    void EnqueueRemoveLight(const Guid& light);
    void EnqueueUpdateEnvironment(const Guid& environment, int resolution, const float* buffer);
    void EnqueueRemoveEnvironment(const Guid& environment);
    void EnqueueMarkAllChanged();
    void EnqueueSetUpdateCounters(int counter);

protected:
    virtual BaseSystem* CreateSystem(const InputWorkspace& workspace, const void* visibility);

private:
    void PublishOutputs();

    UpdateManagerWorker* m_Worker;
    IThreadGroup* m_Group = nullptr;
    std::thread m_Thread;
};

template <class Object, class Value>
void SetParameterCommand<Object, Value>::Execute(UpdateManagerWorker& worker)
{
    Object* object = nullptr;
    if constexpr (std::is_same_v<Object, BaseSystem>)
        object = worker.FindSystem(m_Target);
    else
        object = worker.FindProbeSet(m_Target);
    if (object != nullptr)
        (object->*m_Setter)(m_Value);
}

LightData ToLightData(const SpotLight& light, const LightRecord& record);
LightData ToLightData(const PointLight& light, const LightRecord& record);
LightData ToLightData(const DirectionalLight& light, const LightRecord& record);

template <class Light>
void UpdateLightCommand<Light>::Execute(UpdateManagerWorker& worker)
{
    worker.UpdateLight(m_Id, ToLightData(m_Light, m_Record));
}

// The pixel encodings of the two outputs.
void EncodeRGBM(const Float4& colour, std::uint8_t out[4]);
void EncodeDirection(const Float3& direction, std::uint8_t out[4]);
}  // namespace GIKit
