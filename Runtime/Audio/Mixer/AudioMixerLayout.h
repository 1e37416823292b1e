#pragma once
// The mixer's layout record: a read-only, position-independent description
// of a mixer's groups, effects, snapshots and exposed parameters. Arrays are
// reached through self-relative offsets (signed byte offsets from the
// offset field's own address). Records use their natural alignment; arrays
// must be aligned for their element type.
//
// CheckMixerLayout bounds every offset, count, index and name by the record's
// own size before anything reads it; the runtime reads only checked records.

#include <cstddef>
#include <cstdint>

using MixerOffset = std::int64_t;

// Where a self-relative offset points; checked records only.
template <class T>
const T* ResolveMixerOffset(const MixerOffset& field)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(&field) + field);
}

struct MixerGroupRecord
{
    std::int32_t parent;  // negative for the master group (group 0)
    std::uint32_t volumeParameter;
    std::uint32_t pitchParameter;
    std::uint8_t mute;
    std::uint8_t solo;
    std::uint8_t bypassEffects;
    std::uint8_t unused;
};
static_assert(sizeof(MixerGroupRecord) == 16, "layout record");

constexpr std::uint32_t kMixerNoIndex = 0xFFFFFFFFu;

enum MixerEffectKind : std::int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectFirstNative = 1000,
};

struct MixerEffectRecord
{
    std::int32_t kind;
    std::uint32_t group;
    std::uint32_t sendTarget;         // effect index or kMixerNoIndex
    std::uint32_t wetLevelParameter;  // or kMixerNoIndex
    std::uint32_t linkedEffect;       // or kMixerNoIndex
    std::uint8_t bypass;
    std::uint8_t unused[3];
    std::uint32_t parameterCount;
    std::uint32_t unused2;
    MixerOffset parameters;  // uint32 parameter index per parameter number
};
static_assert(sizeof(MixerEffectRecord) == 40, "layout record");

struct MixerSnapshotRecord
{
    std::uint32_t unused;
    std::uint32_t valueCount;
    MixerOffset values;  // float per parameter
    std::int32_t transitionType;
    std::uint32_t overrideCount;
    MixerOffset overrideTypes;       // int32 each
    MixerOffset overrideParameters;  // uint32 parameter index each
};
static_assert(sizeof(MixerSnapshotRecord) == 40, "layout record");

struct MixerLayout
{
    std::uint32_t groupCount;
    std::uint32_t unused0;
    MixerOffset groups;            // MixerGroupRecord per group
    MixerOffset groupIdentifiers;  // four uint32 per group
    std::uint32_t effectCount;
    std::uint32_t unused1;
    MixerOffset effects;  // MixerEffectRecord per effect
    std::uint32_t sideChainBufferCount;
    std::uint32_t snapshotCount;
    MixerOffset snapshots;    // MixerSnapshotRecord per snapshot
    MixerOffset groupNames;   // null-terminated, in group order
    MixerOffset effectNames;  // null-terminated, in native-effect order
    std::uint32_t exposedParameterCount;
    std::uint32_t unused2;
    MixerOffset exposedParameters;  // uint32 parameter index each

    const MixerGroupRecord& Group(std::uint32_t index) const { return ResolveMixerOffset<MixerGroupRecord>(groups)[index]; }
    const std::uint32_t* GroupIdentifier(std::uint32_t index) const
    {
        return ResolveMixerOffset<std::uint32_t>(groupIdentifiers) + 4 * std::size_t{index};
    }
    const MixerEffectRecord& Effect(std::uint32_t index) const
    {
        return ResolveMixerOffset<MixerEffectRecord>(effects)[index];
    }
    const MixerSnapshotRecord& Snapshot(std::uint32_t index) const
    {
        return ResolveMixerOffset<MixerSnapshotRecord>(snapshots)[index];
    }
    std::uint32_t ExposedParameter(std::uint32_t index) const
    {
        return ResolveMixerOffset<std::uint32_t>(exposedParameters)[index];
    }
    // The index-th name of a checked name list.
    static const char* NameAt(const MixerOffset& list, std::uint32_t index);
    std::uint32_t ParameterCount() const { return Snapshot(0).valueCount; }
};
static_assert(sizeof(MixerLayout) == 88, "layout record");

// True when record (size bytes) is a layout the runtime may read: every
// array inside the record and aligned, at least one snapshot and every
// snapshot with the same value count, every group's parent chain reaching
// the master group, every index in range, every name terminated inside the
// record, no more side-chain buffers than effects.
bool CheckMixerLayout(const void* record, std::size_t size);
