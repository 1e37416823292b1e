#include "Runtime/Networking/NetworkStatePacker.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(sizeof(NetworkTransformState) == 40 && offsetof(NetworkTransformState, rotation) == 12 &&
                  offsetof(NetworkTransformState, scale) == 28,
              "a transform's state is its ten floats in packing order");

NetworkStatePacker::NetworkStatePacker(NetKit::BitStream& stream, std::vector<std::uint8_t>* newState,
                                       const std::uint8_t* reference, int referenceSize, Direction direction)
    : m_Stream(stream), m_Reference(reference), m_ReferenceSize(reference ? referenceSize : 0),
      m_NewState(newState), m_NewStateEnd(newState ? newState->size() : 0),
      m_StateData(newState ? newState->data() : nullptr), m_StateSize(newState ? newState->size() : 0),
      m_TransformLimit(newState != nullptr && reference != nullptr && referenceSize > 0 &&
                               direction == Direction::Writing
                           ? static_cast<std::uint64_t>(referenceSize)
                           : 0),
      m_Reading(direction == Direction::Reading)
{
}

NetworkStatePacker::~NetworkStatePacker()
{
    // Give back the room Append reserved ahead: the buffer ends where the
    // state (or what it held before) ends. The state only grows, so its end
    // is where it got to.
    const std::size_t end = std::max(m_NewStateEnd, static_cast<std::size_t>(m_NewStatePos));
    if (m_NewState != nullptr && m_NewState->size() > end)
        m_NewState->resize(end);
}

NetworkStatePacker::NetworkStatePacker(NetKit::BitStream& stream, Direction direction)
    : m_Stream(stream), m_Reading(direction == Direction::Reading)
{
}

void NetworkStatePacker::ReadReference(void* out, int size)
{
    // Past the reference's end the value is zero, as for a first message;
    // the position advances all the same so later values stay aligned.
    const std::int64_t pos = m_ReferencePos;
    if (pos >= 0 && pos + size <= m_ReferenceSize)
        std::memcpy(out, m_Reference + pos, static_cast<std::size_t>(size));
    else
        std::memset(out, 0, static_cast<std::size_t>(size));
    m_ReferencePos += size;
}

std::string NetworkStatePacker::ReadReferenceBlock(bool& present)
{
    present = false;
    const std::int64_t pos = m_ReferencePos;
    if (pos < 0 || pos + 4 > m_ReferenceSize)
        return {};
    std::uint32_t length;
    std::memcpy(&length, m_Reference + pos, 4);
    // 64-bit: a stated length must not wrap the position.
    const std::int64_t end = pos + 4 + static_cast<std::int64_t>(length);
    m_ReferencePos = end > INT32_MAX ? INT32_MAX : static_cast<int>(end);
    if (end > m_ReferenceSize)
        return {};
    present = true;
    return std::string(reinterpret_cast<const char*>(m_Reference + pos + 4), length);
}

void NetworkStatePacker::GrowNewState(std::size_t end)
{
    // Grown ahead, not value by value; the destructor trims the rest.
    // A state packed against a reference mostly ends up its size.
    std::size_t grown = m_NewState->size() * 2 + 256;
    if (grown < static_cast<std::size_t>(m_ReferenceSize))
        grown = static_cast<std::size_t>(m_ReferenceSize);
    m_NewState->resize(end > grown ? end : grown);
    m_StateData = m_NewState->data();
    m_StateSize = m_NewState->size();
}

void NetworkStatePacker::Append(const void* data, int size)
{
    if (!m_NewState)
        return;
    const std::size_t end = static_cast<std::size_t>(m_NewStatePos) + static_cast<std::size_t>(size);
    if (end > m_NewState->size())
        GrowNewState(end);
    std::memcpy(m_NewState->data() + m_NewStatePos, data, static_cast<std::size_t>(size));
    m_NewStatePos = static_cast<int>(end);
}

