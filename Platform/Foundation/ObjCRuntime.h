#pragma once
// Stand-in for the platform's object runtime, as far as native code asks it:
// a registry of named classes, each with a superclass and a metaclass, whose
// instance and class operations (a class operation is an instance operation
// of the metaclass) are found by name, added, replaced and exchanged at run
// time. An operation's implementation is a plain function pointer, cast by
// the caller to the operation's real signature (receiver first, then the
// selector, then the arguments), as on the device. Classes are made and
// registered by the code that owns them; nothing registers itself. Any
// thread (one lock over the registry).

#include <cstddef>

struct objc_class;
struct objc_method;
using Class = objc_class*;
using Method = objc_method*;
// Selectors are their names; two selectors are the same when their texts are.
using SEL = const char*;
using IMP = void (*)();

// The root class "NSObject", registered from the start.
Class NSObjectClass();

// objc_getClass / objc_lookUpClass: a registered class by name, or null.
Class objc_getClass(const char* name);
Class objc_getMetaClass(const char* name);
// A new class under construction (not yet found by name); null when the name
// is taken or the superclass is a metaclass.
Class objc_allocateClassPair(Class superclass, const char* name, std::size_t extraBytes);
void objc_registerClassPair(Class cls);
// Removes a registered class and its metaclass (tests); its methods are gone.
void objc_disposeClassPair(Class cls);

const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
bool class_isMetaClass(Class cls);
// The metaclass of a class (object_getClass on a class object).
Class object_getClass(Class cls);

// The operation of that name on the class or its nearest superclass; null
// when none has it.
Method class_getInstanceMethod(Class cls, SEL name);
Method class_getClassMethod(Class cls, SEL name);
// Adds an operation the class does not define itself (an inherited one is
// overridden); false when the class already has its own of that name.
bool class_addMethod(Class cls, SEL name, IMP imp, const char* types);
// Adds the operation or replaces the implementation of the class's own
// one; answers the implementation replaced, or null.
IMP class_replaceMethod(Class cls, SEL name, IMP imp, const char* types);
// Whether the class or one of its superclasses answers the selector.
bool class_respondsToSelector(Class cls, SEL name);

SEL method_getName(Method method);
IMP method_getImplementation(Method method);
const char* method_getTypeEncoding(Method method);
IMP method_setImplementation(Method method, IMP imp);
void method_exchangeImplementations(Method first, Method second);

// The root object: every instance knows its class. Owned as any C++
// object; the runtime keeps no list of instances.
class NSObject
{
public:
    NSObject() : m_Class(NSObjectClass()) {}
    explicit NSObject(Class cls) : m_Class(cls != nullptr ? cls : NSObjectClass()) {}
    virtual ~NSObject() = default;

    Class getClass() const { return m_Class; }
    // The object's class is the class or one of its subclasses.
    bool isKindOfClass(Class cls) const;
    bool isMemberOfClass(Class cls) const { return cls != nullptr && m_Class == cls; }

private:
    Class m_Class;
};
