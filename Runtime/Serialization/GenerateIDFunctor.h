#pragma once
// GenerateIDFunctor: receives every object reference that a reference-remap
// transfer visits, with the meta flags accumulated on the way to it, and
// returns the instance id to keep (the same id to keep the reference).
//
// Functors live on their users' stacks; the base has no virtual destructor
// and is never deleted through.

#include "Runtime/Core/Containers/LabelledContainers.h"

#include <cstddef>
#include <cstdint>

class GenerateIDFunctor
{
public:
    virtual int MapInstanceID(int instanceID, std::uint32_t metaFlags) = 0;

protected:
    GenerateIDFunctor() = default;
    GenerateIDFunctor(const GenerateIDFunctor&) = default;
    GenerateIDFunctor& operator=(const GenerateIDFunctor&) = default;
    ~GenerateIDFunctor() = default;
};

// Maps ids through a table of {source id, new id} sorted ascending by source
// id (its owner sorts it); ids not in the table stay.
class RemapFunctorTempRemapTable final : public GenerateIDFunctor
{
public:
    struct Entry
    {
        int sourceID;
        int newID;
    };

    RemapFunctorTempRemapTable(const Entry* entries, std::size_t count) : m_Entries(entries), m_Count(count) {}
    int MapInstanceID(int instanceID, std::uint32_t metaFlags) override;

private:
    const Entry* m_Entries;
    std::size_t m_Count;
};

using InstanceIDSet = LabelledSet<int, kMemSerialization>;

// Collects every object reachable through references whose accumulated meta
// flags hold kStrongReferenceMetaFlag, depth-first, each object once. Ids
// that resolve to no object are skipped. May load objects through the
// persistent manager.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet& ids) : m_IDs(ids) {}
    virtual ~IDCollectorFunctor() = default;
    int MapInstanceID(int instanceID, std::uint32_t metaFlags) override;

private:
    InstanceIDSet& m_IDs;
};
