#pragma once
// Finding the transform that plays an avatar's root: the one under which
// the most skeleton nodes are found, by path hashes (the nodes' ids are
// CRC-32s of transform paths below the root, "Hips/Spine") or, for a
// flattened hierarchy, by the CRC-32 of each node's own name among a
// candidate's children. The running path hash here is also the one the
// animator's hierarchy binding hashes paths with.
//
// Main thread (it reads the transform hierarchy); allocates one temporary
// list per search.

#include <cstdint>

class Transform;
namespace rotavex
{
struct Skeleton;
}

// The register of the avatar root, the empty path; a path's id is the
// complement of its register.
constexpr std::uint32_t kRootPathRegister = 0xFFFFFFFFu;

// The register of the path extended by one name: a "/" first unless the
// path is the root's.
std::uint32_t AppendPathHash(const std::uint32_t* pathRegister, const char* name);
// The first child (scanning from start, wrapping) whose path's id is id;
// its register goes to out. Null when none matches.
Transform* FindChildByPathHash(const Transform& transform, const std::uint32_t* parentRegister, std::uint32_t id,
                               std::uint32_t* out, std::int32_t start);
// The skeleton nodes below parentNode found under the transform.
std::int32_t CountPathMatches(const Transform& transform, const rotavex::Skeleton& skeleton, std::int32_t parentNode,
                              const std::uint32_t* transformRegister);
// Pairs of (child, node) whose child's name hashes to the node's name id.
std::int32_t CountNameMatches(const Transform& transform, const rotavex::Skeleton& skeleton,
                              const std::uint32_t* nameIDs);
// Null when no candidate under root matches anything.
Transform* FindAvatarRoot(const rotavex::Skeleton& skeleton, const std::uint32_t* nameIDs, Transform& root,
                          bool pathMode);
