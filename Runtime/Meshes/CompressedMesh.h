#pragma once
// The quantised form of a mesh on disk and of rotation curves in animation
// clips: packed bit vectors (values of a fixed bit width in one
// little-endian bit stream) and the records made of them.
//
// Packing clamps what does not fit; unpacking never reads past the stored
// bytes (missing bits read as 0). CompressedMesh::Decompress checks the
// record first (IsConsistent) because it comes from outside data, and then
// changes the mesh. Plain value types; one thread at a time, with the mesh.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/AnimationCurve.h"

#include <cstddef>
#include <cstdint>

class Mesh;

class PackedBitVector
{
public:
    // The float form stores m_Range and m_Start; the integer and quaternion
    // forms do not.
    enum class Form : std::uint8_t
    {
        Float,
        Integer,
        Quaternion,
    };

    explicit PackedBitVector(Form form = Form::Float) : m_Data(kMemTempAlloc), m_Form(form) {}

    // c floats at the start of each of n chunks s bytes apart, at b bits
    // (b grows by the range's binary logarithm when adjust is set).
    void PackFloats(const float* values, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjust);
    // c floats at the start of each chunk of out; chunkCount -1 means every
    // stored item.
    void UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem = 0, int chunkCount = -1) const;

    template <class T>
    void PackInts(const T* values, std::size_t count);
    template <class T>
    void UnpackInts(T* out) const;

    // 32 bits per quaternion: the largest component's index and sign, the
    // others at 9 or 10 bits.
    void PackQuaternions(const Quaternionf* values, std::size_t count);
    void UnpackQuaternions(Quaternionf* out) const;

    // The bytes the stored item count and bit size need.
    std::uint64_t GetNeededByteCount() const { return (std::uint64_t(m_BitSize) * m_NumItems + 7) / 8; }
    bool IsEmpty() const { return m_NumItems == 0; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<std::uint8_t> m_Data;
    std::uint8_t m_BitSize = 0;
    Form m_Form;
};

// Bits per value of each compression level (the row of m_MeshCompression);
// -1 in row 0, which compresses nothing.
struct MeshCompressionLevel
{
    int positions;
    int normals;
    int texCoords;
    int colors;
};
const MeshCompressionLevel& GetMeshCompressionLevel(int level);

class CompressedMesh
{
public:
    CompressedMesh();

    // Fills this (new, empty) record from the mesh.
    void Compress(const Mesh& mesh, const MeshCompressionLevel& level);
    // Rebuilds the mesh's vertices, indices and influences; reports
    // "Corrupt compressed mesh" and changes nothing when the record is not
    // consistent.
    void Decompress(Mesh& mesh) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr bool kAllowTypeConversion = true;
    // The serialized order, which differs from the one here.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PackedBitVector m_Vertices;
    PackedBitVector m_UV;
    PackedBitVector m_Normals;
    PackedBitVector m_NormalSigns;
    PackedBitVector m_Tangents;
    PackedBitVector m_TangentSigns;
    PackedBitVector m_FloatColors;
    PackedBitVector m_Weights;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    std::uint32_t m_UVInfo = 0;
};

// A rotation curve of an animation clip in compressed form.
class CompressedAnimationCurve
{
public:
    CompressedAnimationCurve();

    // The path is the curve's place in the clip, carried beside the curve.
    void CompressQuaternionCurve(const QuaternionCurve& curve, const char* path);
    // A record whose counts do not describe a curve (values not one per
    // time or not all stored, fewer than 4 or more than 8 slopes per key, a
    // bit size above 32) gives an empty curve.
    void DecompressQuaternionCurve(QuaternionCurve& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    LabelledString m_Path{kMemString};
    PackedBitVector m_Times;
    PackedBitVector m_Values;
    PackedBitVector m_Slopes;
    std::int32_t m_PreInfinity = 0;
    std::int32_t m_PostInfinity = 0;
};
