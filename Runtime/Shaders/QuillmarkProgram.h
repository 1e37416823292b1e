#pragma once
// Quillmark::Program and Quillmark::SubProgram: the compiled variants of one
// program stage of a pass, one sub-program per keyword combination, and the
// choice of the variant that best fits the keywords of a draw.
//
// A stage program answers repeated keyword sets from its variant cache and
// scores every variant only for a new set. Variants whose GPU program the
// device refuses are listed as unsupported (skipped by later choices) and
// removed by the pass once that is safe (Quillmark::PassState).
//
// Thread contract: GetSubProgram, FindBestVariant, MarkUnsupported and
// GetUnsupportedList may run on render-loop jobs as well as the main thread
// (the unsupported list and the variant cache are locked); AddSubProgram and
// RemoveVariants run on the main thread while no render job runs. GPU
// programs are created lazily; two callers racing on one sub-program keep
// the first program and destroy the second.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class GpuProgram;

// One 64-bit word: 0 free, kWriter held by a writer, otherwise the number of
// readers. Readers wait while a writer holds it.
class ReadWriteSpinLock
{
public:
    static constexpr std::uint64_t kWriter = 0xFFFFFFF1u;

    void LockWrite();
    void UnlockWrite() { m_Word.store(0); }
    void LockRead();
    void UnlockRead() { m_Word.fetch_sub(1); }

private:
    std::atomic<std::uint64_t> m_Word{0};
};

using ShaderKeywordSetList = dynamic_array<ShaderKeywordSet>;

// Whether list holds set (exact 128-bit equality).
bool ContainsKeywordSet(const ShaderKeywordSetList& list, const ShaderKeywordSet& set);
// Appends every set of source that target lacks.
void MergeKeywordSets(ShaderKeywordSetList& target, const ShaderKeywordSetList& source);

namespace Quillmark
{
// Statuses of Program::GetSubProgram.
constexpr int kSubProgramOK = 0;
constexpr int kSubProgramRefused = 2;

// The program stages: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
constexpr int kProgramStageCount = 6;

class SubProgram
{
public:
    // Copies the code and records the current shader name. propertyIds (may
    // be null) is the pass's collection of the parameter ids its programs
    // read, extended when the GPU program is made.
    SubProgram(int programType, const void* code, std::size_t codeSize, dynamic_array<std::int32_t>* propertyIds,
               const ShaderKeywordSet& keywords);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Makes the GPU program when it does not exist yet.
    void EnsureGpuProgram();
    // The GPU program exists and reports itself supported, or the device
    // runs no programs (the null renderer).
    bool IsUsable() const;

    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    const ChannelAssignments& GetChannels() const { return m_Channels; }
    // The layout a loader builds before the GPU program exists.
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    ChannelAssignments& GetChannels() { return m_Channels; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int GetProgramType() const { return m_ProgramType; }
    // Empty once the GPU program exists.
    std::size_t GetCodeSize() const { return m_Code.size(); }
    const std::string& GetName() const { return m_Name; }

private:
    GpuProgramParameters m_Parameters;
    ChannelAssignments m_Channels;
    // Published (release) only after the parameters and channels are filled.
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    ShaderKeywordSet m_Keywords;
    int m_ProgramType;
    Mutex m_CreateLock;
    dynamic_array<std::uint8_t> m_Code GUARDED_BY(m_CreateLock);
    std::string m_Name;
    dynamic_array<std::int32_t>* m_PropertyIds;
};

// Moves on whenever any program is made, destroyed, given a variant, a GPU
// program id or a variant removal, or a pass is given a program or new
// render-state entries: a lookup or set-up remembered under an older value
// may no longer be what the pass answers.
std::uint64_t VariantLookupGeneration();
void BumpVariantLookupGeneration();

class Program : public ThreadSharedObject
{
public:
    Program(int reserveCount, int stageIndex);
    ~Program() override;

    // Takes ownership of subProgram. A sub-program whose GPU program exists
    // and is refused only adds its keywords to the unsupported list (except
    // on the null renderer) and is destroyed.
    void AddSubProgram(SubProgram* subProgram);
    // The variant for requested, or null; matched receives the variant's
    // keywords (requested when none), status kSubProgramRefused when the
    // variant's GPU program was refused (the variant is still returned, and
    // both keyword sets are marked unsupported).
    SubProgram* GetSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& matched, int& status);
    // Index of the best-scoring supported variant, or -1.
    int FindBestVariant(const ShaderKeywordSet& requested) const;
    void MarkUnsupported(const ShaderKeywordSet& keywords);
    bool HasAnyVariantOf(const ShaderKeywordSetList& list) const;
    // Empties the variant cache and destroys every variant whose keywords are
    // in list.
    void RemoveVariants(const ShaderKeywordSetList& list);
    void UpdateShadowVariantsFlag();
    // Takes the reader lock; the caller calls ReleaseUnsupportedList.
    const ShaderKeywordSetList& GetUnsupportedList() const;
    void ReleaseUnsupportedList() const { m_UnsupportedLock.UnlockRead(); }

    int GetVariantCount() const { return int(m_SubPrograms.size()); }
    SubProgram* GetVariant(int index) const { return m_SubPrograms[index]; }
    bool HasVariants() const { return m_HasVariants; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    int GetStageIndex() const { return m_StageIndex; }
    std::int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(std::int32_t id);

private:
    struct VariantCache;

    bool IsUnsupportedLocked(const ShaderKeywordSet& keywords) const;

    dynamic_array<SubProgram*> m_SubPrograms;
    ShaderKeywordSetList m_VariantKeywords;
    VariantCache* m_Cache;
    mutable ReadWriteSpinLock m_CacheLock;
    ShaderKeywordSetList m_Unsupported;
    mutable ReadWriteSpinLock m_UnsupportedLock;
    std::int32_t m_GpuProgramID = -1;
    int m_StageIndex;
    bool m_HasVariants = false;
    bool m_HasShadowVariants = false;
};
} // namespace Quillmark
