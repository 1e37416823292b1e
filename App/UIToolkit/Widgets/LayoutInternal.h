#pragma once
// What the grid and the table share: the child list with its sortings and
// the runtime's list sort. Not for use outside this folder.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace LayoutInternal
{
    using TransformList = System::Collections::Generic::List<Scripting::Ref<OrvanEngine::Transform>>;
    // Above zero puts a after b.
    using Compare = std::function<std::int32_t(const Scripting::Ref<OrvanEngine::Transform>&,
                                               const Scripting::Ref<OrvanEngine::Transform>&)>;

    // The sortings: 0 none, 1 by name, 2 by x, 3 by y from the top.
    std::int32_t CompareByName(const Scripting::Ref<OrvanEngine::Transform>& a,
                               const Scripting::Ref<OrvanEngine::Transform>& b);
    std::int32_t CompareHorizontally(const Scripting::Ref<OrvanEngine::Transform>& a,
                                     const Scripting::Ref<OrvanEngine::Transform>& b);
    std::int32_t CompareVertically(const Scripting::Ref<OrvanEngine::Transform>& a,
                                   const Scripting::Ref<OrvanEngine::Transform>& b);

    // The runtime's list sort: introspective, not stable, and never outside
    // the list whatever the comparison answers.
    void Sort(TransformList& list, const Compare& compare);

    // Sorts by one of the sortings 1-3; 4 uses custom when given, else fallback (the
    // component's own overridable sort). Any other sorting leaves the list as it is.
    void SortBy(TransformList& list, std::int32_t sorting, const Compare& custom, const std::function<void()>& fallback);

    // The direct children of parent in order, without the inactive ones
    // when asked.
    Scripting::Ref<TransformList> Children(const Scripting::Ref<OrvanEngine::Transform>& parent, bool hideInactive);

    // Moves every direct child of parent by -offset: the spring's target
    // for a child that is springing, else its local position.
    void ShiftChildren(const Scripting::Ref<OrvanEngine::Transform>& parent, OrvanEngine::Vector3 offset);
}
