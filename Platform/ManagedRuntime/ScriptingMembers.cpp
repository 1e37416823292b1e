// Fields, methods, properties and attributes of class records, and the
// queries over them.

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingAttributes.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"
#include "Platform/ManagedRuntime/ScriptingStackFrames.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{
    // Method records by record, invoker and C++ function address. Filled
    // under the registry mutex.
    std::unordered_map<const void*, ScriptingMethodPtr>& GetMethodsByPointer()
    {
        static auto* methods = new std::unordered_map<const void*, ScriptingMethodPtr>;
        return *methods;
    }

    ScriptingTypePtr TypeOf(ScriptingClassGetter getter)
    {
        return getter != nullptr ? ScriptingClassGetType(getter()) : nullptr;
    }

    const ScriptingAttribute* FindAttribute(const std::vector<ScriptingAttribute>& attributes,
                                            ScriptingClassPtr attributeClass)
    {
        if (attributeClass == nullptr)
            return nullptr;
        for (const ScriptingAttribute& attribute : attributes)
        {
            if (attribute.m_Class != nullptr && ScriptingClassHasParent(attribute.m_Class(), attributeClass))
                return &attribute;
        }
        return nullptr;
    }

    ScriptingObjectPtr Instantiate(const ScriptingAttribute* attribute)
    {
        if (attribute == nullptr)
            return nullptr;
        if (attribute->m_Construct)
            return attribute->m_Construct();
        return NewScriptingObject(attribute->m_Class());
    }

    void AppendTypeName(std::string& out, ScriptingClassPtr klass)
    {
        if (klass == nullptr)
            return;
        if (klass->m_ElementClass != nullptr)
        {
            AppendTypeName(out, klass->m_ElementClass);
            out += '[';
            out.append(std::size_t(klass->m_Rank - 1), ',');
            out += ']';
            return;
        }
        if (klass->m_DeclaringType != nullptr)
        {
            AppendTypeName(out, klass->m_DeclaringType);
            out += '/';
        }
        else if (!klass->m_Namespace.empty())
        {
            out += klass->m_Namespace;
            out += '.';
        }
        out += klass->m_Name;
        if (!klass->m_GenericArguments.empty())
        {
            out += '<';
            for (std::size_t i = 0; i < klass->m_GenericArguments.size(); ++i)
            {
                if (i != 0)
                    out += ',';
                AppendTypeName(out, klass->m_GenericArguments[i]);
            }
            out += '>';
        }
    }

    bool SameSignature(ScriptingMethodPtr a, ScriptingMethodPtr b)
    {
        if (a->m_Name != b->m_Name || a->m_ParameterClasses.size() != b->m_ParameterClasses.size())
            return false;
        for (std::size_t i = 0; i < a->m_ParameterClasses.size(); ++i)
        {
            if (a->m_ParameterClasses[i]() != b->m_ParameterClasses[i]())
                return false;
        }
        return true;
    }
}

void AddScriptingClassMembers(ScriptingClassPtr klass, const ScriptingMemberDefinition& members)
{
    for (const ScriptingField& definition : members.m_Fields)
    {
        auto* field = new ScriptingField(definition);
        field->m_Parent = klass;
        klass->m_Fields.push_back(field);
    }
    for (const ScriptingField& definition : members.m_StaticFields)
    {
        auto* field = new ScriptingField(definition);
        field->m_Parent = klass;
        field->m_Flags |= kFieldAttributeStatic;
        klass->m_StaticFields.push_back(field);
        // Literal constants have no storage to scan.
        if (field->m_StaticAddress != nullptr)
            klass->m_Statics.push_back({field->m_StaticAddress, field->m_Size});
    }
    auto& byPointer = GetMethodsByPointer();
    for (const ScriptingMethodRecord& definition : members.m_Methods)
    {
        auto* method = new ScriptingMethodRecord(definition);
        method->m_Class = klass;
        klass->m_Methods.push_back(method);
        byPointer.emplace(method, method);
        if (method->m_Invoker != nullptr)
            byPointer.emplace(reinterpret_cast<const void*>(method->m_Invoker), method);
        if (method->m_NativePointer != nullptr)
            byPointer.emplace(method->m_NativePointer, method);
    }
    for (const ScriptingMemberDefinition::Property& definition : members.m_Properties)
    {
        auto* property = new ScriptingProperty;
        property->m_Name = definition.m_Name;
        property->m_Parent = klass;
        for (ScriptingMethodPtr method : klass->m_Methods)
        {
            if (!definition.m_Getter.empty() && method->m_Name == definition.m_Getter)
                property->m_Getter = method;
            if (!definition.m_Setter.empty() && method->m_Name == definition.m_Setter)
                property->m_Setter = method;
        }
        klass->m_Properties.push_back(property);
    }
    klass->m_Attributes = members.m_Attributes;
}

