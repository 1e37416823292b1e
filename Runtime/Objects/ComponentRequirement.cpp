#include "Runtime/Objects/ComponentRequirement.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>
#include <set>

namespace
{
// A rule's class: by registered name, or by bare id for the classes that no
// class of this system registers (those rows are kept as data only).
struct RuleClass
{
    const char* name;
    int classID;
};

constexpr RuleClass Named(const char* name)
{
    return {name, -1};
}
constexpr RuleClass Id(int classID)
{
    return {nullptr, classID};
}

struct PairRule
{
    RuleClass subject;
    RuleClass other;
};

// subject requires other.
constexpr PairRule kRequireRules[] = {
    {Named("Renderer"), Named("Transform")},
    {Named("MeshFilter"), Named("Transform")},
    {Named("Camera"), Named("Transform")},
    {Named("Light"), Named("Transform")},
    {Named("SpriteRenderer"), Named("Transform")},
    {Named("Rigidbody"), Named("Transform")},
    {Named("Rigidbody2D"), Named("Transform")},
    {Named("Collider2D"), Named("Transform")},
    {Named("AudioSource"), Named("Transform")},
    {Named("AudioListener"), Named("Transform")},
    {Named("Collider"), Named("Transform")},
    {Named("FlareLayer"), Named("Camera")},
    {Named("GUILayer"), Named("Camera")},
    {Named("Canvas"), Named("RectTransform")},
    // Classes registered by no class of this system.
    {Id(12), Named("Transform")},
    {Id(15), Named("Transform")},
    {Id(76), Named("Transform")},
    {Id(102), Named("Transform")},
    {Id(122), Named("Transform")},
    {Id(133), Named("Transform")},
    {Id(167), Named("Transform")},
    {Id(183), Named("Transform")},
    {Id(198), Named("Transform")},
    {Id(199), Named("Transform")},
    {Id(230), Named("Transform")},
    {Id(102), Named("MeshRenderer")},
    {Id(183), Id(137)},
    {Id(230), Named("Rigidbody2D")},
    {Id(247), Named("Rigidbody2D")},
    {Id(164), Named("AudioBehaviour")},
    {Id(165), Named("AudioBehaviour")},
    {Id(166), Named("AudioBehaviour")},
    {Id(168), Named("AudioBehaviour")},
    {Id(169), Named("AudioBehaviour")},
    {Id(170), Named("AudioBehaviour")},
    {Id(57), Named("Rigidbody")},
    {Id(75), Named("Rigidbody")},
};

// subject conflicts with other (one direction per row; the reverse rows are
// listed where they exist).
constexpr PairRule kConflictRules[] = {
    {Named("MeshFilter"), Named("SpriteRenderer")},
    {Named("MeshRenderer"), Named("SpriteRenderer")},
    {Named("SpriteRenderer"), Named("MeshFilter")},
    {Named("SpriteRenderer"), Named("MeshRenderer")},
    {Named("Rigidbody"), Named("Rigidbody2D")},
    {Named("Rigidbody"), Named("Collider2D")},
    {Named("Collider"), Named("Rigidbody2D")},
    {Named("Collider"), Named("Collider2D")},
    {Named("Rigidbody2D"), Named("Rigidbody")},
    {Named("Rigidbody2D"), Named("Collider")},
    {Named("Collider2D"), Named("Rigidbody")},
    {Named("Collider2D"), Named("Collider")},
    // Classes registered by no class of this system.
    {Named("MeshFilter"), Id(102)},
    {Id(102), Named("MeshFilter")},
    {Named("Rigidbody"), Id(230)},
    {Named("Collider"), Id(230)},
    {Id(57), Named("Rigidbody2D")},
    {Id(57), Named("Collider2D")},
    {Id(57), Id(230)},
    {Id(75), Named("Rigidbody2D")},
    {Id(75), Named("Collider2D")},
    {Id(75), Id(230)},
    {Named("Rigidbody2D"), Id(57)},
    {Named("Rigidbody2D"), Id(75)},
    {Named("Collider2D"), Id(57)},
    {Named("Collider2D"), Id(75)},
    {Id(230), Named("Rigidbody")},
    {Id(230), Named("Collider")},
    {Id(230), Id(57)},
    {Id(230), Id(75)},
    {Id(246), Named("Rigidbody")},
    {Id(246), Named("Collider")},
    {Id(246), Id(57)},
    {Id(248), Named("Rigidbody")},
    {Id(248), Named("Collider")},
    {Id(248), Id(248)},
};

constexpr RuleClass kMultipleAllowed[] = {
    Named("AudioSource"), Named("MonoBehaviour"), Named("NetworkView"), Named("BoxCollider"),
    Named("SphereCollider"), Named("BoxCollider2D"),
    // Classes registered by no class of this system.
    Id(45), Id(58), Id(59), Id(60), Id(64), Id(68), Id(136), Id(138), Id(144), Id(145), Id(153), Id(191), Id(231),
    Id(232), Id(233), Id(234), Id(235), Id(247), Id(254), Id(255), Id(256), Id(257),
};

// One table: sorted keys, each with a run of sorted ids in one pool.
struct ClassIDTable
{
    struct Key
    {
        int classID;
        std::uint32_t offset;
        std::uint32_t count;
    };
    dynamic_array<Key> keys{kMemBaseObject};
    dynamic_array<int> pool{kMemBaseObject};

