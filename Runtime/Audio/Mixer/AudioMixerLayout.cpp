/*
 * Validates a layout record before the runtime reads it, and walks its packed name lists.
 * CheckMixerLayout first checks the record's own size and alignment, then passes one RecordBounds
 * to the snapshot, group and effect checks. Snapshots come first because the parameter count taken
 * from them bounds the indices in the later checks. Each check bounds an array before reading its
 * elements, so reordering these tests could read outside the record.
 */
#include "Runtime/Audio/Mixer/AudioMixerLayout.h"

#include <cstring>

namespace
{
// Bounds of one record; every reach is worked out in 64-bit arithmetic from
// the record's start, so a huge offset or count cannot wrap.
class RecordBounds
{
public:
    // Keeps only the start address and size, so the record must stay in place while the bounds are
    // in use.
    RecordBounds(const void* record, std::size_t size)
        : m_Start(reinterpret_cast<std::uintptr_t>(record)), m_Size(static_cast<std::uint64_t>(size))
    {
    }

    // The byte position (from the start) an offset field points at, when the
    // field lies in the record and count elements of elementSize and
    // alignment fit behind the target.
    bool Array(const MixerOffset& field, std::uint64_t count, std::uint64_t elementSize, std::uint64_t alignment,
               std::uint64_t* position = nullptr) const
    {
        // A field that lies before the start wraps to a huge unsigned value and fails the size
        // test on the next line.
        const std::uint64_t fieldAt = reinterpret_cast<std::uintptr_t>(&field) - m_Start;
        if (fieldAt > m_Size || m_Size - fieldAt < sizeof(MixerOffset))
            return false;
        const std::int64_t offset = field;
        // Both are far below 2^62 here, so the sum cannot overflow.
        if (offset < -static_cast<std::int64_t>(fieldAt) || offset > static_cast<std::int64_t>(m_Size))
            return false;
        // With fieldAt 8 and an offset of 80 the target is byte 88; the test above has ruled out a
        // negative sum.
        const std::uint64_t at = static_cast<std::uint64_t>(static_cast<std::int64_t>(fieldAt) + offset);
        // Alignment is tested on the real address, not on the position within the record. A target
        // exactly at the end passes here and can then hold only an empty array.
        if (at > m_Size || (m_Start + at) % alignment != 0)
            return false;
        // Dividing the remaining space avoids a product that could overflow: 40 bytes left with
        // 16-byte elements gives 2, so a count of 3 is refused.
        if (count != 0 && (m_Size - at) / elementSize < count)
            return false;
        if (position != nullptr)
            *position = at;
        return true;
    }