// ---- Types ----

ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    if (type == nullptr || type->m_Class == nullptr)
        return nullptr;
    return type->m_Class->m_ElementClass != nullptr ? type->m_Class->m_ElementClass : type->m_Class;
}

char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    if (type == nullptr)
        return nullptr;
    std::string name;
    AppendTypeName(name, type->m_Class);
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

void ScriptingFree(void* memory)
{
    std::free(memory);
}

// ---- Classes ----

const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingImageGetName(klass->m_Image) : nullptr;
}

ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_DeclaringType : nullptr;
}

bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return klass != nullptr && klass->m_IsEnum;
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return klass != nullptr && (klass->m_Flags & kTypeAttributeAbstract) != 0;
}

bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    return (klass->m_Flags & kTypeAttributeInterface) != 0 || klass->m_Type.m_Kind == ScriptingTypeKind::Var ||
           klass->m_Type.m_Kind == ScriptingTypeKind::MVar;
}

bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return klass != nullptr && klass->m_IsGenericDefinition;
}

bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return klass != nullptr && klass->m_GenericDefinition != nullptr;
}

std::uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->m_Flags : 0;
}

ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass)
{
    if (klass == nullptr || !klass->m_IsEnum)
        return nullptr;
    return ScriptingClassGetType(klass->m_EnumBaseClass);
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass != nullptr && FindAttribute(klass->m_Attributes, attributeClass) != nullptr;
}

ScriptingObjectPtr ScriptingClassGetAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass != nullptr ? Instantiate(FindAttribute(klass->m_Attributes, attributeClass)) : nullptr;
}

ScriptingArrayPtr ScriptingClassGetAttributes(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    if (klass == nullptr || attributeClass == nullptr)
        return nullptr;
    std::vector<const ScriptingAttribute*> matches;
    for (const ScriptingAttribute& attribute : klass->m_Attributes)
    {
        if (attribute.m_Class != nullptr && ScriptingClassHasParent(attribute.m_Class(), attributeClass))
            matches.push_back(&attribute);
    }
    // Each instance goes into the array as soon as it exists: the array is
    // what keeps it alive.
    ScriptingArrayPtr array = NewScriptingArray(attributeClass, int(sizeof(ScriptingObjectPtr)), std::intptr_t(matches.size()));
    for (std::size_t i = 0; i < matches.size() && array != nullptr; ++i)
        ScriptingArraySetReference(array, std::intptr_t(i), Instantiate(matches[i]));
    return array;
}

ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    if (ScriptingGCHandle known = klass->m_SystemTypeHandle.load(std::memory_order_acquire))
        return GetGCHandleTarget(known);
    auto* type = static_cast<System::Type*>(NewScriptingObject(System::Type::s_ScriptingClass));
    if (type == nullptr)
        return nullptr;
    type->m_Class.m_Value = reinterpret_cast<std::intptr_t>(klass);
    ScriptingGCHandle handle = NewGCHandle(type);
    ScriptingGCHandle expected = 0;
    // Release pairs with the acquire load above: the object is complete
    // before its handle is seen. A racing thread's object loses and is
    // collected.
    if (!klass->m_SystemTypeHandle.compare_exchange_strong(expected, handle, std::memory_order_acq_rel))
    {
        FreeGCHandle(handle);
        return GetGCHandleTarget(expected);
    }
    return type;
}

ScriptingClassPtr ScriptingClassFromTypeOf(ScriptingObjectPtr systemType)
{
    if (systemType == nullptr || systemType->GetScriptingClass() != System::Type::s_ScriptingClass)
        return nullptr;
    return reinterpret_cast<ScriptingClassPtr>(static_cast<System::Type*>(systemType)->m_Class.m_Value);
}

void GetScriptingClassFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields)
{
    if (klass != nullptr)
        fields.insert(fields.end(), klass->m_Fields.begin(), klass->m_Fields.end());
}

void GetScriptingClassStaticFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields)
{
    if (klass != nullptr)
        fields.insert(fields.end(), klass->m_StaticFields.begin(), klass->m_StaticFields.end());
}

void GetScriptingClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods)
{
    if (klass != nullptr)
        methods.insert(methods.end(), klass->m_Methods.begin(), klass->m_Methods.end());
}

void GetScriptingClassNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& types)
{
    if (klass == nullptr)
        return;
    Mutex::AutoLock lock(GetScriptingClassRegistryMutex());
    types.insert(types.end(), klass->m_NestedTypes.begin(), klass->m_NestedTypes.end());
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (ScriptingClassPtr current = klass; current != nullptr; current = current->m_Parent)
    {
        for (ScriptingFieldPtr field : current->m_Fields)
        {
            if (field->m_Name == name)
                return field;
        }
        for (ScriptingFieldPtr field : current->m_StaticFields)
        {
            if (field->m_Name == name)
                return field;
        }
    }
    return nullptr;
}

ScriptingProperty* ScriptingClassGetPropertyFromName(ScriptingClassPtr klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (ScriptingClassPtr current = klass; current != nullptr; current = current->m_Parent)
    {
        for (ScriptingProperty* property : current->m_Properties)
        {
            if (property->m_Name == name)
                return property;
        }
    }
    return nullptr;
}

bool IsScriptingGenericListClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    return klass->m_Name == "List`1" && klass->m_Image != nullptr && klass->m_Image == GetCorlibImage();
}

ScriptingFieldPtr GetScriptingListItemsField(ScriptingClassPtr klass)
{
    if (!IsScriptingGenericListClass(klass))
        return nullptr;
    // The declared order is {constant, items, size, version}; the constant
    // is a literal, kept with the static fields here.
    std::vector<ScriptingFieldPtr> declared;
    GetScriptingClassStaticFields(klass, declared);
    GetScriptingClassFields(klass, declared);
    return declared.size() >= 2 ? declared[1] : nullptr;
}

// ---- Methods ----

const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return method != nullptr ? method->m_Name.c_str() : nullptr;
}

ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index)
{
    if (method == nullptr || index < 0 || std::size_t(index) >= method->m_ParameterClasses.size())
        return nullptr;
    return TypeOf(method->m_ParameterClasses[std::size_t(index)]);
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return nullptr;
    if (method->m_ReturnClass == nullptr)
        return ScriptingClassGetType(GetScriptingCorlibClasses().m_Void);
    return TypeOf(method->m_ReturnClass);
}

ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return method != nullptr ? method->m_Class : nullptr;
}

std::uint32_t ScriptingMethodGetFlags(ScriptingMethodPtr method)
{
    return method != nullptr ? method->m_Flags : 0;
}

bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return method != nullptr && (method->m_Flags & kMethodAttributeStatic) == 0;
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return method != nullptr && FindAttribute(method->m_Attributes, attributeClass) != nullptr;
}

ScriptingObjectPtr ScriptingMethodGetAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return method != nullptr ? Instantiate(FindAttribute(method->m_Attributes, attributeClass)) : nullptr;
}

ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    if (object == nullptr || method == nullptr)
        return nullptr;
    if ((method->m_Flags & kMethodAttributeVirtual) == 0)
        return method;
    for (ScriptingClassPtr current = object->GetScriptingClass(); current != nullptr && current != method->m_Class;
         current = current->m_Parent)
    {
        for (ScriptingMethodPtr candidate : current->m_Methods)
        {
            if ((candidate->m_Flags & kMethodAttributeVirtual) != 0 && SameSignature(candidate, method))
                return candidate;
        }
    }
    return method;
}

