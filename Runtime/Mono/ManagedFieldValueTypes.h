#pragma once
// The native records that hold the values of script fields of number and
// engine value types, as the type-tree families see them: which record a
// field's value is, under which stored type name, and the records the
// math library has no transfer for (Matrix4x4 by rows, LayerMask, Color32
// with its hidden word).
//
// Header of the field walk's families only.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedFieldCommands.h"
#include "Runtime/Serialization/SerializeMathTraits.h"

#include <cstdint>
#include <type_traits>

class TypeTreeReadTransfer;

// A managed Matrix4x4: held by columns, its children named "e" + row +
// column.
struct ManagedMatrixRecord
{
    float values[16];
};

// A managed LayerMask; version 1 data kept the mask in 16 bits with the
// sign at bit 5.
struct ManagedLayerMaskRecord
{
    std::uint32_t bits;
};

// A managed Color32: one hidden "rgba" word whose bytes keep their stored
// order in data of either byte order.
struct ManagedColor32Record
{
    ColorRGBA32 color;
};

static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 &&
                  sizeof(Quaternionf) == 16 && sizeof(Rectf) == 16 && sizeof(AABB) == 24 &&
                  sizeof(ColorRGBAf) == 16 && sizeof(ManagedColor32Record) == 4 &&
                  sizeof(ManagedMatrixRecord) == 64 && sizeof(ManagedLayerMaskRecord) == 4,
              "native records have the managed layouts");

template <>
struct SerializeTraits<ManagedMatrixRecord> : SerializeRecordTraits<ManagedMatrixRecord>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    static void Transfer(ManagedMatrixRecord& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.values[column * 4 + row], kNames[row * 4 + column]);
        }
    }
};

template <>
struct SerializeTraits<ManagedLayerMaskRecord> : SerializeRecordTraits<ManagedLayerMaskRecord>
{
    static constexpr std::uint32_t kOldSignBit = 0x20;
    static constexpr std::uint32_t kOldHighBits = 0xFFFF0000u;
    static constexpr TransferMetaFlags kBitsMetaFlags = 0x400001;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    static void Transfer(ManagedLayerMaskRecord& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        bool oldLayout = false;
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
            oldLayout = transfer.IsVersion(1);
        transfer.Transfer(data.bits, "m_Bits", kBitsMetaFlags);
        if (oldLayout && (data.bits & kOldSignBit) != 0)
            data.bits |= kOldHighBits;
    }
};

template <>
struct SerializeTraits<ManagedColor32Record> : SerializeRecordTraits<ManagedColor32Record>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ManagedColor32Record& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        unsigned int rgba = data.color.GetUInt32();
        transfer.Transfer(rgba, "rgba", kHiddenMetaFlag);
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        {
            if (transfer.IsSwapped())
                SwapEndianBytes(rgba);
        }
        if constexpr (TransferFunction::kIsReading)
            data.color = ColorRGBA32::FromUInt32(rgba);
    }
};

template <class T>
struct ManagedNativeType
{
    using Type = T;
};

// Calls visit(ManagedNativeType<T>, stored type name) with the native type that
// holds the field's value; false for strings and references.
template <class Visit>
bool VisitManagedNativeValue(const ManagedFieldInfo& info, Visit&& visit)
{
    std::int32_t kind = info.valueKind;
    const ScriptingClassPtr klass = info.valueClass;
    if (kind == kManagedKindValueType && klass != nullptr && ScriptingClassIsEnum(klass))
        kind = ScriptingTypeGetKind(ScriptingClassGetEnumBaseType(klass));
    switch (kind)
    {
    case 2:
    case 5:
        visit(ManagedNativeType<std::uint8_t>(), "UInt8");
        return true;
    case 4:
        visit(ManagedNativeType<std::int8_t>(), "SInt8");
        return true;
    case 6:
        visit(ManagedNativeType<std::int16_t>(), "SInt16");
        return true;
    case 3:
    case 7:
        visit(ManagedNativeType<std::uint16_t>(), "UInt16");
        return true;
    case 8:
        visit(ManagedNativeType<std::int32_t>(), "int");
        return true;
    case 9:
        visit(ManagedNativeType<std::uint32_t>(), "unsigned int");
        return true;
    case 10:
        visit(ManagedNativeType<std::int64_t>(), "SInt64");
        return true;
    case 11:
        visit(ManagedNativeType<std::uint64_t>(), "UInt64");
        return true;
    case 12:
        visit(ManagedNativeType<float>(), "float");
        return true;
    case 13:
        visit(ManagedNativeType<double>(), "double");
        return true;
    default:
        break;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (klass == nullptr)
        return false;
    if (klass == core.m_Vector3)
        visit(ManagedNativeType<Vector3f>(), "Vector3f");
    else if (klass == core.m_Vector2)
        visit(ManagedNativeType<Vector2f>(), "Vector2f");
    else if (klass == core.m_Vector4)
        visit(ManagedNativeType<Vector4f>(), "Vector4f");
    else if (klass == core.m_Quaternion)
        visit(ManagedNativeType<Quaternionf>(), "Quaternionf");
    else if (klass == core.m_Rect)
        visit(ManagedNativeType<Rectf>(), "Rectf");
    else if (klass == core.m_Bounds)
        visit(ManagedNativeType<AABB>(), "AABB");
    else if (klass == core.m_Color)
        visit(ManagedNativeType<ColorRGBAf>(), "ColorRGBA");
    else if (klass == core.m_Color32)
        visit(ManagedNativeType<ManagedColor32Record>(), "ColorRGBA");
    else if (klass == core.m_Matrix4x4)
        visit(ManagedNativeType<ManagedMatrixRecord>(), "Matrix4x4f");
    else if (klass == core.m_LayerMask)
        visit(ManagedNativeType<ManagedLayerMaskRecord>(), "BitField");
    else
        return false;
    return true;
}
