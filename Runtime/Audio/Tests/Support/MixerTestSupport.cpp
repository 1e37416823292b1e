/*
 * Packs a mixer described in vectors into one flat block, and serves it through a test mixer that
 * counts the memory it hands out. Build puts the header first and the arrays and names behind it.
 * Offset fields hold the distance from themselves to their target, so the block can be moved as a
 * whole. TestMixer builds it once on construction, and LoadLayout gives out its address.
 */
#include "Runtime/Audio/Tests/Support/MixerTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Works with byte positions instead of pointers, because each Reserve may move m_Bytes to new
// memory.
class RecordWriter
{
public:
    std::size_t Reserve(std::size_t bytes)
    {
        // Rounds the start up to a multiple of 8: after 13 bytes the next block begins at 16.
        // Padding and new bytes are zero.
        const std::size_t at = (m_Bytes.size() + 7) & ~std::size_t{7};
        m_Bytes.resize(at + bytes, 0);
        return at;
    }
    template <class T>
    std::size_t Append(const std::vector<T>& items)
    {
        const std::size_t at = Reserve(items.size() * sizeof(T));
        // An empty vector writes nothing, and indexing at the end of m_Bytes would be out of
        // range. The position is still returned, so the field links to a place with no items.
        if (!items.empty())
            std::memcpy(&m_Bytes[at], items.data(), items.size() * sizeof(T));
        return at;
    }
    // Names lie end to end, each with its terminator: "A" and "Bc" take 2 + 3 = 5 bytes. No table
    // of positions is written, so a reader has to walk them in order.
    std::size_t AppendNames(const std::vector<std::string>& names)
    {
        std::size_t total = 0;
        for (const std::string& name : names)
            total += name.size() + 1;
        const std::size_t at = Reserve(total);
        std::size_t cursor = at;
        for (const std::string& name : names)
        {
            std::memcpy(&m_Bytes[cursor], name.c_str(), name.size() + 1);
            cursor += name.size() + 1;
        }
        return at;
    }
    // Points the offset field at fieldAt to target.
    void Link(std::size_t fieldAt, std::size_t target)
    {
        // The distance counts from the field itself: a field at 16 with its target at 64 stores
        // 48.
        const MixerOffset offset = static_cast<MixerOffset>(target) - static_cast<MixerOffset>(fieldAt);
        std::memcpy(&m_Bytes[fieldAt], &offset, sizeof(offset));
    }
    template <class T>
    void Put(std::size_t at, const T& value)
    {
        std::memcpy(&m_Bytes[at], &value, sizeof(T));
    }
    std::vector<std::uint64_t> Finish() const
    {
        // Copying into 64-bit words gives the block 8-byte alignment; 13 bytes become two words
        // with a zero tail.
        std::vector<std::uint64_t> words((m_Bytes.size() + 7) / 8, 0);
        std::memcpy(words.data(), m_Bytes.data(), m_Bytes.size());
        return words;
    }

private:
    std::vector<std::uint8_t> m_Bytes;
};
} // namespace