ScriptingMethodPtr ScriptingMethodFromPointer(const void* pointer)
{
    if (pointer == nullptr)
        return nullptr;
    Mutex::AutoLock lock(GetScriptingClassRegistryMutex());
    auto& byPointer = GetMethodsByPointer();
    auto it = byPointer.find(pointer);
    return it != byPointer.end() ? it->second : nullptr;
}

ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, ScriptingObjectPtr object, void** arguments,
                                         ScriptingExceptionPtr* exceptionOut)
{
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    if (method == nullptr || method->m_Invoker == nullptr)
        return nullptr;
    try
    {
        ScriptingFrameScope frame(method);
        return method->m_Invoker(object, arguments);
    }
    catch (const ThrownScriptingException& thrown)
    {
        if (exceptionOut != nullptr)
            *exceptionOut = thrown.GetException();
        return nullptr;
    }
}

// ---- Fields ----

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return field != nullptr ? field->m_Name.c_str() : nullptr;
}

std::uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return field != nullptr ? field->m_Flags : 0;
}

ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return field != nullptr ? field->m_Parent : nullptr;
}

std::uint32_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return field != nullptr ? field->m_Offset : 0;
}

ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return field != nullptr ? TypeOf(field->m_TypeClass) : nullptr;
}

bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field != nullptr && FindAttribute(field->m_Attributes, attributeClass) != nullptr;
}

ScriptingObjectPtr ScriptingFieldGetAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field != nullptr ? Instantiate(FindAttribute(field->m_Attributes, attributeClass)) : nullptr;
}

void* ScriptingFieldGetStaticAddress(ScriptingFieldPtr field)
{
    return field != nullptr ? field->m_StaticAddress : nullptr;
}

bool IsPublicFieldAccess(std::uint32_t flags)
{
    return (flags & 0xF) == kFieldAttributePublic;
}

std::string UnsupportedEnumTypeMessage(ScriptingFieldPtr field)
{
    if (field == nullptr)
        return {};
    char* typeName = ScriptingTypeGetName(ScriptingFieldGetType(field));
    const char* className = field->m_Parent != nullptr ? field->m_Parent->m_Name.c_str() : "";
    int length = std::snprintf(nullptr, 0, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                               typeName != nullptr ? typeName : "", field->m_Name.c_str(), className);
    std::string message(std::size_t(length > 0 ? length : 0), '\0');
    std::snprintf(message.data(), message.size() + 1, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                  typeName != nullptr ? typeName : "", field->m_Name.c_str(), className);
    ScriptingFree(typeName);
    return message;
}

// ---- Constructors ----

namespace
{
    // The nearest parameterless constructor up the class chain: a class
    // without one of its own runs its base's.
    ScriptingMethodPtr FindDefaultConstructor(ScriptingClassPtr klass)
    {
        for (ScriptingClassPtr current = klass; current != nullptr; current = current->m_Parent)
        {
            for (ScriptingMethodPtr method : current->m_Methods)
            {
                if (method->m_Name == ".ctor" && method->m_ParameterClasses.empty() &&
                    (method->m_Flags & kMethodAttributeStatic) == 0)
                    return method;
            }
        }
        return nullptr;
    }
}

void RunScriptingDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    if (ScriptingMethodPtr constructor = FindDefaultConstructor(object->GetScriptingClass()))
        constructor->m_Invoker(object, nullptr);
}

void RunScriptingDefaultConstructorCatching(ScriptingObjectPtr object, ScriptingExceptionPtr* exceptionOut)
{
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    if (object == nullptr)
        return;
    InvokeScriptingMethod(FindDefaultConstructor(object->GetScriptingClass()), object, nullptr, exceptionOut);
}

// ---- Reflection over boxed values ----

const char* ScriptingMethodGetParameterName(ScriptingMethodPtr method, int index)
{
    if (method == nullptr || index < 0 || std::size_t(index) >= method->m_ParameterNames.size())
        return "";
    return method->m_ParameterNames[std::size_t(index)].c_str();
}

bool ScriptingMethodParameterIsByRef(ScriptingMethodPtr method, int index)
{
    return method != nullptr && index >= 0 && std::size_t(index) < method->m_ParameterByRef.size() &&
           method->m_ParameterByRef[std::size_t(index)];
}

bool ScriptingValueFitsClass(ScriptingObjectPtr value, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    if (value == nullptr)
        return true;
    ScriptingClassPtr own = GetScriptingObjectClass(value);
    if (klass->m_IsValueType)
        return own == klass;
    return klass == GetScriptingCorlibClasses().m_Object || ScriptingClassIsSubclassOf(own, klass);
}

