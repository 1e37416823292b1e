/*
 * Turns a pass's shader variants into GPU programs on demand and picks the one that best fits a
 * draw's keywords. A lookup goes to the Program's cache first; on a miss it scores the variants,
 * has the chosen SubProgram create its GPU program, and caches the answer unless the device
 * refuses it. Refused keyword sets go on an unsupported list that later searches skip. Creation,
 * the cache and the unsupported list each have their own lock, but the variant arrays have none
 * here, so adding or removing variants must not overlap a lookup.
 */
#include "Runtime/Shaders/QuillmarkProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"

#include <sparsehash/dense_hash_map>

#include <bit>
#include <climits>
#include <cstring>
#include <new>

void ReadWriteSpinLock::LockWrite()
{
    // A failed exchange overwrites expected with the word it saw, so it is set back to 0 before
    // each retry; otherwise the writer could get in while readers hold the lock.
    std::uint64_t expected = 0;
    while (!m_Word.compare_exchange_weak(expected, kWriter))
        expected = 0;
}

void ReadWriteSpinLock::LockRead()
{
    std::uint64_t observed = m_Word.load();
    for (;;)
    {
        // A writer's word counts as no readers, so the exchange fails until
        // the writer has stored 0.
        if (observed == kWriter)
            observed = 0;
        // On failure observed is reloaded with the current word, so the next try adds one to a
        // fresh reader count.
        if (m_Word.compare_exchange_weak(observed, observed + 1))
            return;
    }
}

bool ContainsKeywordSet(const ShaderKeywordSetList& list, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& entry : list)
        if (entry == set)
            return true;
    return false;
}

// Takes no lock itself: a caller whose lists are shared must hold theirs. Sets repeated within
// source are added once, since target is searched again for each.
void MergeKeywordSets(ShaderKeywordSetList& target, const ShaderKeywordSetList& source)
{
    for (const ShaderKeywordSet& set : source)
        if (!ContainsKeywordSet(target, set))
            target.push_back(set);
}

namespace
{
int CurrentRendererCode()
{
    // Having no device reads the same as the null renderer, and both make variants count as usable
    // without a supported GPU program.
    const GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}

// The pass collections of parameter ids are extended from whichever thread
// first makes a variant's GPU program.
Mutex s_PropertyIdLock;
} // namespace

