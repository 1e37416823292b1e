/*
 * Maps animated properties to getter and setter functions through parallel arrays indexed by slot.
 * Register fills the next slot, GenerateBinding turns an attribute name into the hash stored in a
 * binding, and BindValue resolves that hash to a slot. The float accessors then use the slot
 * directly, so a curve must be bound before it is read or written.
 */
#include "Runtime/Player/GenericPropertyBinding.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>

namespace
{
std::uint32_t HashName(const char* name, std::size_t length)
{
    return ComputeCRC32(name, length);
}
}  // namespace

bool GenericPropertyBinding::Register(const char* name, std::uint32_t kind, Getter getter, Setter setter)
{
    if (m_Count >= kMaxProperties)
    {
        ReportLogEntry("GenericPropertyBinding: no room for another property (16 at most)", 0, __FILE__, __LINE__,
                       kLogModeError, 0);
        return false;
    }
    // Only the hash is kept, so the name need not outlive the call. If two names share a hash,
    // FindSlot answers the earlier slot.
    m_NameHashes[m_Count] = HashName(name, std::strlen(name));
    m_Kinds[m_Count] = kind;
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    ++m_Count;
    return true;
}

int GenericPropertyBinding::FindSlot(std::uint32_t hash) const
{
    for (std::uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_NameHashes[i] == hash)
            return static_cast<int>(i);
    }
    return -1;
}

// No range or null check: customIndex must come from a successful BindValue on this object, and
// targetObject must be set.
float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return m_Getters[bound.customIndex](*bound.targetObject, bound);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    m_Setters[bound.customIndex](*bound.targetObject, bound, value);
}

// Does nothing, since GenerateBinding and BindValue both refuse object reference curves.
void GenericPropertyBinding::SetPPtrValue(const BoundCurve& bound, int instanceID) const
{
    (void)bound;
    (void)instanceID;
}

int GenericPropertyBinding::GetPPtrValue(const BoundCurve& bound) const
{
    (void)bound;
    return 0;
}

bool GenericPropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                             GenericBinding& binding) const
{
    if (isPPtrCurve)
        return false;
    const std::uint32_t hash = HashName(attribute.data(), attribute.size());
    if (FindSlot(hash) < 0)
        return false;
    binding.attribute = hash;
    return true;
}

int GenericPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    (void)target;
    const int slot = FindSlot(binding.attribute);
    if (slot < 0 || binding.isPPtrCurve != 0)
        return -1;
    // Written only on success; a refused binding leaves the curve as it was.
    bound.customIndex = slot;
    return static_cast<int>(m_Kinds[slot]);
}
