/*
 * Describes each math value type once as a sequence of named fields, and every transfer visitor
 * runs that same description to build type trees, read, write or remap. The order of the calls is
 * the order of the bytes in a stream, while the names and type strings are what a type tree
 * records. Changing either therefore changes the stored format.
 */
#pragma once
// How the math library's value records transfer: their fields in order,
// versions and meta flags (a box's vectors and a colour are compact
// records; a colour's components are hidden).

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndian.h"

#include <type_traits>

// A declaration is enough: the type is only compared by name below, and its members are used only
// once the template is instantiated with it.
class TypeTreeReadTransfer;

// Shared by all records here. Not being basic makes a visitor enter the record's own Transfer; no
// conversion means the type-tree reader may not enter a stored field of another type name as this
// one.
template <class T>
struct SerializeRecordTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
};

template <>
struct SerializeTraits<Vector2f> : SerializeRecordTraits<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <>
struct SerializeTraits<Vector3f> : SerializeRecordTraits<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <>
struct SerializeTraits<Vector4f> : SerializeRecordTraits<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

// Streams the same four floats as Vector4f; only the type name tells them apart in a type tree.
template <>
struct SerializeTraits<Quaternionf> : SerializeRecordTraits<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
struct SerializeTraits<Rectf> : SerializeRecordTraits<Rectf>
{
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        // Set before the first field, so the version is known when the fields are transferred.
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template <>
struct SerializeTraits<AABB> : SerializeRecordTraits<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        // Here the flag is passed with each vector field, so it marks the two vectors and not the
        // box itself.
        transfer.Transfer(data.m_Center, "m_Center", kCompactRecordMetaFlag);
        transfer.Transfer(data.m_Extent, "m_Extent", kCompactRecordMetaFlag);
    }
};

template <>
struct SerializeTraits<ColorRGBAf> : SerializeRecordTraits<ColorRGBAf>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        // Marks the colour record itself from inside its own transfer, so whoever transfers a
        // colour need not pass the flag.
        transfer.AddMetaFlag(kCompactRecordMetaFlag);
        transfer.Transfer(data.r, "r", kHiddenMetaFlag);
        transfer.Transfer(data.g, "g", kHiddenMetaFlag);
        transfer.Transfer(data.b, "b", kHiddenMetaFlag);
        transfer.Transfer(data.a, "a", kHiddenMetaFlag);
    }
};

// One "rgba" unsigned int with r in the low byte. The type-tree reader of
// big-endian data reverses the value once more, so the four colour bytes
// keep their stored order.
template <>
struct SerializeTraits<ColorRGBA32> : SerializeRecordTraits<ColorRGBA32>
{
    // Same type name as the float colour; the version and the single "rgba" field set the two
    // stored forms apart.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // Works on a local copy, which visitors that do not read leave without effect on the
        // colour.
        unsigned int rgba = data.GetUInt32();
        transfer.Transfer(rgba, "rgba");
        // The compile-time test keeps IsSwapped from being required of the other visitors.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            // Stored bytes 11 22 33 44 (hex) from big-endian data arrive as 0x11223344; reversing
            // gives 0x44332211, whose low byte 0x11 is r again.
            if (transfer.IsSwapped())
                SwapEndianBytes(rgba);
        }
        // Only reading visitors assign the value back.
        if constexpr (TransferFunction::kIsReading)
            data = ColorRGBA32::FromUInt32(rgba);
    }
};
