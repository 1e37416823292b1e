#pragma once
// Labelled allocation: every engine allocation names a MemoryLabel, which the
// process-wide memory manager maps to an allocator.
//
// The free functions below are the engine's allocation entry points; they all
// reach the one MemoryManager through GetMemoryManager(). The manager lives in
// static storage, so allocation works from the first static initialiser on:
// until the main thread calls StartMainThreadMemory() (and again after its
// EndThreadMemory()) every label is served by the bootstrap heap.
//
// Contract: a null pointer given to a free is ignored; a request that cannot
// be served returns null after an out-of-memory report on the console and in
// the log, or silently with kAllocReturnNullOnFailure. TempAlloc blocks must
// be freed on the thread that allocated them, under TempAlloc.
//
// This header is included everywhere: it stays free of allocator headers
// (see BaseAllocator.h and the allocator headers in this folder) but for the
// temporary stack's top, which the inlined TempAlloc steps need.

#include "Runtime/Core/Memory/TempStackTop.h"

#include <cstddef>
#include <cstdint>

using MemoryLabel = std::int32_t;

// Built-in labels, numbered as the label name table (GetMemoryLabelName).
constexpr MemoryLabel kMemTempLabels = 0;
constexpr MemoryLabel kMemTempAlloc = 1;
constexpr MemoryLabel kMemTempJobAlloc = 2;
constexpr MemoryLabel kMemTempOverflow = 3;
constexpr MemoryLabel kMemRegularLabels = 4;
constexpr MemoryLabel kMemDefault = 5;
constexpr MemoryLabel kMemPermanent = 6;
constexpr MemoryLabel kMemLog = 7;
constexpr MemoryLabel kMemNewDelete = 8;
constexpr MemoryLabel kMemMallocFree = 9;
constexpr MemoryLabel kMemThread = 10;
constexpr MemoryLabel kMemPVS = 11;
constexpr MemoryLabel kMemManager = 12;
constexpr MemoryLabel kMemDynamicGeometry = 13;
constexpr MemoryLabel kMemVertexData = 14;
constexpr MemoryLabel kMemImmediateGeometry = 15;
constexpr MemoryLabel kMemGeometry = 16;
constexpr MemoryLabel kMemBatchedGeometry = 17;
constexpr MemoryLabel kMemParticles = 18;
constexpr MemoryLabel kMemTexture = 19;
constexpr MemoryLabel kMemShader = 20;
constexpr MemoryLabel kMemMaterial = 21;
constexpr MemoryLabel kMemTextureCache = 22;
constexpr MemoryLabel kMemGfxDevice = 23;
constexpr MemoryLabel kMemGfxThread = 24;
constexpr MemoryLabel kMemAnimation = 25;
constexpr MemoryLabel kMemAudio = 26;
constexpr MemoryLabel kMemAudioData = 27;
constexpr MemoryLabel kMemAudioProcessing = 28;
constexpr MemoryLabel kMemAudioTemp = 29;
constexpr MemoryLabel kMemFMOD = 30;
constexpr MemoryLabel kMemFMODStream = 31;
constexpr MemoryLabel kMemFMODSample = 32;
constexpr MemoryLabel kMemFMODExtraDSP = 33;
constexpr MemoryLabel kMemFont = 34;
constexpr MemoryLabel kMemPhysics = 35;
constexpr MemoryLabel kMemPhysics2D = 36;
constexpr MemoryLabel kMemSerialization = 37;
constexpr MemoryLabel kMemInput = 38;
constexpr MemoryLabel kMemIO = 39;
constexpr MemoryLabel kMemIO2 = 40;
constexpr MemoryLabel kMemThreadStack = 41;
constexpr MemoryLabel kMemJobScheduler = 42;
constexpr MemoryLabel kMemTextAsset = 43;
constexpr MemoryLabel kMemGarbageCollector = 44;
constexpr MemoryLabel kMemGLib = 45;
constexpr MemoryLabel kMemGLibImage = 46;
constexpr MemoryLabel kMemMono = 47;
constexpr MemoryLabel kMemMonoCode = 48;
constexpr MemoryLabel kMemScriptingNativeRuntime = 49;
constexpr MemoryLabel kMemBaseObject = 50;
constexpr MemoryLabel kMemResource = 51;
constexpr MemoryLabel kMemRenderer = 52;
constexpr MemoryLabel kMemTransform = 53;
constexpr MemoryLabel kMemFile = 54;
constexpr MemoryLabel kMemNetwork = 55;
constexpr MemoryLabel kMemWebCam = 56;
constexpr MemoryLabel kMemProfiler = 57;
constexpr MemoryLabel kMemMemoryProfiler = 58;
constexpr MemoryLabel kMemMemoryProfilerString = 59;
constexpr MemoryLabel kMemCulling = 60;
constexpr MemoryLabel kMemSkinning = 61;
constexpr MemoryLabel kMemTerrain = 62;
constexpr MemoryLabel kMemTerrainPhysics = 63;
constexpr MemoryLabel kMemShadow = 64;
constexpr MemoryLabel kMemSTL = 65;
constexpr MemoryLabel kMemString = 66;
constexpr MemoryLabel kMemStaticString = 67;
constexpr MemoryLabel kMemDynamicArray = 68;
constexpr MemoryLabel kMemUTF16String = 69;
constexpr MemoryLabel kMemUtility = 70;
constexpr MemoryLabel kMemCurl = 71;
constexpr MemoryLabel kMemPoolAlloc = 72;
constexpr MemoryLabel kMemAI = 73;
constexpr MemoryLabel kMemAssetServerCache = 74;
constexpr MemoryLabel kMemTypeTree = 75;
constexpr MemoryLabel kMemScriptManager = 76;
constexpr MemoryLabel kMemSubstance = 77;
constexpr MemoryLabel kMemSprites = 78;
constexpr MemoryLabel kMemGI = 79;
constexpr MemoryLabel kMemOnet = 80;
constexpr MemoryLabel kMemClusterRenderer = 81;
constexpr MemoryLabel kMemClusterInput = 82;
constexpr MemoryLabel kMemDirector = 83;
constexpr MemoryLabel kMemGPUMemory = 84;
constexpr MemoryLabel kMemCloudService = 85;
constexpr MemoryLabel kMemWebRequest = 86;
constexpr MemoryLabel kMemVR = 87;
constexpr MemoryLabel kMemSceneManager = 88;
constexpr MemoryLabel kMemMessageLoop = 89;
constexpr MemoryLabel kMemLazyScriptCache = 90;
constexpr MemoryLabel kMemSpeech = 91;
constexpr MemoryLabel kMemEditorGui = 92;
constexpr MemoryLabel kMemEditorUtility = 93;
constexpr MemoryLabel kMemVersionControl = 94;
constexpr MemoryLabel kMemUndoBuffer = 95;
constexpr MemoryLabel kMemUndo = 96;
constexpr MemoryLabel kMemAssetDatabase = 97;
constexpr MemoryLabel kMemStreamingManager = 98;
constexpr MemoryLabel kMemPreviewImage = 99;
constexpr MemoryLabel kMemAssetImporter = 100;
constexpr MemoryLabel kMemRestService = 101;
constexpr MemoryLabel kMemFBXImporter = 102;
constexpr MemoryLabel kMemEditorGi = 103;
constexpr MemoryLabel kMemYaml = 104;
constexpr MemoryLabel kMemReserved105 = 105; // reserved, has no name
constexpr MemoryLabel kMemCADImporter = 106;
constexpr MemoryLabel kMemOrvanConnect = 107;
constexpr MemoryLabel kMemWebViewCallback = 108;
constexpr MemoryLabel kMemCollab = 109;
constexpr MemoryLabel kMemPS3VideoMemory = 110;
constexpr MemoryLabel kMemPS3RingBuffers = 111;
constexpr MemoryLabel kMemPS3RSXBuffers = 112;
constexpr MemoryLabel kMemPS3DelayedRelease = 113;
constexpr MemoryLabel kMemPSP2GXMBuffers = 114;
constexpr MemoryLabel kMemPSP2GXMVertexData = 115;
constexpr MemoryLabel kMemPS4ShaderUcode = 116;
constexpr MemoryLabel kMemWinRTTLS = 117;
constexpr MemoryLabel kMemXboxOneGpuMemory = 118;
constexpr MemoryLabel kMemGIS = 119;
constexpr MemoryLabel kMemWiiUMP4 = 120;
constexpr MemoryLabel kMemCafeOSDynLoad = 121;
constexpr MemoryLabel kMemInvalidAlloc = 122;
constexpr MemoryLabel kMemSketchUp = 123;
constexpr MemoryLabel kMemEditorMetric = 124;
constexpr MemoryLabel kMemSpatialMapping = 125;

