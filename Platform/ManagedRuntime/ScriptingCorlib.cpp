// The part of the base class library that the runtime itself needs: the
// object, string and array roots, the primitive value types, the exceptions
// the runtime raises and the thread class.

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"

namespace
{
    ScriptingCorlibClasses s_Corlib;

    // Raised by name only (composite formatting), so its C++ type stays here.
    class FormatException final : public System::SystemException
    {
        ORVAN_SCRIPTING_CLASS(FormatException)
    };

    ScriptingClassPtr RegisterAbstract(ScriptingImagePtr image, const char* name, ScriptingClassPtr parent)
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = "System";
        definition.m_Name = name;
        definition.m_Parent = parent;
        definition.m_Flags = kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSerializable;
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        definition.m_HasReferences = false;
        return RegisterScriptingClass(image, definition);
    }

    // A primitive's one field is its value, of its own type.
    template <class T>
    ScriptingClassPtr RegisterPrimitive(ScriptingImagePtr image, const char* name, ScriptingTypeKind kind)
    {
        Scripting::ClassBuilder<T> builder(image, "System", name, nullptr, Scripting::ClassKind::ValueType);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable).HasReferences(false).TypeKind(kind);
        builder.RawField("m_value", &Scripting::ClassOf<T>::Get, std::uint32_t(kScriptingObjectHeaderSize),
                         std::uint32_t(sizeof(T)), std::uint32_t(alignof(T)), kFieldAttributePrivate);
        return builder.Register();
    }

    template <class T>
    ScriptingClassPtr RegisterException(ScriptingImagePtr image, const char* name, ScriptingClassPtr parent,
                                        const char* nameSpace = "System")
    {
        Scripting::ClassOptions options;
        options.m_Flags = kTypeAttributePublic | kTypeAttributeSerializable;
        return Scripting::RegisterClass<T>(image, nameSpace, name, parent, std::move(options));
    }

    void RegisterExceptionBase(ScriptingImagePtr image)
    {
        Scripting::ClassBuilder<System::Exception> builder(image, "System", "Exception", GetScriptingCorlibClasses().m_Object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        builder.Field("_message", &System::Exception::m_Message, kFieldAttributePrivate);
        builder.Field("_innerException", &System::Exception::m_InnerException, kFieldAttributePrivate);
        builder.Field("_HResult", &System::Exception::m_HResult, kFieldAttributePrivate);
        builder.Field("_stackTraceString", &System::Exception::m_StackTraceString, kFieldAttributePrivate);
        builder.Method<&System::Exception::GetMessage>("get_Message", kMethodAttributePublic | kMethodAttributeVirtual);
        builder.Method<&System::Exception::GetStackTrace>("get_StackTrace",
                                                          kMethodAttributePublic | kMethodAttributeVirtual);
        builder.Property("Message", "get_Message").Property("StackTrace", "get_StackTrace");
        s_Corlib.m_Exception = builder.Register();
    }
}

const ScriptingCorlibClasses& GetScriptingCorlibClasses()
{
    return s_Corlib;
}

ScriptingCorlibClasses& GetMutableScriptingCorlibClasses()
{
    return s_Corlib;
}