// Floats written against a reference are the whole cost of packing a
// transform (ten of them). The positions live in locals and the bits gather
// in one word, so that the byte stores of the state cannot force every
// member back through memory between two floats.
template <int count>
void NetworkStatePacker::WriteFloatsDelta(const float* values, float maxDelta)
{
    const std::size_t end = static_cast<std::size_t>(m_NewStatePos) + 4u * static_cast<std::size_t>(count);
    if (end > m_NewState->size())
        GrowNewState(end);
    std::uint8_t* out = m_NewState->data() + m_NewStatePos;
    const std::uint8_t* reference = m_Reference;
    const std::int64_t referenceSize = m_ReferenceSize;
    std::int64_t referencePos = m_ReferencePos;
    if (referencePos >= 0 && referencePos + 4 * count <= referenceSize)
    {
        // A vector or rotation that did not move is the common case: its
        // clear bits go out together and the reference is kept as a block.
        float last[count];
        std::memcpy(last, reference + referencePos, 4u * static_cast<std::size_t>(count));
        bool same = true;
        for (int i = 0; i < count; ++i)
            same &= std::fabs(values[i] - last[i]) <= maxDelta;
        if (same)
        {
            std::memcpy(out, last, 4u * static_cast<std::size_t>(count));
            m_Stream.WriteBitField(0, count);
            m_ReferencePos = static_cast<int>(referencePos + 4 * count);
            m_NewStatePos = static_cast<int>(end);
            return;
        }
    }
    std::uint64_t run = 0;
    int runBits = 0;
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        float last = 0.0f;
        if (referencePos >= 0 && referencePos + 4 <= referenceSize)
            std::memcpy(&last, reference + referencePos, 4);
        referencePos += 4;
        const float value = values[i];
        if (std::fabs(value - last) <= maxDelta)
        {
            std::memcpy(out + 4 * i, &last, 4);
            run <<= 1;
            runBits += 1;
            continue;
        }
        std::memcpy(out + 4 * i, &value, 4);
        if (runBits + 33 > 64)
        {
            m_Stream.WriteBitField(run, runBits);
            run = 0;
            runBits = 0;
        }
        std::uint32_t wire;
        std::memcpy(&wire, &value, 4);
        run = (run << 33) | (std::uint64_t{1} << 32) | wire;
        runBits += 33;
        changed = true;
    }
    m_Stream.WriteBitField(run, runBits);
    m_ReferencePos = static_cast<int>(referencePos);
    m_NewStatePos = static_cast<int>(end);
    if (changed)
        m_Changed = true;
}

void NetworkStatePacker::AppendBlock(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t length = static_cast<std::uint32_t>(size);
    Append(&length, 4);
    if (size > 0)
        Append(data, static_cast<int>(size));
}

bool NetworkStatePacker::ReadFiniteFloat(float& value)
{
    float wire;
    if (!m_Stream.ReadFloat(wire))
        return false;
    if (!std::isfinite(wire))
    {
        if (!m_LoggedNonFinite)
        {
            m_LoggedNonFinite = true;
            ReportLogEntry("Network: refused a NaN or infinite float in a received state", 0, __FILE__, __LINE__,
                           kLogModeError, 0);
        }
        return false;
    }
    value = wire;
    return true;
}

template <typename T, typename Equal, typename WriteWire, typename ReadWire>
void NetworkStatePacker::SerializeDelta(T& value, Equal equal, WriteWire writeWire, ReadWire readWire)
{
    if (!HasReference())
    {
        if (m_Reading)
        {
            if (!readWire(value))
                m_ReadOK = false;
        }
        else
        {
            writeWire(value);
            m_Changed = true;
        }
        return;
    }
    T reference{};
    ReadReference(&reference, sizeof(T));
    if (!m_Reading)
    {
        if (equal(value, reference))
        {
            m_Stream.WriteBit(false);
            Append(&reference, sizeof(T));
        }
        else
        {
            m_Stream.WriteBit(true);
            writeWire(value);
            Append(&value, sizeof(T));
            m_Changed = true;
        }
        return;
    }
    bool changed = false;
    if (!m_Stream.ReadBit(changed))
    {
        value = reference;
        Append(&reference, sizeof(T));
        m_ReadOK = false;
        return;
    }
    if (changed)
    {
        T read{};
        if (!readWire(read))
        {
            read = reference;
            m_ReadOK = false;
        }
        value = read;
    }
    else
    {
        value = reference;
    }
    Append(&value, sizeof(T));
}

