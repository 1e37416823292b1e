/*
 * Scores every transform of a hierarchy as a possible avatar root and picks the best.
 * FindAvatarRoot flattens the hierarchy into a list, then scores each entry either by walking
 * skeleton and transforms down together or by comparing the names of direct children. The path
 * walk hands each matched child's register to the next level, so a path is hashed one name at a
 * time and never built as a string.
 */
#include "Runtime/Animation/AvatarRootSearch.h"

#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>

namespace
{
const char* NameOf(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// Pre-order: a transform comes before its descendants, which both the tie-break and the early stop
// of FindAvatarRoot rely on.
void CollectHierarchy(Transform& transform, dynamic_array<Transform*>& list)
{
    list.push_back(&transform);
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(*transform.GetChild(i), list);
}
} // namespace

std::uint32_t AppendPathHash(const std::uint32_t* pathRegister, const char* name)
{
    // The register stays uncomplemented so it can be extended: appending "Hips" and then "Spine"
    // gives the register of "Hips/Spine".
    std::uint32_t r = *pathRegister;
    if (r != kRootPathRegister)
        r = CRC32Update(r, "/", 1);
    return CRC32Update(r, name, std::strlen(name));
}

Transform* FindChildByPathHash(const Transform& transform, const std::uint32_t* parentRegister, std::uint32_t id,
                               std::uint32_t* out, std::int32_t start)
{
    const std::size_t count = transform.GetChildrenCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        // With three children and start 2 the order is 2, 0, 1. Without children the loop never
        // runs, so nothing is divided by zero.
        Transform* child = transform.GetChild((std::size_t(start) + i) % count);
        const std::uint32_t r = AppendPathHash(parentRegister, NameOf(*child));
        if (~r == id)
        {
            *out = r;
            return child;
        }
    }
    return nullptr;
}

std::int32_t CountPathMatches(const Transform& transform, const rotavex::Skeleton& skeleton, std::int32_t parentNode,
                              const std::uint32_t* transformRegister)
{
    std::int32_t total = 0;
    std::int32_t matched = 0;
    const rotavex::SkeletonNode* nodes = skeleton.m_Node.Get();
    const std::uint32_t* ids = skeleton.m_ID.Get();
    // Starting at the parent's own index relies on no node being stored before its parent.
    for (std::uint32_t k = std::uint32_t(parentNode < 0 ? 0 : parentNode); k < skeleton.m_Count; ++k)
    {
        if (nodes[k].m_ParentId != parentNode)
            continue;
        std::uint32_t r = 0;
        // The matches so far are only a hint where to look: siblings in skeleton order are found
        // at the first try.
        Transform* child = FindChildByPathHash(transform, transformRegister, ids[k], &r, matched);
        // The nodes below a missing one are not searched, so they add nothing.
        if (child == nullptr)
            continue;
        total += CountPathMatches(*child, skeleton, std::int32_t(k), &r) + 1;
        ++matched;
    }
    return total;
}

std::int32_t CountNameMatches(const Transform& transform, const rotavex::Skeleton& skeleton,
                              const std::uint32_t* nameIDs)
{
    std::int32_t count = 0;
    for (std::size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        const char* name = NameOf(*transform.GetChild(c));
        const std::uint32_t hash = ComputeCRC32(name, std::strlen(name));
        for (std::uint32_t i = 0; i < skeleton.m_Count; ++i)
            if (nameIDs[i] == hash)
                ++count;
    }
    return count;
}

Transform* FindAvatarRoot(const rotavex::Skeleton& skeleton, const std::uint32_t* nameIDs, Transform& root,
                          bool pathMode)
{
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    candidates.reserve(2 * std::size_t(skeleton.m_Count));
    CollectHierarchy(root, candidates);
    Transform* best = nullptr;
    std::int32_t score = 0;
    const std::int32_t count = std::int32_t(candidates.size());
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::uint32_t rootRegister = kRootPathRegister;
        const std::int32_t s = pathMode ? CountPathMatches(*candidates[std::size_t(i)], skeleton, 0, &rootRegister)
                                        : (nameIDs != nullptr
                                               ? CountNameMatches(*candidates[std::size_t(i)], skeleton, nameIDs)
                                               : 0);
        // Strictly greater: a tie keeps the earlier candidate, and a score of 0 leaves the result
        // null.
        if (s > score)
        {
            best = candidates[std::size_t(i)];
            score = s;
        }
        // No later candidate can score more than the candidates left.
        if (score >= count - 1 - i)
            break;
    }
    return best;
}