namespace Quillmark
{
// SubProgram.

SubProgram::SubProgram(int programType, const void* code, std::size_t codeSize,
                       dynamic_array<std::int32_t>* propertyIds, const ShaderKeywordSet& keywords)
    : m_Keywords(keywords), m_ProgramType(programType), m_Code(kMemShader), m_Name(GetCurrentShaderName()),
      m_PropertyIds(propertyIds)
{
    Mutex::AutoLock lock(m_CreateLock);
    // The bytes are copied, so the caller's buffer may go afterwards. The propertyIds list is kept
    // as a pointer and must live until EnsureGpuProgram has written to it.
    if (codeSize > 0)
        m_Code.assign(static_cast<const std::uint8_t*>(code), static_cast<const std::uint8_t*>(code) + codeSize);
}

SubProgram::~SubProgram()
{
    GpuProgram* program = m_GpuProgram.load(std::memory_order_acquire);
    if (program == nullptr)
        return;
    if (GfxDevice* device = GetGfxDeviceForCallingThread())
        device->DestroyGpuProgram(program);
    else
        // The device that made it has ended, and what the program held on
        // the GPU went with it: only the object is left.
        delete program;
}

bool SubProgram::IsUsable() const
{
    const GpuProgram* program = GetGpuProgram();
    return (program != nullptr && program->IsSupported()) || CurrentRendererCode() == kGfxRendererNone;
}

// Creates the program outside m_CreateLock, so two threads may both build one; the first to store
// wins and the other destroys its own. When creation returns null nothing is stored and the code
// is kept, so a later call tries again.
void SubProgram::EnsureGpuProgram()
{
    if (GetGpuProgram() != nullptr)
        return;
    // Off the device's thread the current device (the threaded client) has
    // the program made where the device lives.
    GfxDevice* device = GetGfxDeviceForCallingThread();
    if (device == nullptr)
        return;
    dynamic_array<std::uint8_t> code(kMemShader);
    std::string debugName;
    {
        Mutex::AutoLock lock(m_CreateLock);
        // Checked again under the lock because a thread that stored its program in between has
        // also emptied m_Code, and the copy below would be empty.
        if (GetGpuProgram() != nullptr)
            return;
        code = m_Code;
        debugName = m_Name;
    }
    CreateGpuProgramOutput output;
    GpuProgram* created = device->CreateGpuProgram(m_ProgramType, code.data(), std::uint32_t(code.size()), output);
    // A name is the device's own business: only its thread gives one.
    if (created != nullptr && created->IsSupported() && IsRealGfxDeviceThread())
        device->SetGpuProgramName(created, debugName.c_str());

    bool stored = false;
    {
        Mutex::AutoLock lock(m_CreateLock);
        if (GetGpuProgram() == nullptr && created != nullptr)
        {
            if (output.parameters != nullptr)
                m_Parameters = *output.parameters;
            if (output.channels != nullptr)
                m_Channels = *output.channels;
            if (m_PropertyIds != nullptr)
            {
                // Taken while m_CreateLock is held, because SubProgram objects with different
                // create locks can share one id list. Code holding this lock must not go on to
                // take a create lock.
                Mutex::AutoLock idLock(s_PropertyIdLock);
                auto note = [this](std::int32_t id) {
                    // Ids outside 0 to 0x3FFFFFFF are left out, and an id already in the list is
                    // not added twice.
                    if (id >= 0 && id < 0x40000000)
                    {
                        for (std::int32_t known : *m_PropertyIds)
                            if (known == id)
                                return;
                        m_PropertyIds->push_back(id);
                    }
                };
                for (const auto& value : m_Parameters.GetValueParams())
                    note(value.m_Name);
                for (const auto& buffer : m_Parameters.GetConstantBuffers())
                    for (const auto& value : buffer.m_Params)
                        note(value.m_Name);
                for (const auto& texture : m_Parameters.GetTextureParams())
                    note(texture.m_Name);
                for (const auto& buffer : m_Parameters.GetBufferParams())
                    note(buffer.m_Name);
            }
            m_Code.clear();
            m_Code.shrink_to_fit();
            m_Name.clear();
            m_Name.shrink_to_fit();
            // Stored last and with release order, so a thread that loads the pointer with acquire
            // also sees the finished parameters and channels.
            m_GpuProgram.store(created, std::memory_order_release);
            stored = true;
        }
    }
    if (!stored && created != nullptr)
        device->DestroyGpuProgram(created);
    DestroyGpuProgramOutput(output);
}

// Program.

namespace
{
struct KeywordSetHash
{
    std::size_t operator()(const ShaderKeywordSet& set) const
    {
        // Only the low word is hashed. Sets that differ just in keywords 64 and up share a hash
        // and are told apart by the map's equality test.
        std::uint64_t h = set.m_Bits[0] * 4097u + 0x7ED55D16u;
        h = (h ^ 0xC761C23Cu ^ (h >> 19)) * 33u + 0x165667B1u;
        return std::size_t(h);
    }
};
} // namespace

namespace
{
// Raised when a Program is made, destroyed, given an id, or has variants added or removed, so a
// remembered lookup can be checked by comparing numbers.
std::atomic<std::uint64_t> s_VariantLookupGeneration{1};
} // namespace

std::uint64_t VariantLookupGeneration()
{
    return s_VariantLookupGeneration.load(std::memory_order_acquire);
}

void BumpVariantLookupGeneration()
{
    s_VariantLookupGeneration.fetch_add(1, std::memory_order_acq_rel);
}

struct Program::VariantCache
{
    google::dense_hash_map<ShaderKeywordSet, SubProgram*, KeywordSetHash> map;