    void Build(const std::map<int, std::set<int>>& rows)
    {
        for (const auto& [classID, ids] : rows)
        {
            keys.push_back(Key{classID, static_cast<std::uint32_t>(pool.size()), static_cast<std::uint32_t>(ids.size())});
            for (int id : ids)
                pool.push_back(id);
        }
    }

    ClassIDList Find(int classID) const
    {
        const Key* found = std::lower_bound(keys.begin(), keys.end(), classID,
                                            [](const Key& key, int id) { return key.classID < id; });
        if (found == keys.end() || found->classID != classID)
            return {};
        return ClassIDList{pool.data() + found->offset, found->count};
    }
};

struct RequirementCache
{
    ClassIDTable required;
    ClassIDTable conflicting;
    dynamic_array<int> multipleAllowed{kMemBaseObject};
};

RequirementCache* s_Cache = nullptr;

int ResolveRuleClass(const RuleClass& rule)
{
    return rule.name != nullptr ? ClassNameToID(rule.name) : rule.classID;
}

// The class and every registered class derived from it; an unregistered id
// stands for itself alone.
void CollectRuleTargets(int classID, dynamic_array<int>& out)
{
    out.clear();
    CollectDerivedClassIDs(classID, out, ClassFilter::All);
    if (std::find(out.begin(), out.end(), classID) == out.end())
        out.push_back(classID);
}

void BuildPairTable(const PairRule* rules, std::size_t count, ClassIDTable& table)
{
    std::map<int, std::set<int>> rows;
    dynamic_array<int> targets(kMemTempAlloc);
    for (std::size_t i = 0; i < count; ++i)
    {
        const int subject = ResolveRuleClass(rules[i].subject);
        const int other = ResolveRuleClass(rules[i].other);
        if (subject < 0 || other < 0)
            continue;
        CollectRuleTargets(subject, targets);
        for (int target : targets)
            rows[target].insert(other);
    }
    table.Build(rows);
}

const RequirementCache& GetCache()
{
    if (s_Cache != nullptr)
        return *s_Cache;
    // Before the registry knows its classes nothing could be resolved: answer
    // empty lists and build on a later query.
    static const RequirementCache s_Empty;
    if (ClassNameToID("Component") < 0)
            return s_Empty;
    void* memory = LabelledNew(sizeof(RequirementCache), kMemBaseObject, alignof(RequirementCache), "", 0);
    s_Cache = new (memory) RequirementCache();
    BuildPairTable(kRequireRules, std::size(kRequireRules), s_Cache->required);
    BuildPairTable(kConflictRules, std::size(kConflictRules), s_Cache->conflicting);

    std::set<int> multiple;
    dynamic_array<int> targets(kMemTempAlloc);
    for (const RuleClass& rule : kMultipleAllowed)
    {
        const int classID = ResolveRuleClass(rule);
        if (classID < 0)
            continue;
        CollectRuleTargets(classID, targets);
        multiple.insert(targets.begin(), targets.end());
    }
    for (int classID : multiple)
        s_Cache->multipleAllowed.push_back(classID);
    return *s_Cache;
}

void CleanupRequirementCache(void*)
{
    ShutdownComponentRequirements();
}

int s_RequirementCacheRegistered = RegisterInitCleanupStatic(0, nullptr, &CleanupRequirementCache, 0, nullptr);
} // namespace

bool ClassIDList::Contains(int classID) const
{
    return std::binary_search(begin(), end(), classID);
}

ClassIDList GetRequiredComponents(int classID)
{
    return GetCache().required.Find(classID);
}

ClassIDList GetConflictingComponents(int classID)
{
    return GetCache().conflicting.Find(classID);
}

bool IsMultipleComponentsAllowed(int classID)
{
    const dynamic_array<int>& multiple = GetCache().multipleAllowed;
    return std::binary_search(multiple.begin(), multiple.end(), classID);
}

void ShutdownComponentRequirements()
{
    if (s_Cache == nullptr)
        return;
    s_Cache->~RequirementCache();
    LabelledDelete(s_Cache, kMemBaseObject);
    s_Cache = nullptr;
}