// Number of built-in labels; labels from kMemFirstCustomLabel on address the
// manager's custom allocator slots.
constexpr MemoryLabel kMemLabelCount = 126;
constexpr MemoryLabel kMemFirstCustomLabel = 126;
constexpr int kMemCustomLabelCount = 512;

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    // When the allocator cannot serve the request, return null without a report.
    kAllocReturnNullOnFailure = 1,
};

// Name of a built-in label as the out-of-memory report prints it; "Custom"
// for any label above the built-in ones, "" for label 105 and below 0.
const char* GetMemoryLabelName(MemoryLabel label);

// LabelledAlloc and LabelledFree without their inlined TempAlloc step: the
// general entry points, which serve every label.
void* LabelledAllocGeneral(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
void LabelledFreeGeneral(void* ptr, MemoryLabel label);
// LabelledFreeGeneral for every label but TempAlloc.
void LabelledFreeNonTempAlloc(void* ptr, MemoryLabel label);
// The usual request of a label its default heap serves, for an alignment of
// up to 16 bytes: null when it does not apply or the system heap has no
// memory (the general entry point then retries, and reports). Apart from the
// general path, so that the caller, not it, keeps the arguments a report
// needs over the system heap's call.
void* LabelledAllocDefaultHeap(std::uint64_t size, MemoryLabel label);

template <class LLAllocator>
class OrvanDefaultAllocator;
struct LowLevelAllocator;

namespace MemoryManagerDetail
{
using DefaultHeap = OrvanDefaultAllocator<LowLevelAllocator>;

// Labels never served by a default heap, whichever allocators are set up.
constexpr bool IsNeverHeapLabel(MemoryLabel label)
{
    return label == kMemTempAlloc || label == kMemTempJobAlloc || label == kMemNewDelete || label == kMemTempLabels ||
           label == kMemTempOverflow || label >= kMemLabelCount || label < 0;
}

// Per label, its default heap while the defaults serve it, for the labels
// whose blocks are freed with an ownership test (not the temporary ones);
// null otherwise. Written only by the main thread at set-up and shutdown.
extern constinit DefaultHeap* g_LabelHeaps[kMemLabelCount];

// LabelledAllocDefaultHeap and LabelledFreeNonTempAlloc with the label's
// heap already taken from g_LabelHeaps, where the label is a constant: heap
// may be null.
void* HeapAllocate(DefaultHeap* heap, std::uint64_t size);
void HeapFree(void* ptr, DefaultHeap* heap, MemoryLabel label);
}

// alignment: a power of two; every block is aligned to at least 16 bytes.
// file and line name the requesting place in the out-of-memory report.
// TempAlloc's usual request, a bump on the calling thread's stack, is served
// right here, without a call.
[[gnu::always_inline]] inline void* LabelledAlloc(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (label == kMemTempAlloc && alignment <= 16)
        if (void* ptr = TempStackState::TryAllocate(size))
            return ptr;
    // Skipped where the arguments already tell that it cannot apply; a
    // constant label's heap is read right here.
    if (!(__builtin_constant_p(label) && MemoryManagerDetail::IsNeverHeapLabel(label)) && alignment <= 16)
    {
        if (__builtin_constant_p(label))
        {
            if (void* ptr = MemoryManagerDetail::HeapAllocate(MemoryManagerDetail::g_LabelHeaps[label], size))
                return ptr;
        }
        else if (void* ptr = LabelledAllocDefaultHeap(size, label))
            return ptr;
    }
    return LabelledAllocGeneral(size, alignment, label, options, file, line);
}
void* LabelledNew(std::uint64_t size, MemoryLabel label, int alignment, const char* file, int line);
// count x size bytes, cleared; logs "Overflow in memory allocator." and
// returns null when the product does not fit in 64 bits.
void* LabelledCalloc(std::uint64_t count, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
// A null pointer allocates; size 0 frees the block and returns null; a failed
// move returns null and keeps the old block.
void* LabelledRealloc(void* ptr, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
// Likewise the free of TempAlloc's only live allocation.
[[gnu::always_inline]] inline void LabelledFree(void* ptr, MemoryLabel label)
{
    if (label == kMemTempAlloc)
    {
        if (!TempStackState::TryFreeOnly(ptr))
            LabelledFreeGeneral(ptr, label);
        return;
    }
    if (__builtin_constant_p(label) && !MemoryManagerDetail::IsNeverHeapLabel(label))
        return MemoryManagerDetail::HeapFree(ptr, MemoryManagerDetail::g_LabelHeaps[label], label);
    LabelledFreeNonTempAlloc(ptr, label);
}
void LabelledDelete(void* ptr, MemoryLabel label);

// Start-up and shutdown of the main thread's memory: StartMainThreadMemory
// sets up the allocators and gives the main thread its 1 MB temporary stack;
// EndThreadMemory (at shutdown) hands every label back to the bootstrap heap.
void StartMainThreadMemory();
void EndThreadMemory();
// The calling thread's temporary-stack maintenance (lets its stack grow after
// an overflow); for threads that do not run the frame loop.
void ThreadFrameMaintenance();

class BaseAllocator;
class Mutex;

// The process-wide memory manager. Created on first use in static storage and
// never destroyed. The allocation path takes no lock: the label table and the
// registry are written only by the main thread, during set-up (before other
// engine threads start) and at shutdown (after they ended); each allocator
// locks itself.
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr std::uint64_t kMainThreadStackSize = 1048576;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(std::uint64_t size, int alignment, MemoryLabel label, int options = 0, const char* file = "", int line = 0);
    void* Reallocate(void* ptr, std::uint64_t size, int alignment, MemoryLabel label, int options = 0, const char* file = "", int line = 0);
    void Deallocate(void* ptr, MemoryLabel label);

    // The label table entry for a built-in label; for a custom label its slot's
    // allocator, or null while the slot is free.
    BaseAllocator* GetAllocator(MemoryLabel label);

    // Every thread brackets its engine code with these. The main thread's first
    // StartThread sets up the allocators; its EndThread is the shutdown.
    void StartThread(std::uint64_t stackSize);
    void EndThread();
    // End of every frame (cleanup false) and once at shutdown (cleanup true).
    void FrameMaintenance(bool cleanup);

    // Prints and logs the exhaustion report with the memory overview.
    void ReportOutOfMemory(std::uint64_t size, int alignment, MemoryLabel label, int line, const char* file);
    // Appends "Memory overview" and one line per registered allocator to the
    // text in buffer (NUL-terminated, capacity bytes including the NUL);
    // returns the new length. Output past the capacity is cut.
    std::size_t AppendMemoryOverview(char* buffer, std::size_t length, std::size_t capacity);

    // The registered allocator, the bootstrap heap, a custom slot or the thread
    // temporary allocator that holds the block; null when none does.
    BaseAllocator* FindOwningAllocator(const void* ptr);
    void DeallocateThroughOwner(void* ptr);

    // Custom labels: takes a free slot for the allocator and returns its label,
    // or -1 when all 512 are taken. The caller keeps the allocator alive until
    // it removes it; removing leaves the allocator's blocks to the caller.
    MemoryLabel AddCustomAllocator(BaseAllocator* allocator);
    void RemoveCustomAllocator(MemoryLabel label);

    // Registered allocators in registration order (the overview's order).
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetBootstrapAllocator() const { return m_BootstrapAllocator; }
    BaseAllocator* GetThreadTempAllocator() const { return m_ThreadTempAllocator; }
    bool IsActive() const { return m_Active; }
    bool IsDebugAllocatorMode() const { return m_DebugAllocatorMode; }

    // Allocate and Deallocate without their inlined TempAlloc stack path.
    [[gnu::noinline]] void* AllocateSlow(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    [[gnu::noinline]] void DeallocateSlow(void* ptr, MemoryLabel label);

private:
    void SetupAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void* ReallocateCrossAllocator(void* ptr, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    void ReportFailure(std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line);

    int m_AllocatorCount = 0;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    bool m_DefaultsSetUp = false;
    bool m_Active = false;
    bool m_DebugAllocatorMode = false;
    BaseAllocator* m_ThreadTempAllocator = nullptr;
    BaseAllocator* m_BootstrapAllocator = nullptr;
    // Guards only the walk over the custom slots; carved with the manager.
    Mutex* m_CustomSlotMutex = nullptr;
    // A slot holds an allocator or, while free, the index plus one of the next
    // free slot: any value up to kMemCustomLabelCount marks a free slot.
    std::uintptr_t m_CustomSlots[kMemCustomLabelCount] = {};
    int m_CustomFreeHead = 0;
    BaseAllocator* m_Labels[kMemLabelCount] = {};
};

// The manager, constructed on the first call. Takes no lock: the first call
// happens during static initialisation, before a second thread exists.
MemoryManager* GetMemoryManager();