void RegisterScriptingCorlib()
{
    if (s_Corlib.m_Object != nullptr)
        return;
    ScriptingImagePtr image = CreateScriptingImage("mscorlib.dll");
    ScriptingCorlibClasses& c = s_Corlib;

    Scripting::ClassOptions objectOptions;
    objectOptions.m_Flags = kTypeAttributePublic | kTypeAttributeSerializable;
    objectOptions.m_HasReferences = false;
    c.m_Object = Scripting::RegisterClass<System::Object>(image, "System", "Object", nullptr, objectOptions);
    c.m_ValueType = RegisterAbstract(image, "ValueType", c.m_Object);
    c.m_Enum = RegisterAbstract(image, "Enum", c.m_ValueType);

    Scripting::ClassOptions stringOptions;
    stringOptions.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable;
    stringOptions.m_HasReferences = false;
    {
        Scripting::ClassBuilder<System::String> builder(image, "System", "String", c.m_Object);
        Scripting::ApplyOptions(builder, stringOptions);
        builder.Field("m_stringLength", &System::String::m_Length, kFieldAttributePrivate);
        builder.Field("m_firstChar", &System::String::m_FirstChar, kFieldAttributePrivate);
        c.m_String = builder.Register();
    }
    if (c.m_String != nullptr)
    {
        c.m_String->m_Type.m_Kind = ScriptingTypeKind::String;
        // The fixed part of a string: header, length and the terminating unit.
        c.m_String->m_InstanceSize = std::uint32_t(kScriptingStringCharsOffset + sizeof(char16_t));
    }
    c.m_Array = RegisterAbstract(image, "Array", c.m_Object);
    System::Array::s_ScriptingClass = c.m_Array;
    if (c.m_Object != nullptr)
        c.m_Object->m_Type.m_Kind = ScriptingTypeKind::Object;

    ScriptingClassDefinition voidDefinition;
    voidDefinition.m_Namespace = "System";
    voidDefinition.m_Name = "Void";
    voidDefinition.m_Parent = c.m_ValueType;
    voidDefinition.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable;
    voidDefinition.m_Kind = ScriptingTypeKind::Void;
    voidDefinition.m_HasReferences = false;
    c.m_Void = RegisterScriptingClass(image, voidDefinition);

    c.m_Boolean = RegisterPrimitive<Scripting::Bool>(image, "Boolean", ScriptingTypeKind::Boolean);
    c.m_Char = RegisterPrimitive<char16_t>(image, "Char", ScriptingTypeKind::Char);
    c.m_SByte = RegisterPrimitive<std::int8_t>(image, "SByte", ScriptingTypeKind::I1);
    c.m_Byte = RegisterPrimitive<std::uint8_t>(image, "Byte", ScriptingTypeKind::U1);
    c.m_Int16 = RegisterPrimitive<std::int16_t>(image, "Int16", ScriptingTypeKind::I2);
    c.m_UInt16 = RegisterPrimitive<std::uint16_t>(image, "UInt16", ScriptingTypeKind::U2);
    c.m_Int32 = RegisterPrimitive<std::int32_t>(image, "Int32", ScriptingTypeKind::I4);
    c.m_UInt32 = RegisterPrimitive<std::uint32_t>(image, "UInt32", ScriptingTypeKind::U4);
    c.m_Int64 = RegisterPrimitive<std::int64_t>(image, "Int64", ScriptingTypeKind::I8);
    c.m_UInt64 = RegisterPrimitive<std::uint64_t>(image, "UInt64", ScriptingTypeKind::U8);
    c.m_IntPtr = RegisterPrimitive<Scripting::NativeInt>(image, "IntPtr", ScriptingTypeKind::I);
    c.m_UIntPtr = RegisterPrimitive<Scripting::NativeUInt>(image, "UIntPtr", ScriptingTypeKind::U);
    c.m_Single = RegisterPrimitive<float>(image, "Single", ScriptingTypeKind::R4);
    c.m_Double = RegisterPrimitive<double>(image, "Double", ScriptingTypeKind::R8);

    RegisterExceptionBase(image);
    ScriptingClassPtr systemException =
        RegisterException<System::SystemException>(image, "SystemException", c.m_Exception);
    ScriptingClassPtr arithmetic =
        RegisterException<System::ArithmeticException>(image, "ArithmeticException", systemException);
    RegisterException<System::OverflowException>(image, "OverflowException", arithmetic);
    RegisterException<System::NullReferenceException>(image, "NullReferenceException", systemException);
    RegisterException<System::IndexOutOfRangeException>(image, "IndexOutOfRangeException", systemException);
    RegisterException<System::InvalidCastException>(image, "InvalidCastException", systemException);
    RegisterException<System::OutOfMemoryException>(image, "OutOfMemoryException", systemException);
    {
        Scripting::ClassBuilder<System::ArgumentException> builder(image, "System", "ArgumentException", systemException);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSerializable);
        builder.Field("m_paramName", &System::ArgumentException::m_ParamName, kFieldAttributePrivate);
        ScriptingClassPtr argument = builder.Register();
        RegisterException<System::ArgumentNullException>(image, "ArgumentNullException", argument);
    }
    RegisterException<System::InvalidOperationException>(image, "InvalidOperationException", systemException);
    RegisterException<System::NotSupportedException>(image, "NotSupportedException", systemException);
    RegisterException<FormatException>(image, "FormatException", systemException);
    RegisterException<System::Security::SecurityException>(image, "SecurityException", systemException,
                                                           "System.Security");
    RegisterScriptingIO(image, systemException);
    RegisterScriptingRegex(image);
    ScriptingClassPtr memberAccess =
        RegisterException<System::MemberAccessException>(image, "MemberAccessException", systemException);
    ScriptingClassPtr missingMember =
        RegisterException<System::MissingMemberException>(image, "MissingMemberException", memberAccess);
    RegisterException<System::MissingMethodException>(image, "MissingMethodException", missingMember);
    RegisterException<System::Reflection::TargetInvocationException>(image, "TargetInvocationException", c.m_Exception,
                                                                     "System.Reflection");

    Scripting::ClassOptions threadOptions;
    threadOptions.m_Flags = kTypeAttributePublic | kTypeAttributeSealed;
    threadOptions.m_HasReferences = false;
    {
        Scripting::ClassBuilder<System::Threading::Thread> builder(image, "System.Threading", "Thread", c.m_Object);
        Scripting::ApplyOptions(builder, threadOptions);
        builder.Field("managed_id", &System::Threading::Thread::m_ManagedThreadId, kFieldAttributePrivate);
        c.m_Thread = builder.Register();
    }

    RegisterScriptingCorlibExtras(image);
    RegisterScriptingCollections(image);
}
