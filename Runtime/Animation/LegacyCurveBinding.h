#pragma once
// How the legacy Animation component binds its clips' curves, which name
// their targets by text (path, class id, attribute, script) rather than by
// hashes: a map that gives every distinct curve identifier a slot, the
// binder that resolves each slot under the component's root (transforms,
// game objects, renderer materials, and everything else through the
// binding registry), the writer of material properties, and the
// process-wide cache of type trees the binder reads fields from.
//
// Main thread only. Bad input: a curve that names nothing leaves its slot
// unbound (targetType 0); nothing is logged. Floats written are refused
// when not finite (see BoundCurveValues.h).

#include "Runtime/Core/Containers/LabelledHashMapAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Player/AnimationBinding.h"

#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <cstdint>
#include <utility>

class MonoScript;
class Object;
class Transform;
class TypeTree;

// A curve's identity. The texts are borrowed from the clips' curves, which
// outlive the map. hash 0 means not computed yet; 0 and 1 never result.
struct CurveID
{
    const char* path = "";
    std::int32_t classID = -1;
    const char* attribute = "";
    MonoScript* script = nullptr;
    std::uint32_t hash = 0;
};

struct CurveIDHasher
{
    std::size_t operator()(const CurveID& id) const { return id.hash; }
};

struct CurveIDEqual
{
    bool operator()(const CurveID& a, const CurveID& b) const;
};

// Identifier to slot; slots are numbered in first-insertion order.
using CurveIDMap = google::dense_hash_map<CurveID, std::int32_t, CurveIDHasher, CurveIDEqual,
                                          LabelledHashMapAllocator<std::pair<const CurveID, std::int32_t>,
                                                                   kMemTempAlloc>>;

// One slot's binding as the Animation component keeps it. Beside the bound
// curve's own kinds: 1-4 a transform's position, rotation, scale and euler
// rotation (written by the component), 8 and 9 material and sprite
// reference fields (never written by a float), and material properties with
// the kind (10 float, 11 vector or colour component, 12 texture
// scale-offset component) in bits 0-3, the property id in bits 4-27 and
// the component in bits 28-31, targetPtr holding the material index.
struct LegacyBoundCurve
{
    BoundCurve bound;
    std::int32_t targetInstanceID = 0;
};

// Class id to the type tree of the first object of that class met; trees
// are built once for the process.
class LegacyTypeTreeCache
{
public:
    LegacyTypeTreeCache();
    ~LegacyTypeTreeCache();
    LegacyTypeTreeCache(const LegacyTypeTreeCache&) = delete;
    LegacyTypeTreeCache& operator=(const LegacyTypeTreeCache&) = delete;

    // Null when the tree could not be made.
    const TypeTree* Get(Object& object);

private:
    struct Entry
    {
        std::int32_t classID;
        TypeTree* tree;
    };
    dynamic_array<Entry> m_Trees;
};

// Null before engine start-up and after shutdown.
LegacyTypeTreeCache* GetLegacyTypeTreeCache();
void CreateLegacyTypeTreeCache();
void DestroyLegacyTypeTreeCache();

// Animated channels of the bound transforms.
enum : std::uint32_t
{
    kLegacyChannelPosition = 1u << 0,
    kLegacyChannelRotation = 1u << 1,
    kLegacyChannelScale = 1u << 3,
};

// The empty and erased keys and room for 1024 identifiers.
void InitCurveIDMap(CurveIDMap& map);
void HashCurveID(CurveID& id);
// Adds the identifier with the next slot when it is new (hashing it first
// when its hash is not computed).
void InsertCurveID(CurveIDMap& map, CurveID& id);
// One bound record per slot; the top-most animated transforms and their
// animated channels.
void BindCurves(LegacyTypeTreeCache& cache, const CurveIDMap& map, Transform& root,
                dynamic_array<LegacyBoundCurve>& bound, dynamic_array<Transform*>& animatedTransforms,
                std::uint32_t& channelMask);
// Keeps one record per slot.
void CompactBoundCurves(const CurveIDMap& map, dynamic_array<LegacyBoundCurve>& bound);
// True when the value was written (transform kinds are the component's and
// report true without a write).
bool SetLegacyFloatValue(const LegacyBoundCurve& record, float value);