void NetworkStatePacker::Serialize(bool& value)
{
    if (!HasReference())
    {
        if (m_Reading)
        {
            bool bit = false;
            if (m_Stream.ReadBit(bit))
                value = bit;
            else
                m_ReadOK = false;
        }
        else
        {
            m_Stream.WriteBit(value);
            m_Changed = true;
        }
        return;
    }
    std::uint8_t reference = 0;
    ReadReference(&reference, 1);
    if (!m_Reading)
    {
        m_Stream.WriteBit(value);
        if ((reference != 0) != value)
            m_Changed = true;
    }
    else
    {
        bool bit = false;
        if (m_Stream.ReadBit(bit))
            value = bit;
        else
            m_ReadOK = false;
    }
    const std::uint8_t stored = value ? 1 : 0;
    Append(&stored, 1);
}

void NetworkStatePacker::Serialize(char& value)
{
    SerializeDelta(
        value, [](char a, char b) { return a == b; },
        [this](char v) { m_Stream.WriteU8(static_cast<std::uint8_t>(v)); },
        [this](char& v) {
            std::uint8_t byte;
            if (!m_Stream.ReadU8(byte))
                return false;
            v = static_cast<char>(byte);
            return true;
        });
}

void NetworkStatePacker::Serialize(short& value)
{
    SerializeDelta(
        value, [](short a, short b) { return a == b; },
        [this](short v) { m_Stream.WriteU16(static_cast<std::uint16_t>(v)); },
        [this](short& v) {
            std::uint16_t word;
            if (!m_Stream.ReadU16(word))
                return false;
            v = static_cast<short>(word);
            return true;
        });
}

void NetworkStatePacker::Serialize(int& value)
{
    SerializeDelta(
        value, [](int a, int b) { return a == b; },
        [this](int v) { m_Stream.WriteU32(static_cast<std::uint32_t>(v)); },
        [this](int& v) {
            std::uint32_t word;
            if (!m_Stream.ReadU32(word))
                return false;
            v = static_cast<int>(word);
            return true;
        });
}

void NetworkStatePacker::Serialize(float& value, float maxDelta)
{
    if (HasReference() && !m_Reading)
    {
        WriteFloatsDelta<1>(&value, maxDelta);
        return;
    }
    SerializeDelta(
        value, [maxDelta](float a, float b) { return std::fabs(a - b) <= maxDelta; },
        [this](float v) { m_Stream.WriteFloat(v); },
        [this](float& v) { return ReadFiniteFloat(v); });
}

void NetworkStatePacker::Serialize(Vector3f& value, float maxDelta)
{
    if (HasReference() && !m_Reading)
    {
        const float components[] = {value.x, value.y, value.z};
        WriteFloatsDelta<3>(components, maxDelta);
        return;
    }
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void NetworkStatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    if (HasReference() && !m_Reading)
    {
        const float components[] = {value.x, value.y, value.z, value.w};
        WriteFloatsDelta<4>(components, maxDelta);
        return;
    }
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

namespace
{

constexpr std::size_t kTransformBytes = sizeof(NetworkTransformState);

// A transform's ten floats as the comparison takes them: three vectors
// where there are vectors (the last with two clear lanes), else the floats.
#if defined(__SSE2__)
struct TransformLanes
{
    __m128 lanes[3];
};

inline TransformLanes LoadLanes(const std::uint8_t* floats)
{
    return {{_mm_loadu_ps(reinterpret_cast<const float*>(floats)),
             _mm_loadu_ps(reinterpret_cast<const float*>(floats + 16)),
             _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(floats + 32)))}};
}

inline TransformLanes MakeLanes(const Vector3f& p, const Quaternionf& r, const Vector3f& s)
{
    return {{_mm_setr_ps(p.x, p.y, p.z, r.x), _mm_setr_ps(r.y, r.z, r.w, s.x), _mm_setr_ps(s.y, s.z, 0.0f, 0.0f)}};
}
#else
struct TransformLanes
{
    float floats[10];
};

