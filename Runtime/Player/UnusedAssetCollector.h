#pragma once
// UnusedAssetCollector: one collection of unreferenced assets. It holds the
// candidate objects (one record each: object, class id and flag bits), the
// map from instance id to candidate of the unmarked ones, and the stack of
// marked candidates whose references are still to be followed. The
// reachability hooks (GlobalCallbacks::unusedAssetCollection and the
// objects' own walks) call MarkInstanceID for every object they reach.
//
// Lives on the collecting code's stack for one collection; main thread only.
// Its memory comes from the temporary allocator.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Forward.h"

#include <cstdint>
#include <memory>

class UnusedAssetCollector
{
public:
    struct Candidate
    {
        Object* object;
        std::uint32_t flags;
    };
    static constexpr std::uint32_t kClassIDMask = 0x1FFFFFFFu;
    static constexpr std::uint32_t kMarkedBit = 1u << 29;
    static constexpr std::uint32_t kPersistentBit = 1u << 30;
    static constexpr std::uint32_t kDontUnloadBit = 1u << 31;

    UnusedAssetCollector();
    ~UnusedAssetCollector();
    UnusedAssetCollector(const UnusedAssetCollector&) = delete;
    UnusedAssetCollector& operator=(const UnusedAssetCollector&) = delete;

    // Adds the loaded object of the id as an unmarked candidate and enters it
    // into the map (an id of no loaded object is still tracked by its id).
    void Track(int instanceID);
    bool IsMarked(int instanceID) const;

    // Marks the candidate of the id and queues it for visiting unless its
    // class refers to no other object; ids of 0, of no candidate and of
    // marked candidates are ignored.
    static void MarkInstanceID(int instanceID, UnusedAssetCollector& collector);

    // True for classes that refer to no other object (never visited).
    static bool IsLeafClass(int classID);

    // The collection's steps (UnusedAssets.cpp).
    dynamic_array<Candidate>& GetCandidates() { return m_Candidates; }
    // Enters the candidate's id into the map.
    void MapCandidate(std::size_t index, int instanceID);
    void ReserveMap(std::size_t count);
    // Sets the mark bit and pushes the candidate unless it is a leaf.
    void MarkCandidate(std::size_t index);
    bool PopMarked(std::size_t& index);

private:
    struct CandidateMap;

    dynamic_array<Candidate> m_Candidates;
    dynamic_array<std::uint32_t> m_Stack;
    std::unique_ptr<CandidateMap> m_Map;
};
