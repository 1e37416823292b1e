/*
 * Runs the fields of managed objects through the engine's transfers: native write and read,
 * byte-swapped read, type tree building, reading by a stored tree, and reference remapping. Small
 * helpers such as WriteFields, ReadFields and SafeReadFields set up one transfer over a memory
 * buffer and call TransferScriptingObject, so most tests fill an object, turn it into bytes and
 * compare the bytes or a second object. Static vectors record callbacks and style hooks and must
 * be cleared before the calls being checked. RegisterSerializationTestClasses gives the sample
 * classes their metadata and must run first.
 */
#include "Runtime/Mono/ManagedFieldCommandCache.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/TransferScriptingObject.h"

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingMethodCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using Scripting::ArrayRef;
    using Scripting::Bool;
    using Scripting::Ref;
    using Scripting::StringRef;
    using IntList = System::Collections::Generic::List<std::int32_t>;
    using Bytes = std::vector<std::uint8_t>;

    // Has no object header, as it lies inside its owner or in array slots; hence no System::Object
    // base, and a class slot declared by hand.
    struct Vector3Value
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        float x;
        float y;
        float z;
    };

    // Stored by columns, as the engine's matrices are.
    struct Matrix4x4Value
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        // In memory m01 is the fifth float, at byte 16. The stored form goes by rows, so there it
        // is the second, at byte 4.
        float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    };

    // 70000 does not fit in 16 bits, so a value cut short on the way would not compare equal.
    enum class Mood : std::int32_t
    {
        Calm = 1,
        Angry = 70000
    };
    // One byte wide, and 200 is above 127, so reading it as signed would change it.
    enum class Shade : std::uint8_t
    {
        Light = 3,
        Dark = 200
    };
    // The 64-bit width is what makes this enum unsupported: the field is skipped and a message is
    // logged.
    enum class Huge : std::int64_t
    {
        Big = 1
    };

    // A value type from the script image: unlike the engine's vector it is carried only because it
    // is registered as serializable.
    struct Pair
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        std::int32_t m_Left;
        float m_Right;
    };

    // The nested class for fields and array elements. Its string makes the size vary, so a wrong
    // length here would shift everything behind it.
    class Item : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Item)
    public:
        std::int32_t m_Value;
        StringRef m_Label;
    };

    // Not marked serializable: never walked.
    class Plain : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Plain)
    public:
        std::int32_t m_Value;
    };

    class EngineObjectLayout : public System::Object
    {
    public:
        // First field of an engine object: the pointer to the native side. The wrapper classes
        // below rely on it being here.
        void* m_CachedPtr;
    };

    class TargetStub : public EngineObjectLayout
    {
        ORVAN_SCRIPTING_CLASS(TargetStub)
    };

    class Flagged : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Flagged)
    public:
        // One byte followed by a four-byte number, so three bytes of padding must appear between
        // them.
        Bool m_Flag;
        std::int32_t m_Value;
    };

    class Arrays : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Arrays)
    public:
        // Three Booleans end off a four-byte boundary while two 16-bit numbers end on one, so
        // padding is tested both ways.
        ArrayRef<Bool> m_Flags;
        ArrayRef<std::int16_t> m_Shorts;
    };

    class Numbers : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Numbers)
    public:
        // The same items can be held as an array or as a list, which allows the two stored forms
        // to be compared byte for byte.
        ArrayRef<std::int32_t> m_Array;
        Ref<IntList> m_List;
    };

    class Texts : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Texts)
    public:
        StringRef m_Text;
    };

    class Matrixed : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Matrixed)
    public:
        Matrix4x4Value m_Matrix;
    };

    // Any engine object: its class is the engine's object class.
    class AnyEngineObject : public EngineObjectLayout
    {
    public:
        // Set by hand to the engine's object class during registration, since no class of its own
        // is registered for it.
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
    };

    class Referring : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Referring)
    public:
        // The typed field accepts only a TargetStub; m_Any behind it accepts every engine object.
        // The same stored reference therefore gives two different results.
        Ref<TargetStub> m_Target;
        Ref<AnyEngineObject> m_Any;
    };

    // The serialization callbacks' interface and a class that implements
    // them in its base.
    class CallbackReceiver : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CallbackReceiver)
    public:
        // Empty bodies, because the methods are registered as abstract interface members;
        // CallbackBase supplies the ones that do something.
        void OnBeforeSerialize() {}
        void OnAfterDeserialize() {}
    };

    // Shared by all callback classes and never cleared by them, so a test has to clear it just
    // before the calls it wants to see.
    std::vector<std::string> s_CallbackCalls;

    class CallbackBase : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(CallbackBase)
    public:
        // The value goes into the record, which shows when the call came: before a read m_Value
        // would still be 0, after it the stored number is there.
        void OnBeforeSerialize() { s_CallbackCalls.push_back("before " + std::to_string(m_Value)); }
        void OnAfterDeserialize() { s_CallbackCalls.push_back("after " + std::to_string(m_Value)); }
        std::int32_t m_Value;
    };

    class CallbackScript : public CallbackBase
    {
        ORVAN_SCRIPTING_CLASS(CallbackScript)
    public:
        // Lies in the derived class while the callbacks sit in the base, so inherited callbacks
        // must still be found.
        std::int32_t m_Extra;
    };

    class Base : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Base)
    public:
        std::int32_t m_BaseValue;
    };

    // Two serializable classes that hold each other by value.
    class RingB;
    class RingA : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RingA)
    public:
        // A number beside the nested object makes each nesting level visible in the bytes: one
        // Int32 per RingA reached.
        std::int32_t m_Value;
        Ref<RingB> m_B;
    };
    class RingB : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RingB)
    public:
        Ref<RingA> m_A;
    };

    // Every kind of field the stream families carry.
    class Everything : public Base
    {
        ORVAN_SCRIPTING_CLASS(Everything)
    public:
        // From here the fields mix widths on purpose, so that a missing or extra padding step
        // moves the fields after it and breaks the comparison.
        Bool m_Flag;
        std::int8_t m_SByte;
        std::uint8_t m_Byte;
        std::int16_t m_Short;
        std::uint16_t m_UShort;
        char16_t m_Char;
        std::int32_t m_Int;
        std::uint32_t m_UInt;
        std::int64_t m_Long;
        std::uint64_t m_ULong;
        float m_Float;
        double m_Double;
        StringRef m_Text;
        // FilledEverything leaves this one null, to show that a null string is stored as an empty
        // one.
        StringRef m_Empty;
        Vector3Value m_Position;
        Matrix4x4Value m_Matrix;
        Mood m_Mood;
        Shade m_Shade;
        // Left out of the stored data, so a copy keeps 0 here although the source holds Big.
        Huge m_Huge;
        Pair m_Pair;
        Ref<Item> m_Item;
        // Its class is not marked serializable, so the field is skipped however it is filled.
        Ref<Plain> m_Plain;
        ArrayRef<std::int32_t> m_Numbers;
        ArrayRef<Bool> m_Flags;
        ArrayRef<std::uint8_t> m_Bytes;
        Ref<IntList> m_List;
        ArrayRef<StringRef> m_Names;
        ArrayRef<Ref<Item>> m_Items;
        ArrayRef<Pair> m_Pairs;
        ArrayRef<Vector3Value> m_Points;
        ArrayRef<Matrix4x4Value> m_Matrices;
        Ref<TargetStub> m_Target;
        // Also left null; the copy receives an empty array in its place.
        ArrayRef<Ref<TargetStub>> m_Targets;
    };


    // Described in the tree as one 16-byte "Rectf" node of version 2.
    struct RectValue
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        float x, y, width, height;
    };
    struct ColorValue
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        float r, g, b, a;
    };
    // Four separate bytes in memory, but described as a single four-byte "rgba" value. That
    // difference is why the swapped reader needs care with it.
    struct Color32Value
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        std::uint8_t r, g, b, a;
    };
    // One 32-bit mask, stored as a "BitField" with its value under "m_Bits".
    struct LayerMaskValue
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;
        std::uint32_t m_Mask;
    };
    using FloatList = System::Collections::Generic::List<float>;

    // The field types whose type-tree nodes differ.
    class Described : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Described)
    public:
        // The two small scalars at the top are aligned one by one, so the tree must mark each of
        // them as such.
        Bool m_Flag;
        char16_t m_Char;
        StringRef m_Text;
        ArrayRef<std::uint8_t> m_Bytes;
        // Set beside m_Bytes because their nodes differ: the inner Array of the unsigned bytes is
        // marked aligned, that of the signed bytes is not.
        ArrayRef<std::int8_t> m_SBytes;
        ArrayRef<std::int32_t> m_Ints;
        Ref<FloatList> m_FloatList;
        ArrayRef<float> m_Floats;
        RectValue m_Rect;
        Color32Value m_Tint;
        ColorValue m_Color;
        LayerMaskValue m_Layers;
        ArrayRef<Ref<Item>> m_Items;
        Ref<TargetStub> m_Target;
    };

    class Swapped : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Swapped)
    public:
        // Eight bytes of double and four of colour, 12 in all, with no padding between them.
        double m_Double;
        Color32Value m_Tint;
    };

    class Remapped : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Remapped)
    public:
        // Not a reference, so the remap must pass over it without asking.
        std::int32_t m_Number;
        Ref<AnyEngineObject> m_One;
        ArrayRef<Ref<AnyEngineObject>> m_Many;
        // Filled with a wrapper that has no native object, which the remap has to report as id 0.
        Ref<TargetStub> m_Gone;
    };

    // Fields whose stored form differs from the class.
    class SafeForm : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SafeForm)
    public:
        // Stored as a float and converted; the next field is stored as a double and finds no
        // conversion.
        std::int32_t m_Converted;
        std::int32_t m_Kept;
        StringRef m_Text;
        ArrayRef<std::int32_t> m_Numbers;
        LayerMaskValue m_Layers;
        Matrix4x4Value m_Matrix;
        Ref<Item> m_Item;
        // Has no counterpart in StoredSafeForm, so it must come through the read unchanged.
        std::int32_t m_New;
    };

    class CallbackChild : public CallbackBase
    {
        // Adds no fields: it gives the nested object a type of its own that inherits the
        // callbacks.
        ORVAN_SCRIPTING_CLASS(CallbackChild)
    };

    class CallbackParent : public CallbackBase
    {
        ORVAN_SCRIPTING_CLASS(CallbackParent)
    public:
        Ref<CallbackChild> m_Child;
    };

    // Stand-ins of the engine's wrapper classes: the companion pointer
    // first, made by the constructor as the engine's script code does.
    class CurveWrapper : public EngineObjectLayout
    {
        ORVAN_SCRIPTING_CLASS(CurveWrapper)
    public:
        // Creates the native curve behind the wrapper. Until it has run, Native has nothing to
        // give.
        void Construct() { AnimationCurve_Init(this, nullptr); }
        // Frees what Construct made, so the pair keeps the native curve's life tied to the
        // wrapper.
        void Finalize() { AnimationCurve_Cleanup(this); }
        AnimationCurve* Native() { return static_cast<AnimationCurve*>(m_CachedPtr); }
    };
    class GradientWrapper : public EngineObjectLayout
    {
        ORVAN_SCRIPTING_CLASS(GradientWrapper)
    public:
        void Construct() { Gradient_Init(this); }
        void Finalize() { Gradient_Cleanup(this); }
    };
    class OffsetWrapper : public EngineObjectLayout
    {
        ORVAN_SCRIPTING_CLASS(OffsetWrapper)
    public:
        void Construct() { RectOffset_Init(this); }
        void Finalize() { RectOffset_Cleanup(this); }
        RectOffset* Native() { return static_cast<RectOffset*>(m_CachedPtr); }
    };

    class Wrapped : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Wrapped)
    public:
        Ref<CurveWrapper> m_Curve;
        Ref<OffsetWrapper> m_Offset;
        Ref<GradientWrapper> m_Gradient;
        // Wrappers as array elements take part too, including a slot that stays null.
        ArrayRef<Ref<OffsetWrapper>> m_Offsets;
    };

    // Names of styles in the order their hooks ran. Like s_CallbackCalls, it is cleared by the
    // test before the read it checks.
    std::vector<std::string> s_StyleHooks;

    class StyleWrapper : public EngineObjectLayout
    {
        ORVAN_SCRIPTING_CLASS(StyleWrapper)
    public:
        // Through the runtime's setter, as the engine's wrappers do: a style
        // still held when the process ends is the collector's, not lost.
        void Construct() { SetCachedPtrOnScriptingObject(this, new GUIStyle()); }
        void Finalize()
        {
            // Deletes first and then clears the pointer through the runtime, so the wrapper does
            // not keep the address of a freed style.
            delete Native();
            SetCachedPtrOnScriptingObject(this, nullptr);
        }
        GUIStyle* Native() { return static_cast<GUIStyle*>(m_CachedPtr); }
        // Records the style's name at the time of the hook. An unfinished read would leave a wrong
        // name here, so the list proves order and completeness together.
        void InternalOnAfterDeserialize() { s_StyleHooks.push_back(Native()->m_Name); }
    };

    class Styled : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(Styled)
    public:
        Ref<StyleWrapper> m_Style;
        ArrayRef<Ref<StyleWrapper>> m_Styles;
    };

    // The GUI module, as far as fields ask it: the style class.
    class StyleModule final : public IIMGUI
    {
    public:
        bool RunOnGUI(int, ControlIdList&, bool, int, ScriptingMethodPtr, int, int) override { return false; }
        void AddGUIBehaviour(ListElement<Behaviour>&) override {}
        // The one answer that matters here: it tells the field code which managed class is the
        // style class. The other overrides give fixed replies so that the interface can be
        // instantiated.
        ScriptingClassPtr GetGUIStyleClass() override { return StyleWrapper::s_ScriptingClass; }
        int GetOnGUITargetDisplayMask(ScriptingClassPtr) override { return 1; }
    };

    // Allocates the managed object and nothing more. Wrapper classes need their native half as
    // well and go through Constructed.
    template <class T>
    T* New()
    {
        return static_cast<T*>(NewScriptingObject(T::s_ScriptingClass));
    }

    // Writes in the native byte order without extra flags. Without a cache, the commands are built
    // for this call alone; a test that passes one uses the shared lists.
    Bytes WriteFields(ScriptingObjectPtr instance, ScriptingMethodCache* cache = nullptr)
    {
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        MemoryCacheWriter writer(buffer);
        StreamWriteTransfer transfer(kNoTransferInstructionFlags);
        transfer.GetCachedWriter().BeginWrite(&writer);
        TransferScriptingObject(transfer, instance, GetScriptingObjectClass(instance), cache);
        (void)transfer.GetCachedWriter().FinishWrite();
        // Copied only after FinishWrite, since the cached writer works in blocks and must finish
        // before the buffer is complete.
        return Bytes(buffer.begin(), buffer.end());
    }

    // The position after the read.
    std::uint64_t ReadFields(const Bytes& bytes, ScriptingObjectPtr instance, ScriptingMethodCache* cache = nullptr)
    {
        // The bytes are copied into the container type that the reader takes, so the caller's data
        // stays unchanged and can be read again.
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        buffer.assign(bytes.begin(), bytes.end());
        MemoryCacheReader reader(buffer);
        StreamReadTransfer transfer(kNoTransferInstructionFlags, kMemSerialization);
        transfer.GetCachedReader().BeginRead(&reader, 0, buffer.size());
        TransferScriptingObject(transfer, instance, GetScriptingObjectClass(instance), cache);
        // Returned so that a test can compare it with the data's size: a smaller number means that
        // fields were left unread.
        return transfer.GetCachedReader().EndRead();
    }

    // Uses the machine's own byte order, the same as the native writer.
    Bytes Int32Bytes(std::int32_t value)
    {
        Bytes bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    }

    // Joins the parts without any padding between them, so expected data has to spell its padding
    // out.
    Bytes Concat(std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // The string is made from raw units so that lone surrogates survive.
    Bytes WriteText(const std::u16string& units)
    {
        auto* texts = New<Texts>();
        // Allocates a string of the right length from placeholder characters, one UTF-16 unit
        // each, and then overwrites them in place. Going through a UTF-8 conversion could not
        // produce a lone surrogate.
        texts->m_Text = Scripting::NewString(std::string(units.size(), 'x'));
        for (std::size_t i = 0; i < units.size(); ++i)
            texts->m_Text.Get()->GetChars()[i] = units[i];
        return WriteFields(texts);
    }

    using ManagedFieldSerializationTest = MonoManagerTest;

    TEST_F(ManagedFieldSerializationTest, WriterLaysValuesOutWithTheirPadding)
    {
        auto* flagged = New<Flagged>();
        flagged->m_Flag = true;
        // Each byte differs, so on a little-endian machine the order 1, 2, 3, 4 is visible in the
        // output.
        flagged->m_Value = 0x04030201;
        auto* arrays = New<Arrays>();
        // Expected layout: count 3, bytes 1, 0, 1, one padding byte, count 2 and four bytes of
        // numbers, which makes 4 + 3 + 1 + 4 + 4 = 16.
        arrays->m_Flags = ArrayRef<Bool>::New(3);
        arrays->m_Flags[0] = true;
        arrays->m_Flags[2] = true;
        arrays->m_Shorts = ArrayRef<std::int16_t>::New(2);
        arrays->m_Shorts[0] = 0x0201;
        arrays->m_Shorts[1] = 0x0403;
        auto* matrixed = New<Matrixed>();
        matrixed->m_Matrix.m01 = 5.0f;
        auto* referring = New<Referring>();
        referring->m_Target = Ref<TargetStub>(New<TargetStub>()); // bound to nothing: a destroyed object

        float five = 5.0f;
        Bytes fiveBytes(4);
        std::memcpy(fiveBytes.data(), &five, 4);
        // The strings follow the same pattern: "abc" is a byte count of 3, three bytes and one of
        // padding, while U+1F600 takes four UTF-8 bytes and needs none. The lone surrogate 0xD800
        // becomes ED A0 80 instead of a replacement character. Two references of 12 bytes each
        // make the 24 zeros.
        const struct
        {
            const char* name;
            Bytes written;
            Bytes expected;
        } cases[] = {
            {"Boolean then Int32", WriteFields(flagged), {1, 0, 0, 0, 1, 2, 3, 4}},
            {"three Booleans, two Int16",
             WriteFields(arrays),
             {3, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 1, 2, 3, 4}},
            {"abc", WriteText(u"abc"), {3, 0, 0, 0, 'a', 'b', 'c', 0}},
            {"U+1F600", WriteText(u"\U0001F600"), {4, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80}},
            {"lone high surrogate", WriteText(std::u16string(1, char16_t(0xD800))), {3, 0, 0, 0, 0xED, 0xA0, 0x80, 0}},
            {"destroyed reference", WriteFields(referring), Bytes(24, 0)},
        };
        for (const auto& test : cases)
            EXPECT_EQ(test.written, test.expected) << test.name;

        const Bytes matrix = WriteFields(matrixed);
        // 16 floats of 4 bytes. Only m01 was set, so finding 5.0 at byte 4 shows that the rows
        // come first in the data.
        ASSERT_EQ(matrix.size(), 64u);
        EXPECT_EQ(Bytes(matrix.begin() + 4, matrix.begin() + 8), fiveBytes);
    }

    TEST_F(ManagedFieldSerializationTest, ListAndArrayOfTheSameItemsWriteTheSameBytes)
    {
        auto* fromArray = New<Numbers>();
        fromArray->m_Array = ArrayRef<std::int32_t>::New(3);
        auto* fromList = New<Numbers>();
        fromList->m_List = Scripting::NewList<std::int32_t>();
        for (std::int32_t i = 0; i < 3; ++i)
        {
            fromArray->m_Array[i] = 7 * (i + 1);
            fromList->m_List->Add(7 * (i + 1));
        }
        // Three items in four slots, so writing the whole backing array would add a fourth number
        // and change the count.
        ASSERT_EQ(fromList->m_List->m_Items.Length(), 4);
        const Bytes items = Concat({Int32Bytes(3), Int32Bytes(7), Int32Bytes(14), Int32Bytes(21)});
        // The null list behind the array takes a bare count of 0.
        EXPECT_EQ(WriteFields(fromArray), Concat({items, Int32Bytes(0)}));
        // The null array writes as empty; the list only its count of items.
        EXPECT_EQ(WriteFields(fromList), Concat({Int32Bytes(0), items}));
        // Writing null as empty must not change the object that is being written.
        EXPECT_EQ(fromList->m_Array, nullptr);
    }

    // Fills each field with a value that a wrong width, sign or offset would spoil, and leaves a
    // few null on purpose. Several tests share it, so a changed value here must also be changed in
    // EveryFieldKindRoundTrips.
    Everything* FilledEverything()
    {
        auto* source = New<Everything>();
        source->m_BaseValue = -9;
        source->m_Flag = true;
        source->m_SByte = -3;
        source->m_Byte = 250;
        source->m_Short = -1234;
        source->m_UShort = 60000;
        source->m_Char = u'\u00E9';
        source->m_Int = -123456;
        // Above 2147483647, so it would turn negative if carried as a signed number.
        source->m_UInt = 4000000000u;
        // Needs more than 32 bits, which shows that both halves are stored.
        source->m_Long = -5000000000LL;
        // Above the largest signed 64-bit value, about 9.22e18.
        source->m_ULong = 18000000000000000000ULL;
        source->m_Float = 1.5f;
        source->m_Double = -2.25;
        // The accented letter is one UTF-16 unit but two UTF-8 bytes, so the stored length is 6
        // and not 5.
        source->m_Text = Scripting::NewString("h\xC3\xA9llo");
        source->m_Position = {1.0f, 2.0f, 3.0f};
        // Walks the 16 floats in memory order and gives each its own index, so that any mix-up of
        // rows and columns shows.
        float* matrix = &source->m_Matrix.m00;
        for (int i = 0; i < 16; ++i)
            matrix[i] = float(i);
        source->m_Mood = Mood::Angry;
        source->m_Shade = Shade::Dark;
        source->m_Huge = Huge::Big;
        source->m_Pair = {11, 0.5f};
        source->m_Item = Ref<Item>(New<Item>());
        source->m_Item->m_Value = 42;
        source->m_Item->m_Label = Scripting::NewString("nested");
        // Filled although it is not serializable: the copy's null then proves that the field was
        // skipped, not that it was empty.
        source->m_Plain = Ref<Plain>(New<Plain>());
        source->m_Plain->m_Value = 77;
        source->m_Numbers = ArrayRef<std::int32_t>::New(2);
        source->m_Numbers[0] = 10;
        source->m_Numbers[1] = 20;
        source->m_Flags = ArrayRef<Bool>::New(1);
        source->m_Flags[0] = true;
        source->m_Bytes = ArrayRef<std::uint8_t>::New(3);
        source->m_Bytes[2] = 9;
        source->m_List = Scripting::NewList<std::int32_t>();
        source->m_List->Add(5);
        // Two slots with only the first one filled; the null name must come back as an empty
        // string.
        source->m_Names = ArrayRef<StringRef>::New(2);
        source->m_Names[0] = Scripting::NewString("one");
        source->m_Items = ArrayRef<Ref<Item>>::New(2);
        // Slot 1 stays null. Writing class elements by value needs an object there, so the writer
        // creates one in the source itself.
        source->m_Items[0] = Ref<Item>(New<Item>());
        source->m_Items[0]->m_Value = 1;
        source->m_Pairs = ArrayRef<Pair>::New(2);
        source->m_Pairs[1] = {3, 4.0f};
        source->m_Points = ArrayRef<Vector3Value>::New(1);
        source->m_Points[0] = {7.0f, 8.0f, 9.0f};
        source->m_Matrices = ArrayRef<Matrix4x4Value>::New(1);
        // One element off the diagonal in an array element, to check that matrices in arrays are
        // reordered like single ones.
        source->m_Matrices[0].m10 = 6.0f;
        return source;
    }

    TEST_F(ManagedFieldSerializationTest, EveryFieldKindRoundTrips)
    {
        // Installed before the first write, because the message about the enum comes while the
        // commands are built.
        ScopedLogCapture capture;
        Everything* source = FilledEverything();
        const Bytes bytes = WriteFields(source);
        // Writing gives the null element of a class array an object.
        EXPECT_NE(source->m_Items[1], nullptr);

        auto* copy = New<Everything>();
        // Reading must end exactly where writing ended, or the two would disagree about some
        // field's size or padding.
        EXPECT_EQ(ReadFields(bytes, copy), bytes.size());
        EXPECT_EQ(copy->m_BaseValue, -9);
        EXPECT_TRUE(copy->m_Flag);
        EXPECT_EQ(copy->m_SByte, -3);
        EXPECT_EQ(copy->m_Byte, 250);
        EXPECT_EQ(copy->m_Short, -1234);
        EXPECT_EQ(copy->m_UShort, 60000);
        EXPECT_EQ(copy->m_Char, u'\u00E9');
        EXPECT_EQ(copy->m_Int, -123456);
        EXPECT_EQ(copy->m_UInt, 4000000000u);
        EXPECT_EQ(copy->m_Long, -5000000000LL);
        EXPECT_EQ(copy->m_ULong, 18000000000000000000ULL);
        EXPECT_EQ(copy->m_Float, 1.5f);
        EXPECT_EQ(copy->m_Double, -2.25);
        EXPECT_EQ(Scripting::ToUTF8(copy->m_Text), "h\xC3\xA9llo");
        // An empty string reads as a string, never as null.
        ASSERT_NE(copy->m_Empty, nullptr);
        EXPECT_EQ(Scripting::ToUTF8(copy->m_Empty), "");
        EXPECT_EQ(copy->m_Position.y, 2.0f);
        // Compares the memory form, so the reordering done by the writer has to be undone exactly
        // by the reader.
        EXPECT_EQ(std::memcmp(&copy->m_Matrix, &source->m_Matrix, sizeof(Matrix4x4Value)), 0);
        EXPECT_EQ(copy->m_Mood, Mood::Angry);
        EXPECT_EQ(copy->m_Shade, Shade::Dark);
        // A 64-bit enum is not serialized.
        EXPECT_EQ(std::int64_t(copy->m_Huge), 0);
        EXPECT_EQ(copy->m_Pair.m_Left, 11);
        EXPECT_EQ(copy->m_Pair.m_Right, 0.5f);
        ASSERT_NE(copy->m_Item, nullptr);
        EXPECT_EQ(copy->m_Item->m_Value, 42);
        EXPECT_EQ(Scripting::ToUTF8(copy->m_Item->m_Label), "nested");
        // The source had an object with 77 here.
        EXPECT_EQ(copy->m_Plain, nullptr);
        ASSERT_EQ(copy->m_Numbers.Length(), 2);
        EXPECT_EQ(copy->m_Numbers[1], 20);
        ASSERT_EQ(copy->m_Flags.Length(), 1);
        EXPECT_TRUE(copy->m_Flags[0]);
        ASSERT_EQ(copy->m_Bytes.Length(), 3);
        EXPECT_EQ(copy->m_Bytes[2], 9);
        ASSERT_NE(copy->m_List, nullptr);
        ASSERT_EQ(copy->m_List->Count(), 1);
        EXPECT_EQ((*copy->m_List)[0], 5);
        ASSERT_EQ(copy->m_Names.Length(), 2);
        EXPECT_EQ(Scripting::ToUTF8(copy->m_Names[0]), "one");
        EXPECT_EQ(Scripting::ToUTF8(copy->m_Names[1]), "");
        ASSERT_EQ(copy->m_Items.Length(), 2);
        EXPECT_EQ(copy->m_Items[0]->m_Value, 1);
        EXPECT_NE(copy->m_Items[1], nullptr);
        ASSERT_EQ(copy->m_Pairs.Length(), 2);
        EXPECT_EQ(copy->m_Pairs[1].m_Left, 3);
        EXPECT_EQ(copy->m_Pairs[1].m_Right, 4.0f);
        ASSERT_EQ(copy->m_Points.Length(), 1);
        EXPECT_EQ(copy->m_Points[0].z, 9.0f);
        ASSERT_EQ(copy->m_Matrices.Length(), 1);
        EXPECT_EQ(copy->m_Matrices[0].m10, 6.0f);
        EXPECT_EQ(copy->m_Target, nullptr);
        ASSERT_NE(copy->m_Targets.Get(), nullptr);
        // The null array of references was stored as count 0 and is read as an empty array, while
        // the single null reference stays null.
        EXPECT_EQ(copy->m_Targets.Length(), 0);

        // The unsupported enum is reported while the list is built.
        const std::vector<std::string> messages = capture.GetMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].find("Unsupported enum type"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("m_Huge"), std::string::npos) << messages[0];

        // Reading the same data again keeps arrays whose length matches.
        System::Array* numbers = copy->m_Numbers.Get();
        // Keeps the backing array of the list and not the list itself, since it is the storage
        // that must be reused.
        System::Array* items = copy->m_List->m_Items.Get();
        ReadFields(bytes, copy);
        // Same object after the second read: script code that holds on to the array keeps seeing
        // the field's current data.
        EXPECT_EQ(copy->m_Numbers.Get(), numbers);
        EXPECT_EQ(copy->m_List->m_Items.Get(), items);
    }

    TEST_F(ManagedFieldSerializationTest, ReaderKeepsStoredBytesAndBoundsCounts)
    {
        // A Boolean stored as 2 reads as 2.
        auto* flagged = New<Flagged>();
        // The first byte is the Boolean and the next three are padding, so the number starts at
        // byte 4.
        ReadFields({2, 0, 0, 0, 5, 0, 0, 0}, flagged);
        EXPECT_EQ(flagged->m_Flag.m_Value, 2);
        EXPECT_EQ(flagged->m_Value, 5);

        // A null list read with 3 elements gets exactly 3.
        auto* numbers = New<Numbers>();
        // The first count, 0, belongs to the array field; the 3 after it belongs to the list.
        ReadFields(Concat({Int32Bytes(0), Int32Bytes(3), Int32Bytes(1), Int32Bytes(2), Int32Bytes(3)}), numbers);
        ASSERT_NE(numbers->m_List, nullptr);
        EXPECT_EQ(numbers->m_List->Count(), 3);
        // The capacity equals the count. A list filled by adding would have room for 4.
        EXPECT_EQ(numbers->m_List->m_Items.Length(), 3);
        EXPECT_EQ((*numbers->m_List)[2], 3);
        ASSERT_NE(numbers->m_Array, nullptr);
        EXPECT_EQ(numbers->m_Array.Length(), 0);

        // A count whose elements cannot fit the bytes left is damaged data.
        ScopedLogCapture capture;
        auto* damaged = New<Numbers>();
        // 0x40000000 elements of 4 bytes would be 4294967296 bytes, with 4 left in the data. The
        // product is exactly 2 to the 32nd, which a 32-bit calculation would take for 0, so the
        // bound has to hold for wide sizes as well.
        ReadFields(Concat({Int32Bytes(0x40000000), Int32Bytes(1)}), damaged);
        ASSERT_NE(damaged->m_Array, nullptr);
        // Damaged data gives an empty array and a message; no allocation of the claimed size is
        // attempted.
        EXPECT_EQ(damaged->m_Array.Length(), 0);
        EXPECT_FALSE(capture.GetMessages().empty());
    }

    TEST_F(ManagedFieldSerializationTest, ReferencesResolveOnlyToObjectsOfTheFieldsClass)
    {
        GameObject* gameObject = ProduceObject<GameObject>();
        // A stored reference takes 12 bytes: the instance id in the first four and zeros in the
        // other eight.
        const Bytes reference = Concat({Int32Bytes(gameObject->GetInstanceID()), Bytes(8, 0)});
        auto* referring = New<Referring>();
        ScopedLogCapture capture;
        // Both fields get the same reference, so the different results can only come from the
        // class of each field.
        ReadFields(Concat({reference, reference}), referring);
        // A game object is no TargetStub: a typed reference must not hold it.
        EXPECT_EQ(referring->m_Target, nullptr);
        ASSERT_NE(referring->m_Any, nullptr);
        EXPECT_EQ(GetCachedPtrFromScriptingObject(referring->m_Any.Get()), gameObject);
        const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
        // One warning, and it names m_Target: the accepted reference is silent.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, std::uint32_t(kLogModeWarning));
        EXPECT_NE(entries[0].message.find("m_Target"), std::string::npos);

        // Written back, the bound wrapper gives its instance id.
        EXPECT_EQ(WriteFields(referring), Concat({Bytes(12, 0), reference}));
    }

    TEST_F(ManagedFieldSerializationTest, CallbacksFrameTheFieldsOfWritesAndReads)
    {
        // Other tests write callback classes too and leave their entries behind.
        s_CallbackCalls.clear();
        auto* script = New<CallbackScript>();
        script->m_Value = 4;
        script->m_Extra = 5;
        const Bytes bytes = WriteFields(script);
        // The base class's number comes first, then the derived one.
        EXPECT_EQ(bytes, Concat({Int32Bytes(4), Int32Bytes(5)}));
        auto* copy = New<CallbackScript>();
        ReadFields(bytes, copy);
        // One call per direction. "after 4" comes from the copy, whose m_Value was 0 until its
        // fields had been read.
        EXPECT_EQ(s_CallbackCalls, (std::vector<std::string>{"before 4", "after 4"}));
    }

    TEST_F(ManagedFieldSerializationTest, ClassesHoldingEachOtherNestUntilTheLimitWithOneWarning)
    {
        ScopedLogCapture capture;
        auto* ring = New<RingA>();
        // m_B stays null, yet the nested levels are still written: a null nested object is stored
        // as one with default values.
        ring->m_Value = 6;
        const Bytes bytes = WriteFields(ring);
        // A's number at depths 0, 2, 4, 6 and 8 (numbers are never stopped);
        // A's B at depth 8 is dropped.
        EXPECT_EQ(bytes, Concat({Int32Bytes(6), Int32Bytes(0), Int32Bytes(0), Int32Bytes(0), Int32Bytes(0)}));
        const std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
        // The limit is reported once for the whole build.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, 512u);
        const std::string& message = entries[0].message;
        EXPECT_NE(message.find("exceeded at 'Serialized::RingA.m_B'"), std::string::npos) << message;
        // Depth 8 is the refused field and depth 7 its parent; the lines run from the deepest
        // field back to the root.
        EXPECT_NE(message.find("8: Serialized::RingA.m_B\n7: Serialized::RingB.m_A\n"), std::string::npos) << message;
        EXPECT_NE(message.find("\n0: Serialized::RingA.m_B\n"), std::string::npos) << message;
    }

    TEST_F(ManagedFieldSerializationTest, CacheBuildsOnceAndRacingBuildersPublishOne)
    {
        // Acquired once here and released at the end of the test, so both threads share one method
        // cache.
        ScriptingMethodCache* cache = AcquireScriptingMethodCache(Everything::s_ScriptingClass, nullptr);
        ASSERT_NE(cache, nullptr);
        std::uint8_t warned = 0;
        // Without a method cache there is nowhere to keep lists, and the answer is null.
        EXPECT_EQ(GetManagedFieldCommands(nullptr, kManagedTransferStreamRead, warned), nullptr);
        const ManagedFieldCommandList* read = nullptr;
        const ManagedFieldCommandList* write = nullptr;
        // The two threads ask for different lists at about the same time, so whichever is first,
        // both answers must come from the one cache that was published.
        std::thread other([&] {
            // A thread has to be attached to the scripting domain before it touches managed
            // metadata, and is detached again before it ends.
            AttachScriptingThread(GetScriptingDomain());
            // A warning flag of its own: the main thread writes to the other one at the same time.
            std::uint8_t flag = 0;
            read = GetManagedFieldCommands(cache, kManagedTransferStreamRead, flag);
            DetachScriptingThread(GetCurrentScriptingThread());
        });
        write = GetManagedFieldCommands(cache, kManagedTransferStreamWrite, warned);
        // The result in "read" may be used only after the join.
        other.join();
        ManagedFieldCommandCache* published = cache->GetFieldCommandCache();
        ASSERT_NE(published, nullptr);
        EXPECT_EQ(published->GetEntryCount(), 5);
        // A pointer comparison: a list that belonged to a losing builder's cache would not be the
        // published one.
        EXPECT_EQ(read, FindManagedFieldCommands(published, kManagedTransferStreamRead));
        EXPECT_EQ(write, FindManagedFieldCommands(published, kManagedTransferStreamWrite));
        EXPECT_NE(read, nullptr);
        // The swapped reader's commands are not among the cached entries, so asking for them gives
        // null.
        EXPECT_EQ(GetManagedFieldCommands(cache, kManagedTransferStreamReadSwap, warned), nullptr);
        // Reader and writer select the same fields, so their lists must be equally long; otherwise
        // data and reading would drift apart.
        EXPECT_EQ(read->commands.size(), write->commands.size());

        // The cached lists give the same bytes as a temporary one.
        Everything* source = FilledEverything();
        // The same source is written through the cached lists and through temporary ones.
        EXPECT_EQ(WriteFields(source, cache), WriteFields(source));
        cache->Release();
    }

    // Describes the instance's class under a root called "Base", the name SafeReadFields opens
    // again when it reads by this tree.
    void BuildScriptTree(TypeTree& tree, ScriptingObjectPtr instance)
    {
        const ScriptingClassPtr klass = GetScriptingObjectClass(instance);
        TypeTreeBuildTransfer transfer(tree, kNoTransferInstructionFlags);
        transfer.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, kNoTransferMetaFlags);
        TransferScriptingObject(transfer, instance, klass, nullptr);
        transfer.EndTransfer();
    }

    // Follows one child name per step and gives a null iterator as soon as a name is missing, so
    // callers test IsNull before using the node. An empty path gives the root.
    TypeTreeIterator FindNode(const TypeTree& tree, std::initializer_list<const char*> path)
    {
        TypeTreeIterator node = tree.Root();
        for (const char* name : path)
        {
            TypeTreeIterator child = node.Children();
            while (!child.IsNull() && std::strcmp(child.Name(), name) != 0)
                child = child.Next();
            if (child.IsNull())
                return child;
            node = child;
        }
        return node;
    }

    // Type, size, flags and version of a node and its children, depth first.
    std::string DescribeSubtree(const TypeTreeIterator& node)
    {
        // Turns a whole subtree into one string, so two subtrees can be compared at once. Each
        // node reads as type, name, size, version and flags.
        const TypeTreeNode& fields = node.GetNode();
        std::string text = std::string(node.Type()) + " " + node.Name() + " " + std::to_string(fields.m_ByteSize) +
                           " " + std::to_string(fields.m_Version) + " " + std::to_string(fields.m_MetaFlag) + ";";
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            text += DescribeSubtree(child);
        return text;
    }

    TEST_F(ManagedFieldSerializationTest, TypeTreeDescribesEachFieldAsTheWriterStoresIt)
    {
        constexpr std::uint32_t kAligned = kAlignBytesFlag;
        // Both alignment marks are removed before the flags are compared. The aligned mark then
        // has its own column, and the mark for aligned children is not checked here.
        constexpr std::uint32_t kAlignMarks = kAlignBytesFlag | kAnyChildUsesAlignBytesFlag;
        TypeTree tree;
        BuildScriptTree(tree, New<Described>());
        // A size of -1 marks a node whose length depends on the data. A row is needed only where a
        // node differs from the usual pattern, such as "vector" for number arrays but the
        // element's class name, "Item", for arrays of classes.
        const struct
        {
            std::initializer_list<const char*> path;
            const char* type;
            std::int32_t size;
            std::uint32_t flags;
            bool aligned;
            int version;
        } cases[] = {
            {{"m_Flag"}, "UInt8", 1, 0x900, true, 1},
            {{"m_Char"}, "UInt16", 2, 0x2000800, true, 1},
            {{"m_Text"}, "string", -1, 0x800, false, 1},
            {{"m_Text", "Array"}, "Array", -1, 0x801, true, 1},
            {{"m_Text", "Array", "data"}, "char", 1, 0x801, false, 1},
            {{"m_Bytes"}, "vector", -1, 0x800, true, 1},
            {{"m_Bytes", "Array"}, "Array", -1, 0x800, true, 1},
            {{"m_Bytes", "Array", "data"}, "UInt8", 1, 0x800, false, 1},
            {{"m_SBytes"}, "vector", -1, 0x800, true, 1},
            {{"m_SBytes", "Array"}, "Array", -1, 0x800, false, 1},
            {{"m_Ints"}, "vector", -1, 0x800, false, 1},
            {{"m_Ints", "Array"}, "Array", -1, 0x800, false, 1},
            {{"m_Ints", "Array", "data"}, "int", 4, 0x800, false, 1},
            {{"m_Rect"}, "Rectf", 16, 0x800, false, 2},
            {{"m_Tint"}, "ColorRGBA", 4, 0x800, false, 2},
            {{"m_Tint", "rgba"}, "unsigned int", 4, 0x801, false, 1},
            {{"m_Color"}, "ColorRGBA", 16, 0x200800, false, 1},
            {{"m_Layers"}, "BitField", 4, 0x800, false, 2},
            {{"m_Layers", "m_Bits"}, "unsigned int", 4, 0x400801, false, 1},
            {{"m_Items"}, "Item", -1, 0x800, false, 1},
            {{"m_Items", "Array", "data"}, "Generic Mono", -1, 0x800, false, 1},
            {{"m_Items", "Array", "data", "m_Label"}, "string", -1, 0x800, false, 1},
            {{"m_Target"}, "PPtr<$TargetStub>", 12, 0x800, false, 1},
        };
        for (const auto& test : cases)
        {
            // Labels a failure with the first path step and the path's length: "m_Text 3" is the
            // data node of the string's array.
            const std::string where = *test.path.begin() + std::string(" ") + std::to_string(test.path.size());
            const TypeTreeIterator node = FindNode(tree, test.path);
            // Stops at a missing node, since the checks below read through the iterator.
            ASSERT_FALSE(node.IsNull()) << where;
            EXPECT_STREQ(node.Type(), test.type) << where;
            EXPECT_EQ(node.GetNode().m_ByteSize, test.size) << where;
            EXPECT_EQ(node.GetNode().m_MetaFlag & ~kAlignMarks, test.flags) << where;
            EXPECT_EQ((node.GetNode().m_MetaFlag & kAligned) != 0, test.aligned) << where;
            EXPECT_EQ(node.GetNode().m_Version, test.version) << where;
        }
        int colorChildren = 0;
        for (TypeTreeIterator child = FindNode(tree, {"m_Color"}).Children(); !child.IsNull(); child = child.Next())
            ++colorChildren;
        // The float colour has a child for each of its four components, whereas the byte colour
        // has the one "rgba" value.
        EXPECT_EQ(colorChildren, 4);
        // A list is described as the array of its items, whatever it holds.
        const std::string list = DescribeSubtree(FindNode(tree, {"m_FloatList"}));
        const std::string array = DescribeSubtree(FindNode(tree, {"m_Floats"}));
        // Cuts the type and the name off both descriptions: "vector " takes 7 characters, so the
        // search from position 7 finds the space after the field name. What remains must be equal
        // for list and array.
        EXPECT_EQ(list.substr(list.find(' ', 7)), array.substr(array.find(' ', 7)));
        EXPECT_NE(list.find("float data 4"), std::string::npos) << list;
    }

    // The same steps as ReadFields with the swapping reader, which takes its data in the opposite
    // byte order.
    std::uint64_t ReadSwappedFields(const Bytes& bytes, ScriptingObjectPtr instance)
    {
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        buffer.assign(bytes.begin(), bytes.end());
        MemoryCacheReader reader(buffer);
        StreamReadSwapTransfer transfer(kNoTransferInstructionFlags, kMemSerialization);
        transfer.GetCachedReader().BeginRead(&reader, 0, buffer.size());
        TransferScriptingObject(transfer, instance, GetScriptingObjectClass(instance), nullptr);
        return transfer.GetCachedReader().EndRead();
    }

    TEST_F(ManagedFieldSerializationTest, SwappedReaderReversesValuesAndKeepsColourBytes)
    {
        auto* swapped = New<Swapped>();
        // 3F F0 followed by six zeros is 1.0 with the high byte first. The double takes 8 bytes
        // and the colour 4, so reading ends at 12.
        EXPECT_EQ(ReadSwappedFields({0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, swapped), 12u);
        EXPECT_EQ(swapped->m_Double, 1.0);
        // The colour is described as one 32-bit value, yet its bytes arrive as 1, 2, 3, 4.
        // Reversing it like a number would swap red with alpha.
        EXPECT_EQ(swapped->m_Tint.r, 1);
        EXPECT_EQ(swapped->m_Tint.g, 2);
        EXPECT_EQ(swapped->m_Tint.b, 3);
        EXPECT_EQ(swapped->m_Tint.a, 4);

        // Every kind of field, turned big-endian by the type tree the walk
        // describes, reads back the values of the native read.
        Everything* source = FilledEverything();
        const Bytes native = WriteFields(source);
        TypeTree tree;
        BuildScriptTree(tree, source);
        std::vector<std::uint8_t> bigEndian(native.begin(), native.end());
        // Uses the built tree to find where each value begins and how wide it is, so this also
        // checks that the tree fits the written bytes.
        ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, bigEndian, true, true));
        // Guards against a conversion that did nothing, which would make the comparison below
        // meaningless.
        ASSERT_NE(Bytes(bigEndian.begin(), bigEndian.end()), native);
        auto* copy = New<Everything>();
        EXPECT_EQ(ReadSwappedFields(Bytes(bigEndian.begin(), bigEndian.end()), copy), native.size());
        // Writing the copy natively again compares all stored fields at once, without listing
        // them.
        EXPECT_EQ(WriteFields(copy), native);
    }

    // Reads one instance from position start of the bytes; false when the
    // reader went out of bounds.
    template <class Transfer>
    bool ReadFieldsFrom(const Bytes& bytes, std::uint64_t start, ScriptingObjectPtr instance)
    {
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        buffer.assign(bytes.begin(), bytes.end());
        MemoryCacheReader reader(buffer);
        Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
        // The length is counted from the start position, so the reader's range ends exactly with
        // the data.
        transfer.GetCachedReader().BeginRead(&reader, start, buffer.size() - start);
        TransferScriptingObject(transfer, instance, GetScriptingObjectClass(instance), nullptr);
        (void)transfer.GetCachedReader().EndRead();
        // Asked after EndRead, so it covers the whole read.
        return !transfer.GetCachedReader().IsOutOfBounds();
    }

    TEST_F(ManagedFieldSerializationTest, ValuesAcrossABlockEdgeOrPastTheEndReadWholeOrAsZero)
    {
        // The double starts 4 bytes before the reader's block edge, so it
        // is read from two blocks; the colour after it from the second.
        const std::uint64_t start = MemoryCacheReader::kBlockSize - 4;
        // The filler differs from zero and from the real values, so a read from a wrong position
        // would show.
        Bytes native(start, 0xEE);
        const double value = -6.5;
        native.resize(start + 8);
        std::memcpy(native.data() + start, &value, 8);
        native.insert(native.end(), {1, 2, 3, 4});
        Bytes bigEndian = native;
        // Reverses the eight bytes of the double alone; the colour after it is the same in both
        // byte orders.
        std::reverse(bigEndian.begin() + std::ptrdiff_t(start), bigEndian.begin() + std::ptrdiff_t(start + 8));

        auto* read = New<Swapped>();
        // Four bytes of the double lie before the block edge and four behind it, so the reader has
        // to put it together.
        EXPECT_TRUE(ReadFieldsFrom<StreamReadTransfer>(native, start, read));
        EXPECT_EQ(read->m_Double, value);
        EXPECT_EQ(read->m_Tint.r, 1);
        EXPECT_EQ(read->m_Tint.a, 4);
        auto* swapped = New<Swapped>();
        EXPECT_TRUE(ReadFieldsFrom<StreamReadSwapTransfer>(bigEndian, start, swapped));
        EXPECT_EQ(swapped->m_Double, value);
        EXPECT_EQ(swapped->m_Tint.b, 3);

        // Data that ends inside the double is damaged: it and every later
        // value read as zero, with the reader's corruption message.
        ScopedLogCapture capture;
        // Keeps 6 of the double's 8 bytes. The start of the value is there, but a part of it must
        // not be used.
        Bytes cut(native.begin(), native.begin() + std::ptrdiff_t(start + 6));
        auto* damaged = New<Swapped>();
        // Both fields start non-zero, so the zeros below are written by the read and are not left
        // over.
        damaged->m_Double = 1.0;
        damaged->m_Tint.g = 9;
        EXPECT_FALSE(ReadFieldsFrom<StreamReadTransfer>(cut, start, damaged));
        EXPECT_EQ(damaged->m_Double, 0.0);
        EXPECT_EQ(damaged->m_Tint.g, 0);
        ASSERT_FALSE(capture.GetMessages().empty());
        EXPECT_NE(capture.GetMessages()[0].find("corrupted"), std::string::npos) << capture.GetMessages()[0];
    }

    // Records what the remap asks and answers from a table.
    class RecordingFunctor final : public GenerateIDFunctor
    {
    public:
        // Keeps each question in order, along with the flags of the field it came from.
        int MapInstanceID(int instanceID, std::uint32_t metaFlags) override
        {
            seen.emplace_back(instanceID, metaFlags);
            const auto found = answers.find(instanceID);
            // An id without an entry answers itself, so a test lists only the ids it wants
            // changed.
            return found != answers.end() ? found->second : instanceID;
        }
        std::vector<std::pair<int, std::uint32_t>> seen;
        std::map<int, int> answers;
    };

    void RemapFields(ScriptingObjectPtr instance, RecordingFunctor& functor, bool writeBack)
    {
        // Without write back the pass only reports the references it meets; with it, the answers
        // are stored in the fields.
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags,
                                        writeBack ? ReferenceRemapTransfer::WriteBack::On
                                                  : ReferenceRemapTransfer::WriteBack::Off,
                                        &functor);
        TransferScriptingObject(transfer, instance, GetScriptingObjectClass(instance), nullptr);
    }

    TEST_F(ManagedFieldSerializationTest, RemapVisitsEveryReferenceUnderItsFieldsFlags)
    {
        // Numbers alone leave nothing to visit.
        ManagedFieldCommandList numbersOnly;
        // Builds the command list directly, because an empty list is a statement about the build
        // and would not be visible from a finished transfer.
        ManagedFieldBuildArguments arguments;
        arguments.klass = Numbers::s_ScriptingClass;
        arguments.startClass = Numbers::s_ScriptingClass;
        arguments.coreClasses = &GetCoreScriptingClasses();
        arguments.code = kManagedTransferReferenceRemap;
        BuildManagedFieldCommands(GetManagedReferenceRemapFamily(), arguments, numbersOnly, false, nullptr);
        // Neither the number array nor the list gets a command, so a class without references
        // costs no work in a remap.
        EXPECT_TRUE(numbersOnly.commands.empty());

        GameObject* first = ProduceObject<GameObject>();
        GameObject* second = ProduceObject<GameObject>();
        const int a = first->GetInstanceID();
        const int b = second->GetInstanceID();
        // The wrappers are game objects' own: stored and compared as plain
        // managed objects, never cast to the field's C++ type.
        const auto wrapperOf = [](int id) { return TransferInstanceIDToScriptingObject(id, 0); };
        const auto store = [](auto& field, ScriptingObjectPtr object) {
            static_assert(sizeof(field) == sizeof(object), "a reference is one pointer");
            std::memcpy(static_cast<void*>(&field), &object, sizeof(object));
        };
        // Gives the field's content as a plain managed object, so it can be compared with a
        // wrapper of another C++ type.
        const auto held = [](const auto& field) { return static_cast<ScriptingObjectPtr>(field.Get()); };
        auto* remapped = New<Remapped>();
        store(remapped->m_One, wrapperOf(a));
        // Slot 1 stays null, which must be asked about as id 0 and not be skipped.
        remapped->m_Many = ArrayRef<Ref<AnyEngineObject>>::New(3);
        store(remapped->m_Many[0], wrapperOf(a));
        store(remapped->m_Many[2], wrapperOf(b));
        remapped->m_Gone = Ref<TargetStub>(New<TargetStub>()); // bound to nothing: a destroyed object
        System::Array* many = remapped->m_Many.Get();

        RecordingFunctor functor;
        // Only a is mapped, to b. As b has no entry it stays b, and after write back both ids end
        // up as b.
        functor.answers[a] = b;
        RemapFields(remapped, functor, false);
        // In field order: m_One, the three slots of m_Many, then m_Gone. The null slot and the
        // destroyed object both ask with 0, and the number field does not appear.
        const std::vector<std::pair<int, std::uint32_t>> expected = {
            {a, 0x800}, {a, 0x800}, {0, 0x800}, {b, 0x800}, {0, 0x800}};
        EXPECT_EQ(functor.seen, expected);
        // Still the first object: without write back the answer b was not stored.
        EXPECT_EQ(held(remapped->m_One), wrapperOf(a));
        EXPECT_EQ(remapped->m_Gone, nullptr);

        RemapFields(remapped, functor, true);
        EXPECT_EQ(held(remapped->m_One), wrapperOf(b));
        // The elements are replaced inside the existing array, so others that hold the array see
        // the new references.
        EXPECT_EQ(remapped->m_Many.Get(), many);
        EXPECT_EQ(held(remapped->m_Many[0]), wrapperOf(b));
        EXPECT_EQ(remapped->m_Many[1], nullptr);
        EXPECT_EQ(held(remapped->m_Many[2]), wrapperOf(b));

        // A null array of references is given an empty one only by write back.
        auto* empty = New<Remapped>();
        RemapFields(empty, functor, false);
        // A pass that only reports must leave a null array null.
        EXPECT_EQ(empty->m_Many, nullptr);
        RemapFields(empty, functor, true);
        ASSERT_NE(empty->m_Many, nullptr);
        EXPECT_EQ(empty->m_Many.Length(), 0);
    }

    // Reads the data as the stored tree describes it.
    void SafeReadFields(const TypeTree& tree, const Bytes& bytes, ScriptingObjectPtr instance)
    {
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        buffer.assign(bytes.begin(), bytes.end());
        MemoryCacheReader cache(buffer);
        TypeTreeReadTransfer transfer;
        // The transfer gets the tree's root and the data's size first and hands out the reader,
        // which is then started on the bytes.
        CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()),
                                                     kNoTransferInstructionFlags, kMemSerialization);
        reader.BeginRead(&cache, 0, bytes.size());
        const ScriptingClassPtr klass = GetScriptingObjectClass(instance);
        // Opens the root under the same name and class that BuildScriptTree used; the fields are
        // then looked up among its children.
        transfer.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, true);
        TransferScriptingObject(transfer, instance, klass, nullptr);
        transfer.EndTransfer();
        reader.EndRead();
    }

    TEST_F(ManagedFieldSerializationTest, BuiltTreeReadsItsOwnDataBack)
    {
        Everything* source = FilledEverything();
        const Bytes native = WriteFields(source);
        TypeTree tree;
        BuildScriptTree(tree, source);
        auto* copy = New<Everything>();
        SafeReadFields(tree, native, copy);
        // Tree and data come from the same object, so nothing needs converting and each stored
        // field must survive.
        EXPECT_EQ(WriteFields(copy), native);
    }

    // Older stored forms of SafeForm, written natively with their trees.
    struct StoredBits
    {
        // Takes the type name of the engine's mask but declares no version, while the current mask
        // is described with version 2. The reader thus has an older form in front of it.
        static const char* GetTypeString() { return "BitField"; }
        std::uint32_t bits = 0x20;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(bits, "m_Bits");
        }
    };
    struct StoredMatrix
    {
        // Holds just two of the sixteen elements, under the names e01 and e10, so a match by
        // position would put them in the wrong places.
        static const char* GetTypeString() { return "Matrix4x4f"; }
        float e01 = 5.0f;
        float e10 = 6.0f;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(e01, "e01");
            transfer.Transfer(e10, "e10");
        }
    };
    // The plain C++ image of an older SafeForm. Field names match the script class while several
    // types differ, and m_Item and m_New are missing.
    struct StoredSafeForm
    {
        static const char* GetTypeString() { return "SafeForm"; }
        float m_Converted = 2.5f;
        double m_Kept = 9.0;
        // A number where the class now has a string: the types cannot be matched.
        std::int32_t m_Text = 7;
        std::vector<std::int32_t> m_Numbers;
        StoredBits m_Layers;
        StoredMatrix m_Matrix;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Converted, "m_Converted");
            transfer.Transfer(m_Kept, "m_Kept");
            transfer.Transfer(m_Text, "m_Text");
            transfer.Transfer(m_Numbers, "m_Numbers");
            transfer.Transfer(m_Layers, "m_Layers");
            transfer.Transfer(m_Matrix, "m_Matrix");
        }
    };

    // Runs the same Transfer twice, once to build the tree and once to write, so the tree is
    // certain to describe the bytes. The byte vector is replaced, not extended, and can be reused.
    template <class T>
    void StoreNative(T& data, TypeTree& tree, Bytes& bytes)
    {
        TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
        build.Transfer(data, "Base");
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        MemoryCacheWriter writer(buffer);
        StreamWriteTransfer transfer(kNoTransferInstructionFlags);
        transfer.GetCachedWriter().BeginWrite(&writer);
        transfer.Transfer(data, "Base");
        (void)transfer.GetCachedWriter().FinishWrite();
        bytes.assign(buffer.begin(), buffer.end());
    }

    // Reads the value in its stored type and cuts off the fraction: 2.5 becomes 2. Returning true
    // reports that the field was handled.
    bool ConvertFloatToInt(void* data, TypeTreeReadTransfer& transfer)
    {
        *static_cast<std::int32_t*>(data) = std::int32_t(transfer.ReadCurrentValue<float>());
        return true;
    }

    TEST_F(ManagedFieldSerializationTest, SafeReaderMatchesOlderDataFieldByField)
    {
        // The table of conversions is shared, so an entry that is already there is left in place.
        if (FindConversion("float", "int") == nullptr)
            RegisterConversion("float", "int", &ConvertFloatToInt);
        StoredSafeForm stored;
        stored.m_Numbers = {1, 2, 3};
        TypeTree tree;
        Bytes bytes;
        StoreNative(stored, tree, bytes);

        auto* form = New<SafeForm>();
        // Preset values tell "left alone" from "read as zero" once the read is over.
        form->m_Kept = 4;
        form->m_New = 12;
        form->m_Text = Scripting::NewString("before");
        // The same length as the stored array, so this object should be reused.
        form->m_Numbers = ArrayRef<std::int32_t>::New(3);
        System::Array* numbers = form->m_Numbers.Get();
        SafeReadFields(tree, bytes, form);
        EXPECT_EQ(form->m_Converted, 2);
        // The stored double 9.0 was not used, as no conversion from double to int applies; the old
        // value stays.
        EXPECT_EQ(form->m_Kept, 4);
        ASSERT_NE(form->m_Text, nullptr);
        // A string behaves differently from the number above: where the stored type does not fit,
        // "before" is replaced by an empty string.
        EXPECT_EQ(Scripting::ToUTF8(form->m_Text), "");
        EXPECT_EQ(form->m_Numbers.Get(), numbers);
        EXPECT_EQ(form->m_Numbers[2], 3);
        // The older form's 0x20 keeps its place in the lower 16 bits, and the upper 16 are all
        // set: 0xFFFF0000 + 0x20.
        EXPECT_EQ(form->m_Layers.m_Mask, 0xFFFF0020u);
        EXPECT_EQ(form->m_Matrix.m01, 5.0f);
        EXPECT_EQ(form->m_Matrix.m10, 6.0f);
        // Absent from the data and null before, yet the nested object now exists.
        EXPECT_NE(form->m_Item, nullptr);
        EXPECT_EQ(form->m_New, 12);

        stored.m_Numbers = {1, 2, 3, 4, 5};
        // A new tree, because each stored form needs a description of its own.
        TypeTree longer;
        StoreNative(stored, longer, bytes);
        SafeReadFields(longer, bytes, form);
        // Five stored elements do not fit the array of three, so a new one replaces it.
        EXPECT_NE(form->m_Numbers.Get(), numbers);
        EXPECT_EQ(form->m_Numbers.Length(), 5);
        EXPECT_EQ(form->m_Numbers[4], 5);
    }

    TEST_F(ManagedFieldSerializationTest, NestedObjectsFinishDeserializingBeforeTheirParents)
    {
        auto* parent = New<CallbackParent>();
        parent->m_Value = 1;
        parent->m_Child = Ref<CallbackChild>(New<CallbackChild>());
        parent->m_Child->m_Value = 2;
        // Writing adds "before" entries to the record, so it is cleared only after this.
        const Bytes bytes = WriteFields(parent);
        TypeTree tree;
        BuildScriptTree(tree, parent);
        s_CallbackCalls.clear();
        SafeReadFields(tree, bytes, New<CallbackParent>());
        // The child, with value 2, finishes first, so a parent's callback may rely on its nested
        // objects being complete.
        EXPECT_EQ(s_CallbackCalls, (std::vector<std::string>{"after 2", "after 1"}));
    }

    // Calls Construct directly after allocating, because New alone leaves a wrapper without its
    // native object.
    template <class T>
    T* Constructed()
    {
        T* object = New<T>();
        object->Construct();
        return object;
    }

    TEST_F(ManagedFieldSerializationTest, WrapperFieldsTransferTheirRecords)
    {
        auto* wrapped = New<Wrapped>();
        wrapped->m_Offset = Ref<OffsetWrapper>(Constructed<OffsetWrapper>());
        *wrapped->m_Offset->Native() = RectOffset{1, 2, 3, 4};
        // Slot 0 is null and slot 1 is real, so both kinds of element lie in one array.
        wrapped->m_Offsets = ArrayRef<Ref<OffsetWrapper>>::New(2);
        wrapped->m_Offsets[1] = Ref<OffsetWrapper>(Constructed<OffsetWrapper>());
        wrapped->m_Offsets[1]->Native()->m_Bottom = 9;

        // The null curve is written as a default one (no keys, clamped) and
        // stays null; the null gradient likewise.
        const Bytes bytes = WriteFields(wrapped);
        EXPECT_EQ(wrapped->m_Curve, nullptr);
        EXPECT_EQ(wrapped->m_Gradient, nullptr);
        // Unlike null elements of a serializable class, a null wrapper is written from a default
        // record and nothing is put into the source.
        EXPECT_EQ(wrapped->m_Offsets[0], nullptr);
        // A default curve takes 16 bytes: no keys, then three numbers, the first two being the
        // ways it continues at each end, both 2.
        const Bytes curve = Concat({Int32Bytes(0), Int32Bytes(2), Int32Bytes(2), Int32Bytes(4)});
        const Bytes offset = Concat({Int32Bytes(1), Int32Bytes(2), Int32Bytes(3), Int32Bytes(4)});
        ASSERT_GE(bytes.size(), curve.size() + offset.size());
        // The curve is the first field, so it fills bytes 0 to 15; the offset's four numbers
        // follow in 16 to 31.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), curve);
        EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 32), offset);

        auto* copy = New<Wrapped>();
        ReadFields(bytes, copy);
        // Reading does create the wrapper, so a null curve comes back as an empty curve and not as
        // null.
        ASSERT_NE(copy->m_Curve, nullptr);
        EXPECT_EQ(copy->m_Curve->Native()->GetKeyCount(), 0);
        EXPECT_EQ(copy->m_Curve->Native()->GetPreInfinity(), 2);
        EXPECT_NE(copy->m_Gradient, nullptr);
        ASSERT_NE(copy->m_Offset, nullptr);
        // The third of the four stored numbers, which fixes the order of the record's fields.
        EXPECT_EQ(copy->m_Offset->Native()->m_Top, 3);
        ASSERT_EQ(copy->m_Offsets.Length(), 2);
        ASSERT_NE(copy->m_Offsets[0], nullptr);
        EXPECT_EQ(copy->m_Offsets[1]->Native()->m_Bottom, 9);
        // The copy has real objects where the source had null, and still gives the same bytes.
        EXPECT_EQ(WriteFields(copy), bytes);

        // The other readers give the same fields.
        TypeTree tree;
        BuildScriptTree(tree, wrapped);
        const TypeTreeIterator offsetNode = FindNode(tree, {"m_Offset"});
        ASSERT_FALSE(offsetNode.IsNull());
        // The tree shows the native record's type and not the managed wrapper's C++ name, both for
        // single fields and for array elements.
        EXPECT_STREQ(offsetNode.Type(), "RectOffset");
        EXPECT_STREQ(FindNode(tree, {"m_Offset", "m_Bottom"}).Type(), "int");
        EXPECT_STREQ(FindNode(tree, {"m_Curve"}).Type(), "AnimationCurve");
        EXPECT_STREQ(FindNode(tree, {"m_Gradient"}).Type(), "GradientNEW");
        EXPECT_STREQ(FindNode(tree, {"m_Offsets", "Array", "data"}).Type(), "RectOffset");
        auto* safe = New<Wrapped>();
        SafeReadFields(tree, bytes, safe);
        // One comparison covers curve, offset, gradient and the array, since all of them must
        // write the same bytes again.
        EXPECT_EQ(WriteFields(safe), bytes);
        std::vector<std::uint8_t> bigEndian(bytes.begin(), bytes.end());
        ASSERT_TRUE(ConvertObjectDataByTypeTree(tree, bigEndian, true, true));
        auto* swapped = New<Wrapped>();
        // The swapped read takes data converted by the same tree, so tree, conversion and reader
        // have to agree on the wrappers' layout.
        ReadSwappedFields(Bytes(bigEndian.begin(), bigEndian.end()), swapped);
        EXPECT_EQ(WriteFields(swapped), bytes);
    }

    class ScopedStyleModule
    {
    public:
        // Remembers the module that was in place and installs its own, so the style class can be
        // found while the scope lasts.
        ScopedStyleModule() : m_Previous(GetIIMGUI()) { SetIIMGUI(&m_Module); }
        // Puts the old module back before m_Module is destroyed, so the global pointer does not
        // outlive its target, even when an assertion leaves the test early.
        ~ScopedStyleModule() { SetIIMGUI(m_Previous); }

    private:
        StyleModule m_Module;
        IIMGUI* m_Previous;
    };

    // The name doubles as the label that the hook records, so each style in a test needs its own.
    Ref<StyleWrapper> NamedStyle(const char* name)
    {
        Ref<StyleWrapper> style(Constructed<StyleWrapper>());
        style->Native()->m_Name = name;
        return style;
    }

    TEST_F(ManagedFieldSerializationTest, StylesAreReadWholeBeforeTheirHooksRun)
    {
        // Must exist before the first transfer of a Styled object, as the field code asks the
        // module which class is the style class.
        ScopedStyleModule module;
        auto* source = New<Styled>();
        source->m_Style = NamedStyle("single");
        source->m_Style->Native()->m_FontSize = 13;
        source->m_Styles = ArrayRef<Ref<StyleWrapper>>::New(3);
        source->m_Styles[0] = NamedStyle("a");
        source->m_Styles[1] = NamedStyle("b");
        source->m_Styles[2] = NamedStyle("c");
        const Bytes bytes = WriteFields(source);

        auto* target = New<Styled>();
        // Two slots against three stored styles, so the array has to be replaced during the read.
        target->m_Styles = ArrayRef<Ref<StyleWrapper>>::New(2);
        System::Array* two = target->m_Styles.Get();
        // Cleared after the write, so only hooks of the read are counted.
        s_StyleHooks.clear();
        ReadFields(bytes, target);
        EXPECT_NE(target->m_Styles.Get(), two);
        ASSERT_EQ(target->m_Styles.Length(), 3);
        EXPECT_EQ(target->m_Styles[2]->Native()->m_Name, "c");
        EXPECT_EQ(target->m_Style->Native()->m_FontSize, 13);
        // Field order, then element order. Each name is already the stored one, so each hook ran
        // on a style that had been filled.
        EXPECT_EQ(s_StyleHooks, (std::vector<std::string>{"single", "a", "b", "c"}));

        // A stored style without "m_FontSize" gets the default style's.
        TypeTree tree;
        BuildScriptTree(tree, source);
        EXPECT_STREQ(FindNode(tree, {"m_Style"}).Type(), "GUIStyle");
        EXPECT_STREQ(FindNode(tree, {"m_Style", "m_Font"}).Type(), "PPtr<Font>");
        auto* safe = New<Styled>();
        safe->m_Style = NamedStyle("old");
        // Starts at 40, so the 13 checked below cannot be a leftover of the old style.
        safe->m_Style->Native()->m_FontSize = 40;
        s_StyleHooks.clear();
        SafeReadFields(tree, bytes, safe);
        EXPECT_EQ(safe->m_Style->Native()->m_FontSize, 13);
        // One single style and three array elements, each with one hook call.
        EXPECT_EQ(s_StyleHooks.size(), 4u);
    }

    TEST_F(ManagedFieldSerializationTest, RemapSeesAStylesBackgroundsThenItsFont)
    {
        ScopedStyleModule module;
        auto* styled = New<Styled>();
        styled->m_Style = NamedStyle("remapped");
        GUIStyle& style = *styled->m_Style->Native();
        // The order in which the backgrounds must be visited: the four plain states, then the four
        // "on" states.
        GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                   &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
        for (int i = 0; i < 8; ++i)
            states[i]->m_Background.SetInstanceID(100 + i);
        style.m_Font.SetInstanceID(200);
        RecordingFunctor functor;
        // The font alone gets a new id; the eight backgrounds answer themselves.
        functor.answers[200] = 300;
        s_StyleHooks.clear();
        RemapFields(styled, functor, true);
        // Eight backgrounds and one font. The empty m_Styles array adds nothing.
        ASSERT_EQ(functor.seen.size(), 9u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(functor.seen[std::size_t(i)], std::make_pair(100 + i, std::uint32_t(0x800)));
        EXPECT_EQ(functor.seen[8], std::make_pair(200, std::uint32_t(0x800)));
        EXPECT_EQ(styled->m_Style->Native()->m_Font.GetInstanceID(), 300);
        // A remap with write back changes the style as well, so its hook runs just as after a
        // read.
        EXPECT_EQ(s_StyleHooks, std::vector<std::string>{"remapped"});
    }
}

