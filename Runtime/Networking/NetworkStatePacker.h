#pragma once
// Moves typed values between variables and a kit bit stream, written or read.
// With a reference state (the last state both peers hold) each value costs a
// clear bit when unchanged, or a set bit and the value, and the packer
// builds the new state that becomes the next reference. Without one every
// value is written in full.
//
// Main thread. Reads never stop early: a missing bit clears ReadOK and gives
// the reference value (or zero). A float that is NaN or infinite on the wire
// is refused the same way, with one error per packer, so no peer can feed a
// non-finite value into the scene.

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class NetworkStatePacker
{
public:
    enum class Direction
    {
        Writing,
        Reading,
    };

    // Delta mode: 'reference' (not owned, may be null) is the last state;
    // the state produced is appended to 'newState' (not owned).
    NetworkStatePacker(NetKit::BitStream& stream, std::vector<std::uint8_t>* newState,
                       const std::uint8_t* reference, int referenceSize, Direction direction);
    NetworkStatePacker(NetKit::BitStream& stream, Direction direction);
    // The new-state buffer ends at the state produced (or its old size).
    ~NetworkStatePacker();
    NetworkStatePacker(const NetworkStatePacker&) = delete;
    NetworkStatePacker& operator=(const NetworkStatePacker&) = delete;

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(short& value);
    void Serialize(int& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    // A transform's position, rotation and scale, each with its own delta:
    // the same bits and state as the three one after another, written in
    // one go when a whole reference is there (ten floats compared at once,
    // the new state copied as one block, one bit pattern for the ten).
    // Inline: a packer of many transforms spends its time here.
    void SerializeTransform(Vector3f& position, float positionDelta, Quaternionf& rotation, float rotationDelta,
                            Vector3f& scale, float scaleDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Reading fills 'size' bytes at 'data' (left untouched when unchanged).
    void Serialize(std::uint8_t* data, int size);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool ReadOK() const { return m_ReadOK; }
    NetKit::BitStream& GetStream() { return m_Stream; }
    // Bytes of the new state produced so far.
    int GetNewStateSize() const { return m_NewStatePos; }

private:
    bool HasReference() const { return m_NewState != nullptr; }
    void SerializeTransformParts(Vector3f& position, float positionDelta, Quaternionf& rotation, float rotationDelta,
                                 Vector3f& scale, float scaleDelta);
    static constexpr int kTransformFloats = 10;
    static unsigned CompareTransform(const Vector3f& p, float pd, const Quaternionf& r, float rd, const Vector3f& s,
                                     float sd, const std::uint8_t* reference, std::uint8_t* next);
    void ReadReference(void* out, int size);
    std::string ReadReferenceBlock(bool& present);
    void Append(const void* data, int size);
    void GrowNewState(std::size_t end);
    template <int count>
    void WriteFloatsDelta(const float* values, float maxDelta);
    void AppendBlock(const std::uint8_t* data, std::size_t size);
    template <typename T, typename Equal, typename WriteWire, typename ReadWire>
    void SerializeDelta(T& value, Equal equal, WriteWire writeWire, ReadWire readWire);
    bool ReadFiniteFloat(float& value);

    NetKit::BitStream& m_Stream;
    const std::uint8_t* m_Reference = nullptr;
    int m_ReferenceSize = 0;
    int m_ReferencePos = 0;
    std::vector<std::uint8_t>* m_NewState = nullptr;
    int m_NewStatePos = 0;
    // The new state's size before packing; its end at the close is the
    // larger of this and the position reached.
    std::size_t m_NewStateEnd = 0;
    // The new state's bytes as last grown (only GrowNewState changes them).
    std::uint8_t* m_StateData = nullptr;
    std::size_t m_StateSize = 0;
    // The reference's size when transforms can be compared at once (delta
    // writing with a reference), else 0: one bound for the fast path.
    std::uint64_t m_TransformLimit = 0;
    bool m_Changed = false;
    bool m_Reading = false;
    bool m_ReadOK = true;
    bool m_LoggedNonFinite = false;
};

// Compares the ten floats of a transform with the ten of its reference:
// writes the new state (the reference's float where it stayed within its
// delta, the value where not) to 'next' and answers a mask with bit i set
// when float i moved (a NaN always has). The floats come from registers and
// the reference and state from their buffers directly: a small array filled
// float by float and read back as vectors would stall on every read.
inline unsigned NetworkStatePacker::CompareTransform(const Vector3f& p, float pd, const Quaternionf& r, float rd,
                                                     const Vector3f& s, float sd, const std::uint8_t* reference,
                                                     std::uint8_t* next)
{
#if defined(__SSE2__)
    const __m128 values[3] = {_mm_setr_ps(p.x, p.y, p.z, r.x), _mm_setr_ps(r.y, r.z, r.w, s.x),
                              _mm_setr_ps(s.y, s.z, 0.0f, 0.0f)};
    const __m128 deltas[3] = {_mm_setr_ps(pd, pd, pd, rd), _mm_setr_ps(rd, rd, rd, sd),
                              _mm_setr_ps(sd, sd, 0.0f, 0.0f)};
    const __m128 last[3] = {_mm_loadu_ps(reinterpret_cast<const float*>(reference)),
                            _mm_loadu_ps(reinterpret_cast<const float*>(reference + 16)),
                            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(reference + 32)))};
    const __m128 sign = _mm_set1_ps(-0.0f);
    unsigned changed = 0;
    __m128 blended[3];
    for (int k = 0; k < 3; ++k)
    {
        const __m128 kept = _mm_cmple_ps(_mm_andnot_ps(sign, _mm_sub_ps(values[k], last[k])), deltas[k]);
        blended[k] = _mm_or_ps(_mm_and_ps(kept, last[k]), _mm_andnot_ps(kept, values[k]));
        changed |= (~static_cast<unsigned>(_mm_movemask_ps(kept)) & 0xFu) << (4 * k);
    }
    _mm_storeu_ps(reinterpret_cast<float*>(next), blended[0]);
    _mm_storeu_ps(reinterpret_cast<float*>(next + 16), blended[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(next + 32), _mm_castps_si128(blended[2]));
    return changed & ((1u << kTransformFloats) - 1u);
#else
    const float values[kTransformFloats] = {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z};
    const float deltas[kTransformFloats] = {pd, pd, pd, rd, rd, rd, rd, sd, sd, sd};
    unsigned changed = 0;
    for (int i = 0; i < kTransformFloats; ++i)
    {
        float last;
        std::memcpy(&last, reference + 4 * i, 4);
        const float moved = values[i] - last;
        const bool kept = (moved < 0 ? -moved : moved) <= deltas[i];
        std::memcpy(next + 4 * i, kept ? &last : &values[i], 4);
        changed |= (kept ? 0u : 1u) << i;
    }
    return changed;
#endif
}

inline void NetworkStatePacker::SerializeTransform(Vector3f& position, float positionDelta, Quaternionf& rotation,
                                                   float rotationDelta, Vector3f& scale, float scaleDelta)
{
    // A negative position reads as past any limit.
    const std::int64_t referencePos = m_ReferencePos;
    if (static_cast<std::uint64_t>(referencePos) + 4u * kTransformFloats > m_TransformLimit)
    {
        SerializeTransformParts(position, positionDelta, rotation, rotationDelta, scale, scaleDelta);
        return;
    }
    const std::size_t end = static_cast<std::size_t>(m_NewStatePos) + 4u * kTransformFloats;
    if (end > m_StateSize)
        GrowNewState(end);
    std::uint8_t* next = m_StateData + m_NewStatePos;
    const unsigned changed = CompareTransform(position, positionDelta, rotation, rotationDelta, scale, scaleDelta,
                                              m_Reference + referencePos, next);

    // Per float a clear bit, or a set bit and its 32 bits: each changed
    // float goes out with the clear bits before it as one field, its bits
    // taken from the variable (not from the state just stored, which a
    // narrow read would have to wait for).
    const auto wireOf = [&](int i) {
        const float value = i < 3 ? position[i] : i < 7 ? rotation[i - 3] : scale[i - 7];
        std::uint32_t wire;
        std::memcpy(&wire, &value, 4);
        return (std::uint64_t{1} << 32) | wire;
    };
    NetKit::BitWriter writer(m_Stream, kTransformFloats * 33);
    if ((changed & (changed - 1)) == 0)
    {
        // Nothing or one float moved, the common cases: one field of 10 or
        // 42 bits.
        if (changed == 0)
            writer.Put(0, kTransformFloats);
        else
            writer.Put(wireOf(std::countr_zero(changed)) << (kTransformFloats - 1 - std::countr_zero(changed)),
                       kTransformFloats + 32);
    }
    else
    {
        int previous = -1;
        for (unsigned rest = changed; rest != 0; rest &= rest - 1)
        {
            const int i = std::countr_zero(rest);
            writer.Put(wireOf(i), static_cast<unsigned>(i - previous - 1 + 33));
            previous = i;
        }
        if (previous < kTransformFloats - 1)
            writer.Put(0, static_cast<unsigned>(kTransformFloats - 1 - previous));
    }
    writer.Finish();

    m_ReferencePos = static_cast<int>(referencePos + 4 * kTransformFloats);
    m_NewStatePos = static_cast<int>(end);
    m_Changed |= changed != 0;
}