    VariantCache()
    {
        // No keyword set of the map is all ones in the low word with an
        // empty high word (keywords 0..63 all on, none above).
        ShaderKeywordSet empty;
        empty.m_Bits[0] = ~std::uint64_t(0);
        empty.m_Bits[1] = 0;
        // dense_hash_map needs its empty key before the first insert, and that key can never be
        // stored as an entry.
        map.set_empty_key(empty);
    }
};

Program::Program(int reserveCount, int stageIndex)
    : m_SubPrograms(kMemDynamicArray), m_VariantKeywords(kMemDynamicArray), m_Unsupported(kMemDynamicArray),
      m_StageIndex(stageIndex)
{
    m_SubPrograms.reserve(std::size_t(reserveCount > 0 ? reserveCount : 0));
    m_VariantKeywords.reserve(std::size_t(reserveCount > 0 ? reserveCount : 0));
    void* memory = LabelledAlloc(sizeof(VariantCache), 16, kMemSTL, kAllocateOptionNone, __FILE__, __LINE__);
    // Built by placement new in labelled memory, so the destructor has to run ~VariantCache by
    // hand and free with the same label.
    m_Cache = new (memory) VariantCache();
    BumpVariantLookupGeneration();
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        DeleteShaderRecord(subProgram);
    m_Cache->~VariantCache();
    LabelledFree(m_Cache, kMemSTL);
    BumpVariantLookupGeneration();
}

void Program::SetGpuProgramID(std::int32_t id)
{
    m_GpuProgramID = id;
    BumpVariantLookupGeneration();
}

// Takes ownership of subProgram, which may already be deleted on return. One with no GPU program
// yet is accepted, since support is only known after creation.
void Program::AddSubProgram(SubProgram* subProgram)
{
    BumpVariantLookupGeneration();
    m_HasVariants = true;
    const GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if (gpuProgram == nullptr || gpuProgram->IsSupported() || CurrentRendererCode() == kGfxRendererNone)
    {
        m_SubPrograms.push_back(subProgram);
        // Kept parallel to m_SubPrograms: index i in both arrays is the same variant.
        m_VariantKeywords.push_back(subProgram->GetKeywords());
        return;
    }
    m_UnsupportedLock.LockWrite();
    if (!ContainsKeywordSet(m_Unsupported, subProgram->GetKeywords()))
        m_Unsupported.push_back(subProgram->GetKeywords());
    m_UnsupportedLock.UnlockWrite();
    DeleteShaderRecord(subProgram);
}

bool Program::IsUnsupportedLocked(const ShaderKeywordSet& keywords) const
{
    return ContainsKeywordSet(m_Unsupported, keywords);
}

// Each matching keyword scores 1 and each keyword that was not requested costs 16. With A, B and C
// requested, a variant of A and B scores 2, while one of A, B, C and D scores 3 - 16 = -13 and
// loses. On a tie the lower index wins; -1 means every variant is unsupported or there are none.
int Program::FindBestVariant(const ShaderKeywordSet& requested) const
{
    int bestScore = INT_MIN;
    int result = -1;
    m_UnsupportedLock.LockRead();
    const int count = int(m_VariantKeywords.size());
    for (int i = 0; i < count; ++i)
    {
        const ShaderKeywordSet& v = m_VariantKeywords[i];
        const int matches = std::popcount(v.m_Bits[0] & requested.m_Bits[0]) +
                            std::popcount(v.m_Bits[1] & requested.m_Bits[1]);
        const int extra = std::popcount(v.m_Bits[0] & ~requested.m_Bits[0]) +
                          std::popcount(v.m_Bits[1] & ~requested.m_Bits[1]);
        const int score = matches - 16 * extra;
        if (score > bestScore && !IsUnsupportedLocked(v))
        {
            bestScore = score;
            result = i;
        }
    }
    m_UnsupportedLock.UnlockRead();
    return result;
}

SubProgram* Program::GetSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& matched, int& status)
{
    status = kSubProgramOK;
    matched = requested;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;

    m_CacheLock.LockRead();
    const auto found = m_Cache->map.find(requested);
    const bool hit = found != m_Cache->map.end();
    // The pointer is copied out under the lock, since an insert by another thread can invalidate
    // the iterator.
    SubProgram* cached = hit ? found->second : nullptr;
    m_CacheLock.UnlockRead();
    if (hit)
    {
        if (cached != nullptr)
            matched = cached->GetKeywords();
        return cached;
    }

    const int index = FindBestVariant(requested);
    SubProgram* subProgram = index >= 0 ? m_SubPrograms[index] : nullptr;
    if (subProgram != nullptr)
    {
        subProgram->EnsureGpuProgram();
        if (!subProgram->IsUsable())
        {
            MarkUnsupported(requested);
            // This entry makes the next search pass over the variant and take the next best. The
            // refusal itself is not cached, so that search does run.
            MarkUnsupported(subProgram->GetKeywords());
            matched = subProgram->GetKeywords();
            status = kSubProgramRefused;
            return subProgram;
        }
        matched = subProgram->GetKeywords();
    }
    m_CacheLock.LockWrite();
    // A null result is stored too, so a set that no variant can serve is not searched for again.
    m_Cache->map[requested] = subProgram;
    m_CacheLock.UnlockWrite();
    return subProgram;
}

void Program::MarkUnsupported(const ShaderKeywordSet& keywords)
{
    m_UnsupportedLock.LockWrite();
    if (!ContainsKeywordSet(m_Unsupported, keywords))
        m_Unsupported.push_back(keywords);
    m_UnsupportedLock.UnlockWrite();
}

bool Program::HasAnyVariantOf(const ShaderKeywordSetList& list) const
{
    for (const ShaderKeywordSet& variant : m_VariantKeywords)
        if (ContainsKeywordSet(list, variant))
            return true;
    return false;
}

void Program::RemoveVariants(const ShaderKeywordSetList& list)
{
    m_CacheLock.LockWrite();
    // Emptied before any deletion because the map holds raw pointers to the records.
    m_Cache->map.clear();
    m_Cache->map.resize(0);
    m_CacheLock.UnlockWrite();
    BumpVariantLookupGeneration();
    for (const ShaderKeywordSet& keywords : list)
    {
        for (std::size_t i = 0; i < m_VariantKeywords.size();)
        {
            if (!(m_VariantKeywords[i] == keywords))
            {
                ++i;
                continue;
            }
            DeleteShaderRecord(m_SubPrograms[i]);
            // The last variant fills the gap and i stays put, so the moved one is tested as well.
            // This changes the order, and with it which variant wins a tied score.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_VariantKeywords[i] = m_VariantKeywords.back();
            m_SubPrograms.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}

void Program::UpdateShadowVariantsFlag()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& keywords : m_VariantKeywords)
        if ((keywords.m_Bits[0] & 0xFF) >= 32)
            m_HasShadowVariants = true;
}

const ShaderKeywordSetList& Program::GetUnsupportedList() const
{
    // Returns with the reader lock still held, so the caller must release it. Calling
    // MarkUnsupported on the same thread before that would spin forever.
    m_UnsupportedLock.LockRead();
    return m_Unsupported;
}
} // namespace Quillmark