    // count null-terminated names from the offset, all inside the record.
    bool Names(const MixerOffset& field, std::uint64_t count) const
    {
        std::uint64_t at = 0;
        // A count of 0 only resolves the start of the list; the names have no fixed size, so the
        // loop bounds them one by one.
        if (!Array(field, 0, 1, 1, &at))
            return false;
        const char* bytes = reinterpret_cast<const char*>(m_Start);
        for (std::uint64_t i = 0; i < count; ++i)
        {
            const void* end = std::memchr(bytes + at, 0, m_Size - at);
            if (end == nullptr)
                return false;
            // The terminator lies before the end, so the next start is at most m_Size, where a
            // further search covers zero bytes and fails.
            at = static_cast<std::uint64_t>(static_cast<const char*>(end) - bytes) + 1;
        }
        return true;
    }

private:
    std::uintptr_t m_Start;
    std::uint64_t m_Size;
};

bool IndexOrNone(std::uint32_t index, std::uint32_t count)
{
    return index == kMixerNoIndex || index < count;
}

// Leaves the parameter count proven equal across the snapshots, which lets one index address the
// values of every snapshot.
bool CheckSnapshots(const MixerLayout& layout, const RecordBounds& bounds)
{
    if (layout.snapshotCount == 0 ||
        !bounds.Array(layout.snapshots, layout.snapshotCount, sizeof(MixerSnapshotRecord), alignof(MixerSnapshotRecord)))
        return false;
    const std::uint32_t parameters = layout.Snapshot(0).valueCount;
    for (std::uint32_t s = 0; s < layout.snapshotCount; ++s)
    {
        const MixerSnapshotRecord& snapshot = layout.Snapshot(s);
        if (snapshot.valueCount != parameters || !bounds.Array(snapshot.values, parameters, 4, 4) ||
            !bounds.Array(snapshot.overrideTypes, snapshot.overrideCount, 4, 4) ||
            !bounds.Array(snapshot.overrideParameters, snapshot.overrideCount, 4, 4))
            return false;
        // These indices later select the element of currentValues to write, so one out of range
        // would write past that array.
        const std::uint32_t* indices = ResolveMixerOffset<std::uint32_t>(snapshot.overrideParameters);
        for (std::uint32_t i = 0; i < snapshot.overrideCount; ++i)
            if (indices[i] >= parameters)
                return false;
    }
    return true;
}

bool CheckGroups(const MixerLayout& layout, const RecordBounds& bounds, std::uint32_t parameters)
{
    // At least one group is required because the runtime uses group 0 as the master group without
    // testing for it.
    if (layout.groupCount == 0 ||
        !bounds.Array(layout.groups, layout.groupCount, sizeof(MixerGroupRecord), alignof(MixerGroupRecord)) ||
        !bounds.Array(layout.groupIdentifiers, layout.groupCount, 16, 4) ||
        !bounds.Names(layout.groupNames, layout.groupCount))
        return false;
    for (std::uint32_t g = 0; g < layout.groupCount; ++g)
    {
        const MixerGroupRecord& group = layout.Group(g);
        if (group.volumeParameter >= parameters || group.pitchParameter >= parameters)
            return false;
        // Group 0 must have a negative parent and every other group must not, so upward walks end
        // at group 0 only.
        if ((g == 0) != (group.parent < 0))
            return false;
        // The parent chain reaches the master group within groupCount steps.
        std::uint32_t at = g;
        // A valid chain takes at most groupCount - 1 steps. With three groups where 1 and 2 name
        // each other as parent, the walk reaches step 3 and is refused instead of running on.
        for (std::uint32_t steps = 0; at != 0; ++steps)
        {
            const std::int32_t parent = layout.Group(at).parent;
            if (steps >= layout.groupCount || parent < 0 || static_cast<std::uint32_t>(parent) >= layout.groupCount)
                return false;
            at = static_cast<std::uint32_t>(parent);
        }
    }
    return true;
}

bool CheckEffects(const MixerLayout& layout, const RecordBounds& bounds, std::uint32_t parameters)
{
    // Capping the buffer count by the effect count also limits the memory the runtime asks for on
    // behalf of the record.
    if (!bounds.Array(layout.effects, layout.effectCount, sizeof(MixerEffectRecord), alignof(MixerEffectRecord)) ||
        layout.sideChainBufferCount > layout.effectCount)
        return false;
    std::uint64_t nativeNames = 0;
    for (std::uint32_t e = 0; e < layout.effectCount; ++e)
    {
        const MixerEffectRecord& effect = layout.Effect(e);
        if (effect.group >= layout.groupCount || !IndexOrNone(effect.sendTarget, layout.effectCount) ||
            !IndexOrNone(effect.wetLevelParameter, parameters) || !IndexOrNone(effect.linkedEffect, layout.effectCount) ||
            !bounds.Array(effect.parameters, effect.parameterCount, 4, 4))
            return false;
        const std::uint32_t* indices = ResolveMixerOffset<std::uint32_t>(effect.parameters);
        for (std::uint32_t i = 0; i < effect.parameterCount; ++i)
            if (indices[i] >= parameters)
                return false;
        if (effect.kind >= kMixerEffectFirstNative)
        {
            // Kind 1002 uses name index 2 and so needs three names; the largest need over all
            // effects is the length the name list must have.
            const std::uint64_t needed = static_cast<std::uint64_t>(effect.kind - kMixerEffectFirstNative) + 1;
            nativeNames = needed > nativeNames ? needed : nativeNames;
        }
    }
    return bounds.Names(layout.effectNames, nativeNames);
}
} // namespace

// Walks over the preceding names, so the cost grows with the index. There is no bound here: the
// list must have passed Names with a count above index.
const char* MixerLayout::NameAt(const MixerOffset& list, std::uint32_t index)
{
    const char* name = ResolveMixerOffset<char>(list);
    for (std::uint32_t i = 0; i < index; ++i)
        name += std::strlen(name) + 1;
    return name;
}

bool CheckMixerLayout(const void* record, std::size_t size)
{
    if (record == nullptr || size < sizeof(MixerLayout) || reinterpret_cast<std::uintptr_t>(record) % alignof(MixerLayout) != 0)
        return false;
    const MixerLayout& layout = *static_cast<const MixerLayout*>(record);
    const RecordBounds bounds(record, size);
    if (!CheckSnapshots(layout, bounds))
        return false;
    // ParameterCount reads snapshot 0, which is only allowed once CheckSnapshots has passed.
    const std::uint32_t parameters = layout.ParameterCount();
    if (!CheckGroups(layout, bounds, parameters) || !CheckEffects(layout, bounds, parameters))
        return false;
    if (!bounds.Array(layout.exposedParameters, layout.exposedParameterCount, 4, 4))
        return false;
    for (std::uint32_t i = 0; i < layout.exposedParameterCount; ++i)
        if (layout.ExposedParameter(i) >= parameters)
            return false;
    return true;
}