inline TransformLanes LoadLanes(const std::uint8_t* floats)
{
    TransformLanes lanes;
    std::memcpy(lanes.floats, floats, sizeof lanes.floats);
    return lanes;
}

inline TransformLanes MakeLanes(const Vector3f& p, const Quaternionf& r, const Vector3f& s)
{
    return {{p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z}};
}
#endif

// Compares a transform's floats with the ten of their reference, copies
// the reference to 'next' as the new state (the caller puts each moved
// float in its place) and answers a mask with bit i set when float i moved
// past its delta (a NaN always has).
inline unsigned CompareTransform(const TransformLanes& current, const std::uint8_t* reference, std::uint8_t* next,
                                 float positionDelta, float rotationDelta, float scaleDelta)
{
#if defined(__SSE2__)
    const __m128 deltas[3] = {_mm_setr_ps(positionDelta, positionDelta, positionDelta, rotationDelta),
                              _mm_setr_ps(rotationDelta, rotationDelta, rotationDelta, scaleDelta),
                              _mm_setr_ps(scaleDelta, scaleDelta, 0.0f, 0.0f)};
    // The last two lanes of the third vector are zero on both sides, so
    // they never move.
    const TransformLanes last = LoadLanes(reference);
    _mm_storeu_ps(reinterpret_cast<float*>(next), last.lanes[0]);
    _mm_storeu_ps(reinterpret_cast<float*>(next + 16), last.lanes[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(next + 32), _mm_castps_si128(last.lanes[2]));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128i moved[3];
    for (int k = 0; k < 3; ++k)
        moved[k] = _mm_castps_si128(
            _mm_cmpnle_ps(_mm_and_ps(_mm_sub_ps(current.lanes[k], last.lanes[k]), magnitude), deltas[k]));
    // The ten lane masks narrowed to bytes in order (the six after them
    // clear), read as one mask.
    const __m128i bytes =
        _mm_packs_epi16(_mm_packs_epi32(moved[0], moved[1]), _mm_packs_epi32(moved[2], _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
    std::memcpy(next, reference, sizeof(NetworkTransformState));
    unsigned changed = 0;
    for (int i = 0; i < 10; ++i)
    {
        float last;
        std::memcpy(&last, reference + 4 * i, 4);
        const float delta = i < 3 ? positionDelta : i < 7 ? rotationDelta : scaleDelta;
        const float moved = current.floats[i] - last;
        const bool kept = (moved < 0 ? -moved : moved) <= delta;
        changed |= (kept ? 0u : 1u) << i;
    }
    return changed;
#endif
}

// Transforms laid out one after another, each read as vectors.
struct TransformRun
{
    const std::uint8_t* floats;

    TransformLanes Lanes(std::size_t t) const { return LoadLanes(floats + t * kTransformBytes); }
    std::uint32_t Wire(std::size_t t, int i) const
    {
        std::uint32_t wire;
        std::memcpy(&wire, floats + t * kTransformBytes + 4 * static_cast<std::size_t>(i), 4);
        return wire;
    }
};

// One transform in the caller's variables, taken from registers: vectors
// loaded from a copy just stored float by float would wait on every load.
struct TransformParts
{
    const Vector3f& position;
    const Quaternionf& rotation;
    const Vector3f& scale;

    TransformLanes Lanes(std::size_t) const { return MakeLanes(position, rotation, scale); }
    std::uint32_t Wire(std::size_t, int i) const
    {
        const float value = i < 3 ? position[i] : i < 7 ? rotation[i - 3] : scale[i - 7];
        std::uint32_t wire;
        std::memcpy(&wire, &value, 4);
        return wire;
    }
};

} // namespace

// Inline in each of its two callers: a single transform is packed many
// times over, and two calls deep for each would cost it as much again.
template <typename Transforms>
inline void NetworkStatePacker::PackTransforms(const Transforms& transforms, std::size_t count, float positionDelta,
                                        float rotationDelta, float scaleDelta)
{
    const std::size_t end = static_cast<std::size_t>(m_NewStatePos) + kTransformBytes * count;
    if (end > m_StateSize)
        GrowNewState(end);
    // The state, the reference and the transforms are apart, so what is
    // stored in one never has to be read again from another.
    std::uint8_t* __restrict state = m_StateData + m_NewStatePos;
    const std::uint8_t* __restrict reference = m_Reference + m_ReferencePos;
    NetKit::BitWriter writer(m_Stream, count * kTransformFloats * 33);
    unsigned anyChanged = 0;
    const auto compare = [&](std::size_t t) {
        return CompareTransform(transforms.Lanes(t), reference + t * kTransformBytes, state + t * kTransformBytes,
                                positionDelta, rotationDelta, scaleDelta);
    };
    const auto write = [&](std::size_t t, unsigned changed) {
        anyChanged |= changed;
        // Per float a clear bit, or a set bit and its 32 bits: each changed
        // float goes out with the clear bits before it as one field, and
        // into the state over the reference's.
        std::uint8_t* next = state + t * kTransformBytes;
        const auto wireOf = [&transforms, t, next](int i) {
            const std::uint32_t wire = transforms.Wire(t, i);
            std::memcpy(next + 4 * static_cast<std::size_t>(i), &wire, 4);
            return (std::uint64_t{1} << 32) | wire;
        };
        if ((changed & (changed - 1)) == 0)
        {
            // Nothing or one float moved, the common cases: one field of 10
            // or 42 bits.
            if (changed == 0)
                writer.Put(0, kTransformFloats);
            else
                writer.Put(wireOf(std::countr_zero(changed)) << (kTransformFloats - 1 - std::countr_zero(changed)),
                           kTransformFloats + 32);
            return;
        }
        int previous = -1;
        for (unsigned rest = changed; rest != 0; rest &= rest - 1)
        {
            const int i = std::countr_zero(rest);
            writer.Put(wireOf(i), static_cast<unsigned>(i - previous - 1 + 33));
            previous = i;
        }
        if (previous < kTransformFloats - 1)
            writer.Put(0, static_cast<unsigned>(kTransformFloats - 1 - previous));
    };
    // Each transform's bits are written after the next one is compared:
    // they wait on the whole comparison, and right behind it that wait
    // would hold back the transforms after it.
    unsigned changed = compare(0);
    for (std::size_t t = 1; t < count; ++t)
    {
        const unsigned following = compare(t);
        write(t - 1, changed);
        changed = following;
    }
    write(count - 1, changed);
    writer.Finish();
    m_ReferencePos += static_cast<int>(kTransformBytes * count);
    m_NewStatePos = static_cast<int>(end);
    m_Changed |= anyChanged != 0;
}

void NetworkStatePacker::SerializeTransform(Vector3f& position, float positionDelta, Quaternionf& rotation,
                                            float rotationDelta, Vector3f& scale, float scaleDelta)
{
    // A negative position reads as past any limit.
    const std::int64_t referencePos = m_ReferencePos;
    if (static_cast<std::uint64_t>(referencePos) + kTransformBytes <= m_TransformLimit)
        PackTransforms(TransformParts{position, rotation, scale}, 1, positionDelta, rotationDelta, scaleDelta);
    else
        SerializeTransformParts(position, positionDelta, rotation, rotationDelta, scale, scaleDelta);
}

void NetworkStatePacker::SerializeTransforms(std::span<NetworkTransformState> transforms, float positionDelta,
                                             float rotationDelta, float scaleDelta)
{
    // The transforms whose reference is whole go in one pass; a reference
    // that runs out (or none, or reading) takes the rest value by value.
    std::size_t whole = 0;
    const std::int64_t referencePos = m_ReferencePos;
    if (referencePos >= 0 && static_cast<std::uint64_t>(referencePos) < m_TransformLimit)
        whole = std::min<std::size_t>(transforms.size(),
                                      (m_TransformLimit - static_cast<std::uint64_t>(referencePos)) / kTransformBytes);
    if (whole > 0)
        PackTransforms(TransformRun{reinterpret_cast<const std::uint8_t*>(transforms.data())}, whole, positionDelta,
                       rotationDelta, scaleDelta);
    for (std::size_t i = whole; i < transforms.size(); ++i)
        SerializeTransformParts(transforms[i].position, positionDelta, transforms[i].rotation, rotationDelta,
                                transforms[i].scale, scaleDelta);
}

void NetworkStatePacker::SerializeTransformParts(Vector3f& position, float positionDelta, Quaternionf& rotation,
                                                 float rotationDelta, Vector3f& scale, float scaleDelta)
{
    Serialize(position, positionDelta);
    Serialize(rotation, rotationDelta);
    Serialize(scale, scaleDelta);
}

void NetworkStatePacker::Serialize(NetworkViewID& value)
{
    // An id no compact form carries would go out as its marker bits alone and
    // the receiver would read the state after it as the id: it goes out as
    // the unassigned id, once reported.
    NetworkViewID sent = value;
    if (!m_Reading && !value.FitsWire())
    {
        if (!m_LoggedUnsendableViewID)
        {
            m_LoggedUnsendableViewID = true;
            ReportLogEntry(("Network: view ID '" + value.ToString() + "' cannot be sent; the state carries the unassigned id")
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeError, 0);
        }
        sent = NetworkViewID::GetUnassigned();
    }
    NetworkViewID& wire = m_Reading ? value : sent;
    SerializeDelta(
        wire, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [this](const NetworkViewID& v) { v.Write(m_Stream); },
        [this](NetworkViewID& v) { return v.Read(m_Stream); });
}

void NetworkStatePacker::Serialize(std::string& value)
{
    if (!HasReference())
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadString(value))
            {
                value.clear();
                m_ReadOK = false;
            }
        }
        else
        {
            (void)m_Stream.WriteString(value);
            m_Changed = true;
        }
        return;
    }
    bool present = false;
    std::string reference = ReadReferenceBlock(present);
    if (!m_Reading)
    {
        if (value == reference)
        {
            m_Stream.WriteBit(false);
            AppendBlock(reinterpret_cast<const std::uint8_t*>(reference.data()), reference.size());
        }
        else
        {
            m_Stream.WriteBit(true);
            (void)m_Stream.WriteString(value);
            AppendBlock(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
            m_Changed = true;
        }
        return;
    }
    bool changed = false;
    if (m_Stream.ReadBit(changed) && changed)
    {
        std::string read;
        value = m_Stream.ReadString(read) ? read : reference;
    }
    else
    {
        // A missing bit leaves read ok set for strings.
        value = reference;
    }
    AppendBlock(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

void NetworkStatePacker::Serialize(std::uint8_t* data, int size)
{
    if (size < 0)
        return;
    const std::size_t bytes = static_cast<std::size_t>(size);
    if (!HasReference())
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadBytes(data, bytes))
                m_ReadOK = false;
        }
        else
        {
            m_Stream.WriteBytes(data, bytes);
            m_Changed = true;
        }
        return;
    }
    bool present = false;
    std::string reference = ReadReferenceBlock(present);
    const auto* referenceBytes = reinterpret_cast<const std::uint8_t*>(reference.data());
    if (!m_Reading)
    {
        if (reference.size() == bytes && std::memcmp(reference.data(), data, bytes) == 0)
        {
            m_Stream.WriteBit(false);
            AppendBlock(referenceBytes, reference.size());
        }
        else
        {
            m_Stream.WriteBit(true);
            m_Stream.WriteBytes(data, bytes);
            AppendBlock(data, bytes);
            m_Changed = true;
        }
        return;
    }
    bool changed = false;
    if (!m_Stream.ReadBit(changed))
    {
        AppendBlock(referenceBytes, reference.size());
        m_ReadOK = false;
        return;
    }
    if (!changed)
    {
        AppendBlock(referenceBytes, reference.size());
        return;
    }
    if (!m_Stream.ReadBytes(data, bytes))
    {
        m_ReadOK = false;
        AppendBlock(referenceBytes, reference.size());
        return;
    }
    AppendBlock(data, bytes);
}