std::vector<std::uint64_t> TestMixerLayout::Build() const
{
    RecordWriter writer;
    const std::size_t header = writer.Reserve(sizeof(MixerLayout));
    MixerLayout layout = {};
    layout.groupCount = static_cast<std::uint32_t>(groups.size());
    layout.effectCount = static_cast<std::uint32_t>(effects.size());
    layout.sideChainBufferCount = sideChainBuffers;
    layout.snapshotCount = static_cast<std::uint32_t>(snapshots.size());
    layout.exposedParameterCount = static_cast<std::uint32_t>(exposedParameters.size());
    // Counts go in before any Link: putting the header later would overwrite the offsets with
    // zeros.
    writer.Put(header, layout);

    std::vector<MixerGroupRecord> groupRecords;
    std::vector<std::uint32_t> identifiers;
    std::vector<std::string> names;
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        const TestMixerGroup& group = groups[g];
        // The first group is the root and gets parent -1, whatever its description says.
        groupRecords.push_back({g == 0 ? -1 : group.parent, group.volumeParameter, group.pitchParameter,
                                static_cast<std::uint8_t>(group.mute), static_cast<std::uint8_t>(group.solo),
                                static_cast<std::uint8_t>(group.bypassEffects), 0});
        // The first word is the index plus one and the rest are fixed, so group 2 becomes 3, 2, 3,
        // 4. GroupLink has to form the same words.
        identifiers.insert(identifiers.end(), {static_cast<std::uint32_t>(g + 1), 2u, 3u, 4u});
        names.push_back(group.name);
    }
    // Append runs before Link is entered, so the buffer has already grown when the offset is
    // written.
    writer.Link(header + offsetof(MixerLayout, groups), writer.Append(groupRecords));
    writer.Link(header + offsetof(MixerLayout, groupIdentifiers), writer.Append(identifiers));
    writer.Link(header + offsetof(MixerLayout, groupNames), writer.AppendNames(names));
    writer.Link(header + offsetof(MixerLayout, effectNames), writer.AppendNames(effectNames));
    writer.Link(header + offsetof(MixerLayout, exposedParameters), writer.Append(exposedParameters));

    // All effect records are reserved as one run, so the parameter lists appended in the loop land
    // behind the array and not between its records.
    const std::size_t effectsAt = writer.Reserve(effects.size() * sizeof(MixerEffectRecord));
    writer.Link(header + offsetof(MixerLayout, effects), effectsAt);
    for (std::size_t e = 0; e < effects.size(); ++e)
    {
        const TestMixerEffect& effect = effects[e];
        MixerEffectRecord record = {};
        record.kind = effect.kind;
        record.group = effect.group;
        record.sendTarget = effect.sendTarget;
        record.wetLevelParameter = effect.wetLevelParameter;
        record.linkedEffect = effect.linkedEffect;
        record.bypass = effect.bypass ? 1 : 0;
        record.parameterCount = static_cast<std::uint32_t>(effect.parameters.size());
        const std::size_t at = effectsAt + e * sizeof(MixerEffectRecord);
        // Written before its Link, as with the header, because the record carries a zero offset.
        writer.Put(at, record);
        writer.Link(at + offsetof(MixerEffectRecord, parameters), writer.Append(effect.parameters));
    }

    const std::size_t snapshotsAt = writer.Reserve(snapshots.size() * sizeof(MixerSnapshotRecord));
    writer.Link(header + offsetof(MixerLayout, snapshots), snapshotsAt);
    for (std::size_t s = 0; s < snapshots.size(); ++s)
    {
        const TestMixerSnapshot& snapshot = snapshots[s];
        MixerSnapshotRecord record = {};
        record.valueCount = static_cast<std::uint32_t>(snapshot.values.size());
        record.transitionType = snapshot.transitionType;
        // The count comes from overrideTypes alone, so overrideParameters has to be just as long.
        record.overrideCount = static_cast<std::uint32_t>(snapshot.overrideTypes.size());
        const std::size_t at = snapshotsAt + s * sizeof(MixerSnapshotRecord);
        writer.Put(at, record);
        writer.Link(at + offsetof(MixerSnapshotRecord, values), writer.Append(snapshot.values));
        writer.Link(at + offsetof(MixerSnapshotRecord, overrideTypes), writer.Append(snapshot.overrideTypes));
        writer.Link(at + offsetof(MixerSnapshotRecord, overrideParameters), writer.Append(snapshot.overrideParameters));
    }
    return writer.Finish();
}

AudioMixerGroupLink GroupLink(IAudioMixer* mixer, std::uint32_t group)
{
    AudioMixerGroupLink link;
    link.mixer = mixer;
    // Mirrors the identifiers Build writes, which lets the link find its group by index.
    link.identifier[0] = group + 1;
    link.identifier[1] = 2;
    link.identifier[2] = 3;
    link.identifier[3] = 4;
    return link;
}

TestMixer::TestMixer(const TestMixerLayout& layout, const char* name) : m_Record(layout.Build()), m_Name(name)
{
    m_RecordSize = m_Record.size() * sizeof(std::uint64_t);
}

TestMixer::~TestMixer()
{
    // Frees the blocks the runtime has not given back; those already returned are no longer in the
    // list.
    for (void* block : m_Blocks)
        std::free(block);
}

void* TestMixer::AllocateRuntimeMemory(std::size_t size, std::size_t alignment)
{
    // The size is rounded up because aligned_alloc wants a multiple of the alignment: 100 bytes at
    // 16 become 112. A failed allocation returns null and is not counted.
    void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (block != nullptr)
    {
        m_Blocks.push_back(block);
        ++m_Outstanding;
    }
    return block;
}

void TestMixer::FreeRuntimeMemory(void* block)
{
    auto found = std::find(m_Blocks.begin(), m_Blocks.end(), block);
    // Null, or a block that is not on the list, is ignored and leaves the count as it was.
    if (found == m_Blocks.end())
        return;
    m_Blocks.erase(found);
    std::free(block);
    --m_Outstanding;
}

const void* TestMixer::LoadLayout(std::size_t& size)
{
    // The size is reported even when m_HasLayout is off and the result is null.
    size = m_RecordSize;
    return m_HasLayout ? m_Record.data() : nullptr;
}

void BeginTransition(MixerRuntime& runtime, int snapshot, float time)
{
    // Starts from the values as they stand now, so a transition that interrupts another continues
    // from the point reached without a jump.
    std::copy(runtime.currentValues, runtime.currentValues + runtime.parameterCount, runtime.startValues);
    runtime.targetSnapshot = snapshot;
    runtime.transitionTime = time;
    runtime.transitionProgress = 0.0f;
    runtime.blendMode = false;
}
