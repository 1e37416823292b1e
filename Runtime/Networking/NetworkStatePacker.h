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

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A transform's values in packing order, ten floats one after another, so
// that a run of transforms is compared and its state copied in blocks.
struct NetworkTransformState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale{1, 1, 1};
};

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
    // the reference copied as one block with the moved floats put over it,
    // one bit pattern for the ten).
    void SerializeTransform(Vector3f& position, float positionDelta, Quaternionf& rotation, float rotationDelta,
                            Vector3f& scale, float scaleDelta);
    // Transforms one after another: the same bits and state as one by one.
    // Those with a whole reference are written in one pass that keeps the
    // stream's position, its bits not yet stored and the state's position
    // in registers from the first transform to the last.
    void SerializeTransforms(std::span<NetworkTransformState> transforms, float positionDelta, float rotationDelta,
                             float scaleDelta);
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
    // Packs 'count' transforms against a whole reference; 'transforms' gives
    // each one's floats and the bits of any of them.
    template <typename Transforms>
    [[gnu::always_inline]] void PackTransforms(const Transforms& transforms, std::size_t count, float positionDelta,
                                               float rotationDelta, float scaleDelta);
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
    bool m_LoggedUnsendableViewID = false;
};
