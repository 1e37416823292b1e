#pragma once
// The process-wide registry that turns the records naming animated values
// into writable targets: the bindings other subsystems register under their
// custom types, and the animatable-field tables per component and script
// class. Created at engine start-up and freed at shutdown; main thread only,
// no locks. A registration outside the tables is refused with an error.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Player/AnimationBinding.h"

#include <cstdint>

class Transform;

class GenericAnimationBindingCache
{
public:
    static constexpr int kCustomTypeCount = 29;
    static constexpr int kClassTableCount = 327;
    static constexpr int kAnimatorClassID = 95;
    static constexpr int kAnimatorValueCustomType = 8;

    // The animatable fields of one class; filled when first bound.
    struct PropertyTable;

    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();
    GenericAnimationBindingCache(const GenericAnimationBindingCache&) = delete;
    GenericAnimationBindingCache& operator=(const GenericAnimationBindingCache&) = delete;

    void RegisterBinding(int classID, int customType, IAnimationBinding* binding);
    // Builds the record from names; custom bindings claim attributes in
    // registration order, and Animator values come before any of them.
    void CreateGenericBinding(const char* path, int classID, int script, const char* attribute, bool isPPtrCurve,
                              GenericBinding& out) const;

    // Binds a float curve's record on the transform its path names: the
    // value kind (kBindTypeBool, kBindTypeFloat, a class id) or -1, the
    // output then left unbound. Custom types and class ids past the tables
    // stay unbound. The caller clears the output's type and target first.
    int BindGenericBinding(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    // The same for an object-reference curve: the referenced class id or -1.
    int BindPPtrBinding(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    // Null for a custom type outside the table or with nothing registered.
    IAnimationBinding* GetCustomBinding(int customType) const;
    std::uint32_t GetIsActiveHash() const { return m_IsActiveHash; }
    int GetRegistrationCount() const { return static_cast<int>(m_Registrations.size()); }
    int GetScriptTableCount() const { return static_cast<int>(m_ScriptTables.size()); }
    bool HasClassTable(int classID) const
    {
        return classID >= 0 && classID < kClassTableCount && m_ClassTables[classID] != nullptr;
    }
    // Frees the script classes' tables, which die with their scripts; the
    // component classes' tables stay.
    void FlushScriptTables();

private:
    int BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound) const;
    int BindScriptField(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    int BindComponentField(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    struct Registration
    {
        std::int32_t classID;
        std::int32_t customType;
    };
    dynamic_array<Registration> m_Registrations;
    dynamic_array<IAnimationBinding*> m_CustomBindings;
    dynamic_array<PropertyTable*> m_ClassTables;
    dynamic_array<PropertyTable*> m_ScriptTables;
    std::uint32_t m_IsActiveHash;
};

// Null before engine start-up and after shutdown.
GenericAnimationBindingCache* GetGenericAnimationBindingCache();
void CreateGenericAnimationBindingCache();
void DestroyGenericAnimationBindingCache();
