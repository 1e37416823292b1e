#pragma once
// The class registry: one RTTI record per engine class, looked up by class id
// and by class name, the class registration table with each class's
// start-up, post start-up and shutdown callbacks, and the type-index table
// behind IsClassDerivedFrom.
//
// Start-up (main thread, in this order): CreateObjectRegistry (through the
// init/cleanup table), RegisterClassList, InitializeClassRegistry, ...,
// CallClassInitializers; later CallClassPostInitializers. Shutdown:
// CallClassCleanups, then DestroyObjectRegistry. Between start-up and
// shutdown the registry does not change and is read without a lock from any
// thread.
//
// Bad input: lookups of unknown ids and names give null, "", -1 or false and
// log nothing. A second callback registration for one class id logs an error
// and replaces the first.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>
#include <new>

using ObjectFactoryFunction = Object* (*)(MemoryLabel label, ObjectCreationMode mode);
using RegisterRTTIFunction = void (*)();
using ClassCallbackFunction = void (*)();

// One static record per class. typeIndex and descendantCount are filled by
// InitializeClassRegistry.
struct RTTI
{
    RTTI* base;                    // null for Object
    ObjectFactoryFunction factory; // null when the class cannot be produced
    const char* className;
    int classID;
    int size;
    std::uint32_t typeIndex;
    std::uint32_t descendantCount;
    bool isAbstract;
};

struct ClassRegistrationEntry
{
    // Registers the class's RTTI, its base class's first.
    RegisterRTTIFunction registerRTTI;
    ClassCallbackFunction initialize;
    ClassCallbackFunction postInitialize;
    ClassCallbackFunction cleanup;
};

// Registration ---------------------------------------------------------------

// Enters a class's functions into the registration table (grown to hold the
// id). A second registration for an id logs "ClassID: %d is already
// registered. ClassID's have to be unique" and replaces the first.
void RegisterClassCallbacks(int classID, RegisterRTTIFunction registerRTTI, ClassCallbackFunction initialize,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);
// The same for an engine class that leaves its id to a class entered before
// it (tests enter stand-ins first): nothing when the id has an entry.
void RegisterEngineClassCallbacks(int classID, RegisterRTTIFunction registerRTTI, ClassCallbackFunction initialize,
                                  ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);
// Fills the record and enters it into both maps; an id already registered is
// left as it is.
void RegisterRTTI(int classID, RTTI* record, RTTI* baseRecord, const char* className, int size,
                  ObjectFactoryFunction factory, bool isAbstract);
// Runs the registration entry's registerRTTI for the class unless its RTTI is
// registered already; classes without an entry of their own fall back to the
// system class table (ClassList.h). For registerRTTI functions that must put
// their base class first.
void EnsureClassRTTIRegistered(int classID);
// True when the registration table holds functions for the id.
bool HasClassRegistrationEntry(int classID);

// Lookups --------------------------------------------------------------------

RTTI* FindRTTIByClassID(int classID);
// "" for an unregistered id.
const char* ClassIDToName(int classID);
// Case-sensitive; -1 for an unknown name or null.
int ClassNameToID(const char* className);
// The name of the class in the object's header word, or "".
const char* GetObjectClassName(const Object* object);
// The base class's id, 0 for Object's direct subclasses; registered ids only
// (-1 otherwise).
int GetBaseClassID(int classID);

enum class ClassFilter : int
{
    All = 0,
    OnlyConcrete = 1,
};
// Appends, in ascending id order, every registered class id derived from
// the class, itself included.
void CollectDerivedClassIDs(int classID, dynamic_array<int>& out, ClassFilter filter);

enum class ObjectOrder : int
{
    MapOrder = 0,
    ByInstanceID = 1,
};
// Every registered object whose class derives from the class id. Reads the
// id map without the lock: main thread.
void FindObjectsOfClassID(int classID, dynamic_array<Object*>& out, ObjectOrder order);
void FindInstanceIDsOfClassID(int classID, dynamic_array<int>& out, ObjectOrder order);
// The registered objects and their instance ids in map order, a slice at a
// time, for callers that work on one slice while the next is listed: fills
// at most capacity entries from the bucket the cursor (0 at first) names on,
// moves the cursor past them and returns their number, 0 at the end. Reads
// no object's memory; main thread, and the map must not change meanwhile.
std::size_t ListIDMapSlice(std::size_t& cursor, Object** objects, int* instanceIDs, std::size_t capacity);

// Start-up and shutdown steps ------------------------------------------------

// Points SharedString at the type trees' common strings, then creates the
// registry maps and the id map (when they do not exist yet).
void CreateObjectRegistry();
// Frees the registry maps, the id map and the type-index table.
void DestroyObjectRegistry();
// Registers every class's RTTI in class-id order, then builds the
// type-index table.
void InitializeClassRegistry();
void CallClassInitializers();
void CallClassPostInitializers();
// Runs the shutdown callbacks, then frees the registration table.
void CallClassCleanups();

// The registry facts and the factory of a C++ engine class T, which declares
// them with ORVAN_OBJECT_CLASS. Its registerRTTI is ObjectClass<T>::RegisterRTTI.
template <class T>
struct ObjectClass
{
    static RTTI& GetRTTI()
    {
        static RTTI s_RTTI = {};
        return s_RTTI;
    }

    // Allocates the instance under the label (alignment 16) and constructs
    // it, telling the mode to classes whose constructor asks for it;
    // abstract classes produce nothing.
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        if constexpr (T::kIsAbstract)
        {
            (void)label;
            (void)mode;
            return nullptr;
        }
        else
        {
            void* memory = LabelledNew(sizeof(T), label, 16, "", 0);
            if (memory == nullptr)
                return nullptr;
            if constexpr (requires { new (memory) T(label, mode); })
                return new (memory) T(label, mode);
            else
            {
                (void)mode;
                return new (memory) T(label);
            }
        }
    }

    static void RegisterRTTI()
    {
        using Base = typename T::Super;
        if (FindRTTIByClassID(Base::kClassID) == nullptr)
        {
            if (HasClassRegistrationEntry(Base::kClassID))
                EnsureClassRTTIRegistered(Base::kClassID);
            else
                ObjectClass<Base>::RegisterRTTI();
        }
        ::RegisterRTTI(T::kClassID, &GetRTTI(), FindRTTIByClassID(Base::kClassID), T::kClassName,
                       static_cast<int>(sizeof(T)), &Produce, T::kIsAbstract);
    }
};

// Object itself: class id 0, no factory, abstract.
template <>
void ObjectClass<Object>::RegisterRTTI();

// Declares the registry facts of an engine class inside its definition:
//   class EditorExtension : public Object
//   {
//       ORVAN_OBJECT_CLASS(EditorExtension, Object, 18, "EditorExtension", false)
//   protected:
//       explicit EditorExtension(MemoryLabel label);
//       ~EditorExtension() override;
//   };
// Leaves the access at private.
#define ORVAN_OBJECT_CLASS(ClassName, BaseClass, ClassIDValue, RegisteredName, Abstract) \
public:                                                                                 \
    using Super = BaseClass;                                                            \
    static constexpr int kClassID = ClassIDValue;                                       \
    static constexpr const char* kClassName = RegisteredName;                           \
    static constexpr bool kIsAbstract = Abstract;                                       \
    int GetClassID() const override { return kClassID; }                                \
                                                                                        \
private:                                                                                \
    friend struct ObjectClass<ClassName>;