bool InvokeScriptingMethodBoxed(ScriptingMethodPtr method, ScriptingObjectPtr object, ScriptingObjectPtr* arguments,
                                int count, ScriptingObjectPtr* resultOut)
{
    if (resultOut != nullptr)
        *resultOut = nullptr;
    if (method == nullptr || method->m_Invoker == nullptr || count != int(method->m_ParameterClasses.size()))
        return false;
    std::vector<ScriptingClassPtr> classes(std::size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        classes[std::size_t(i)] = method->m_ParameterClasses[std::size_t(i)]();
        if (!ScriptingValueFitsClass(arguments[i], classes[std::size_t(i)]))
            return false;
    }
    // Value arguments travel as the address of a value. Each gets a fresh
    // box, so a ref parameter never writes into a box someone else holds;
    // a managed array held on this stack keeps the boxes alive.
    std::vector<void*> entries(std::size_t(count) + 1, nullptr);
    ScriptingFrameScope frame(method);
    if (count == 0)
    {
        ScriptingObjectPtr result = method->m_Invoker(object, entries.data());
        if (resultOut != nullptr)
            *resultOut = result;
        return true;
    }
    ScriptingArrayPtr boxes = NewScriptingArray(GetScriptingCorlibClasses().m_Object, 0, count);
    if (boxes == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr klass = classes[std::size_t(i)];
        const bool byRef = ScriptingMethodParameterIsByRef(method, i);
        if (klass->m_IsValueType)
        {
            ScriptingObjectPtr box = NewScriptingObject(klass);
            if (box == nullptr)
                return false;
            if (arguments[i] != nullptr)
                std::memcpy(UnboxScriptingObject(box), UnboxScriptingObject(arguments[i]), klass->m_ValueSize);
            ScriptingArraySetReference(boxes, i, box);
            entries[std::size_t(i)] = UnboxScriptingObject(box);
        }
        else
            entries[std::size_t(i)] = byRef ? static_cast<void*>(&arguments[i]) : static_cast<void*>(arguments[i]);
    }
    ScriptingObjectPtr result = method->m_Invoker(object, entries.data());
    for (int i = 0; i < count; ++i)
    {
        if (ScriptingMethodParameterIsByRef(method, i) && ScriptingArrayGetReference(boxes, i) != nullptr)
            arguments[i] = ScriptingArrayGetReference(boxes, i);
    }
    if (resultOut != nullptr)
        *resultOut = result;
    return true;
}

ScriptingObjectPtr ScriptingFieldGetValueBoxed(ScriptingFieldPtr field, ScriptingObjectPtr object)
{
    if (field == nullptr || field->m_TypeClass == nullptr)
        return nullptr;
    const void* address = nullptr;
    if ((field->m_Flags & kFieldAttributeStatic) != 0)
        address = field->m_StaticAddress;
    else if (object != nullptr)
        address = reinterpret_cast<const char*>(object) + field->m_Offset;
    return address != nullptr ? BoxScriptingValue(field->m_TypeClass(), address) : nullptr;
}

void ScriptingFieldSetValueBoxed(ScriptingFieldPtr field, ScriptingObjectPtr object, ScriptingObjectPtr value)
{
    if (field == nullptr || field->m_TypeClass == nullptr)
        return;
    void* address = nullptr;
    if ((field->m_Flags & kFieldAttributeStatic) != 0)
        address = field->m_StaticAddress;
    else if (object != nullptr)
        address = reinterpret_cast<char*>(object) + field->m_Offset;
    if (address != nullptr)
        UnboxScriptingValueInto(field->m_TypeClass(), value, address);
}

ScriptingObjectPtr ScriptingPropertyGetValueBoxed(ScriptingProperty* property, ScriptingObjectPtr object)
{
    if (property == nullptr || property->m_Getter == nullptr || property->m_Getter->m_Invoker == nullptr)
        return nullptr;
    return property->m_Getter->m_Invoker(object, nullptr);
}

void ScriptingPropertySetValueBoxed(ScriptingProperty* property, ScriptingObjectPtr object, ScriptingObjectPtr value)
{
    if (property == nullptr || property->m_Setter == nullptr)
        return;
    ScriptingObjectPtr arguments[1] = {value};
    InvokeScriptingMethodBoxed(property->m_Setter, object, arguments, 1, nullptr);
}