namespace MonoTests
{
    void RegisterSerializationTestClasses()
    {
        // The engine image must exist already. Types that the field code knows by name go into it,
        // and the sample classes go into the script image created further down.
        ScriptingImagePtr engine = FindScriptingImage("OrvanEngine.dll");
        {
            Scripting::ClassBuilder<Vector3Value> builder(engine, "OrvanEngine", "Vector3", nullptr,
                                                          Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, x);
            ORVAN_SCRIPTING_FIELD(builder, y);
            ORVAN_SCRIPTING_FIELD(builder, z);
            builder.Register();
        }
        {
            // Registered in memory order, column by column, to match the struct. The order by rows
            // belongs to the stored form only.
            Scripting::ClassBuilder<Matrix4x4Value> builder(engine, "OrvanEngine", "Matrix4x4", nullptr,
                                                            Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m00);
            ORVAN_SCRIPTING_FIELD(builder, m10);
            ORVAN_SCRIPTING_FIELD(builder, m20);
            ORVAN_SCRIPTING_FIELD(builder, m30);
            ORVAN_SCRIPTING_FIELD(builder, m01);
            ORVAN_SCRIPTING_FIELD(builder, m11);
            ORVAN_SCRIPTING_FIELD(builder, m21);
            ORVAN_SCRIPTING_FIELD(builder, m31);
            ORVAN_SCRIPTING_FIELD(builder, m02);
            ORVAN_SCRIPTING_FIELD(builder, m12);
            ORVAN_SCRIPTING_FIELD(builder, m22);
            ORVAN_SCRIPTING_FIELD(builder, m32);
            ORVAN_SCRIPTING_FIELD(builder, m03);
            ORVAN_SCRIPTING_FIELD(builder, m13);
            ORVAN_SCRIPTING_FIELD(builder, m23);
            ORVAN_SCRIPTING_FIELD(builder, m33);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<RectValue> builder(engine, "OrvanEngine", "Rect", nullptr,
                                                       Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, x);
            ORVAN_SCRIPTING_FIELD(builder, y);
            ORVAN_SCRIPTING_FIELD(builder, width);
            ORVAN_SCRIPTING_FIELD(builder, height);
            builder.Register();
        }
        {
            // Registered under the managed name "Color", and the byte version under "Color32"; the
            // two get different tree nodes.
            Scripting::ClassBuilder<ColorValue> builder(engine, "OrvanEngine", "Color", nullptr,
                                                        Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, r);
            ORVAN_SCRIPTING_FIELD(builder, g);
            ORVAN_SCRIPTING_FIELD(builder, b);
            ORVAN_SCRIPTING_FIELD(builder, a);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Color32Value> builder(engine, "OrvanEngine", "Color32", nullptr,
                                                          Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, r);
            ORVAN_SCRIPTING_FIELD(builder, g);
            ORVAN_SCRIPTING_FIELD(builder, b);
            ORVAN_SCRIPTING_FIELD(builder, a);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<LayerMaskValue> builder(engine, "OrvanEngine", "LayerMask", nullptr,
                                                            Scripting::ClassKind::ValueType);
            ORVAN_SCRIPTING_FIELD(builder, m_Mask);
            builder.Register();
        }

        {
            // The managed name is the engine's own, which is how a field of this C++ class is
            // treated as a curve.
            Scripting::ClassBuilder<CurveWrapper> builder(engine, "OrvanEngine", "AnimationCurve", nullptr);
            // The constructor is registered so that a read which meets a null field can make a
            // wrapper together with its native half.
            builder.Method<&CurveWrapper::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<GradientWrapper> builder(engine, "OrvanEngine", "Gradient", nullptr);
            builder.Method<&GradientWrapper::Construct>(".ctor");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<OffsetWrapper> builder(engine, "OrvanEngine", "RectOffset", nullptr);
            builder.Method<&OffsetWrapper::Construct>(".ctor");
            builder.Register();
        }

        ScriptingImagePtr scripts = CreateScriptingImage("Assembly-CSharp.dll");
        ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        // The serializable flag decides whether a class may be nested by value. Classes used only
        // as the outermost object are registered without it.
        constexpr std::uint32_t kSerializable = kTypeAttributePublic | kTypeAttributeSerializable;
        Scripting::RegisterEnum<Mood>(scripts, "Serialized", "Mood");
        Scripting::RegisterEnum<Shade>(scripts, "Serialized", "Shade");
        // Registered like the other two enums; its 64-bit size alone keeps it out of the data.
        Scripting::RegisterEnum<Huge>(scripts, "Serialized", "Huge");
        {
            // A script value type needs the flag as well, or the Pair fields would be skipped.
            Scripting::ClassBuilder<Pair> builder(scripts, "Serialized", "Pair", nullptr,
                                                  Scripting::ClassKind::ValueType);
            builder.Flags(kSerializable);
            ORVAN_SCRIPTING_FIELD(builder, m_Left);
            ORVAN_SCRIPTING_FIELD(builder, m_Right);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Item> builder(scripts, "Serialized", "Item", object);
            builder.Flags(kSerializable);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            ORVAN_SCRIPTING_FIELD(builder, m_Label);
            builder.Register();
        }
        {
            // No flags here: this omission is what the m_Plain check depends on.
            Scripting::ClassBuilder<Plain> builder(scripts, "Serialized", "Plain", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            builder.Register();
        }
        {
            // The engine object base makes fields of this type stored references, so TargetStub
            // needs no serializable flag.
            Scripting::ClassBuilder<TargetStub> builder(scripts, "Serialized", "TargetStub", GetEngineObjectClass());
            builder.Register();
        }
        {
            // Walked as the outermost object, so it works without the flag.
            Scripting::ClassBuilder<Flagged> builder(scripts, "Serialized", "Flagged", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Flag);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Arrays> builder(scripts, "Serialized", "Arrays", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Flags);
            ORVAN_SCRIPTING_FIELD(builder, m_Shorts);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Numbers> builder(scripts, "Serialized", "Numbers", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Array);
            ORVAN_SCRIPTING_FIELD(builder, m_List);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Texts> builder(scripts, "Serialized", "Texts", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Text);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Matrixed> builder(scripts, "Serialized", "Matrixed", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Matrix);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Referring> builder(scripts, "Serialized", "Referring", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Target);
            ORVAN_SCRIPTING_FIELD(builder, m_Any);
            builder.Register();
        }
        // Kept outside the block because CallbackBase needs the registered interface below, so the
        // interface must come first.
        ScriptingClassPtr receiver;
        {
            Scripting::ClassBuilder<CallbackReceiver> builder(engine, "OrvanEngine", "ISerializationCallbackReceiver",
                                                              nullptr);
            // Abstract interface methods mark the contract only; a call has to end up in the class
            // that implements them.
            builder.Flags(kTypeAttributePublic | kTypeAttributeInterface | kTypeAttributeAbstract);
            constexpr std::uint32_t kAbstract = kMethodAttributePublic | kMethodAttributeVirtual | kMethodAttributeAbstract;
            builder.Method<&CallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize", kAbstract);
            builder.Method<&CallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize", kAbstract);
            receiver = builder.Register();
        }
        ScriptingClassPtr callbackBase;
        {
            Scripting::ClassBuilder<CallbackBase> builder(scripts, "Serialized", "CallbackBase", object);
            // Only the base class names the interface. The script, child and parent classes get it
            // by inheritance, so the lookup has to consider base classes.
            builder.Interface(receiver);
            constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
            builder.Method<&CallbackBase::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
            builder.Method<&CallbackBase::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            callbackBase = builder.Register();
        }
        {
            Scripting::ClassBuilder<CallbackScript> builder(scripts, "Serialized", "CallbackScript", callbackBase);
            ORVAN_SCRIPTING_FIELD(builder, m_Extra);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<SafeForm> builder(scripts, "Serialized", "SafeForm", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Converted);
            ORVAN_SCRIPTING_FIELD(builder, m_Kept);
            ORVAN_SCRIPTING_FIELD(builder, m_Text);
            ORVAN_SCRIPTING_FIELD(builder, m_Numbers);
            ORVAN_SCRIPTING_FIELD(builder, m_Layers);
            ORVAN_SCRIPTING_FIELD(builder, m_Matrix);
            ORVAN_SCRIPTING_FIELD(builder, m_Item);
            ORVAN_SCRIPTING_FIELD(builder, m_New);
            builder.Register();
        }
        {
            // Nested by value inside CallbackParent, hence the flag; the parent, being outermost,
            // has none.
            Scripting::ClassBuilder<CallbackChild> builder(scripts, "Serialized", "CallbackChild", callbackBase);
            builder.Flags(kSerializable);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<CallbackParent> builder(scripts, "Serialized", "CallbackParent", callbackBase);
            ORVAN_SCRIPTING_FIELD(builder, m_Child);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Wrapped> builder(scripts, "Serialized", "Wrapped", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Curve);
            ORVAN_SCRIPTING_FIELD(builder, m_Offset);
            ORVAN_SCRIPTING_FIELD(builder, m_Gradient);
            ORVAN_SCRIPTING_FIELD(builder, m_Offsets);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<StyleWrapper> builder(engine, "OrvanEngine", "GUIStyle", nullptr);
            builder.Method<&StyleWrapper::Construct>(".ctor");
            // Found by this name after a style has been read, so the text must match exactly what
            // the field code looks for.
            builder.Method<&StyleWrapper::InternalOnAfterDeserialize>("InternalOnAfterDeserialize");
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Styled> builder(scripts, "Serialized", "Styled", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Style);
            ORVAN_SCRIPTING_FIELD(builder, m_Styles);
            builder.Register();
        }
        AnyEngineObject::s_ScriptingClass = GetEngineObjectClass();
        {
            Scripting::ClassBuilder<RingA> builder(scripts, "Serialized", "RingA", object);
            // Both ring classes carry the flag; without it the nesting would stop at the first
            // field and not at the depth limit.
            builder.Flags(kSerializable);
            ORVAN_SCRIPTING_FIELD(builder, m_Value);
            ORVAN_SCRIPTING_FIELD(builder, m_B);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<RingB> builder(scripts, "Serialized", "RingB", object);
            builder.Flags(kSerializable);
            ORVAN_SCRIPTING_FIELD(builder, m_A);
            builder.Register();
        }
        // The registered base is handed to Everything, so Base has to be registered first.
        ScriptingClassPtr base;
        {
            Scripting::ClassBuilder<Base> builder(scripts, "Serialized", "Base", object);
            ORVAN_SCRIPTING_FIELD(builder, m_BaseValue);
            base = builder.Register();
        }
        {
            // Fields are registered in the order they are declared. A new member needs a line here
            // too, or the field code will not know of it.
            Scripting::ClassBuilder<Everything> builder(scripts, "Serialized", "Everything", base);
            ORVAN_SCRIPTING_FIELD(builder, m_Flag);
            ORVAN_SCRIPTING_FIELD(builder, m_SByte);
            ORVAN_SCRIPTING_FIELD(builder, m_Byte);
            ORVAN_SCRIPTING_FIELD(builder, m_Short);
            ORVAN_SCRIPTING_FIELD(builder, m_UShort);
            ORVAN_SCRIPTING_FIELD(builder, m_Char);
            ORVAN_SCRIPTING_FIELD(builder, m_Int);
            ORVAN_SCRIPTING_FIELD(builder, m_UInt);
            ORVAN_SCRIPTING_FIELD(builder, m_Long);
            ORVAN_SCRIPTING_FIELD(builder, m_ULong);
            ORVAN_SCRIPTING_FIELD(builder, m_Float);
            ORVAN_SCRIPTING_FIELD(builder, m_Double);
            ORVAN_SCRIPTING_FIELD(builder, m_Text);
            ORVAN_SCRIPTING_FIELD(builder, m_Empty);
            ORVAN_SCRIPTING_FIELD(builder, m_Position);
            ORVAN_SCRIPTING_FIELD(builder, m_Matrix);
            ORVAN_SCRIPTING_FIELD(builder, m_Mood);
            ORVAN_SCRIPTING_FIELD(builder, m_Shade);
            ORVAN_SCRIPTING_FIELD(builder, m_Huge);
            ORVAN_SCRIPTING_FIELD(builder, m_Pair);
            ORVAN_SCRIPTING_FIELD(builder, m_Item);
            ORVAN_SCRIPTING_FIELD(builder, m_Plain);
            ORVAN_SCRIPTING_FIELD(builder, m_Numbers);
            ORVAN_SCRIPTING_FIELD(builder, m_Flags);
            ORVAN_SCRIPTING_FIELD(builder, m_Bytes);
            ORVAN_SCRIPTING_FIELD(builder, m_List);
            ORVAN_SCRIPTING_FIELD(builder, m_Names);
            ORVAN_SCRIPTING_FIELD(builder, m_Items);
            ORVAN_SCRIPTING_FIELD(builder, m_Pairs);
            ORVAN_SCRIPTING_FIELD(builder, m_Points);
            ORVAN_SCRIPTING_FIELD(builder, m_Matrices);
            ORVAN_SCRIPTING_FIELD(builder, m_Target);
            ORVAN_SCRIPTING_FIELD(builder, m_Targets);
            builder.Register();
        }
        {
            // Each member that the tree test looks up by path has to be registered here under the
            // same name.
            Scripting::ClassBuilder<Described> builder(scripts, "Serialized", "Described", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Flag);
            ORVAN_SCRIPTING_FIELD(builder, m_Char);
            ORVAN_SCRIPTING_FIELD(builder, m_Text);
            ORVAN_SCRIPTING_FIELD(builder, m_Bytes);
            ORVAN_SCRIPTING_FIELD(builder, m_SBytes);
            ORVAN_SCRIPTING_FIELD(builder, m_Ints);
            ORVAN_SCRIPTING_FIELD(builder, m_FloatList);
            ORVAN_SCRIPTING_FIELD(builder, m_Floats);
            ORVAN_SCRIPTING_FIELD(builder, m_Rect);
            ORVAN_SCRIPTING_FIELD(builder, m_Tint);
            ORVAN_SCRIPTING_FIELD(builder, m_Color);
            ORVAN_SCRIPTING_FIELD(builder, m_Layers);
            ORVAN_SCRIPTING_FIELD(builder, m_Items);
            ORVAN_SCRIPTING_FIELD(builder, m_Target);
            builder.Register();
        }
        {
            Scripting::ClassBuilder<Swapped> builder(scripts, "Serialized", "Swapped", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Double);
            ORVAN_SCRIPTING_FIELD(builder, m_Tint);
            builder.Register();
        }
        {
            // The registration order is also the order in which the remap is expected to ask:
            // m_One, m_Many, m_Gone.
            Scripting::ClassBuilder<Remapped> builder(scripts, "Serialized", "Remapped", object);
            ORVAN_SCRIPTING_FIELD(builder, m_Number);
            ORVAN_SCRIPTING_FIELD(builder, m_One);
            ORVAN_SCRIPTING_FIELD(builder, m_Many);
            ORVAN_SCRIPTING_FIELD(builder, m_Gone);
            builder.Register();
        }
    }
}
