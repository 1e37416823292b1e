// Serialized files from outside: the header and metadata parser, then every
// object read into a preload data object (the safe reader when the file
// has type trees, the stream readers otherwise); then, as a scene load does,
// the whole file (game objects, components, transforms) loaded through the
// persistent manager, which reads each object as its own class, links what
// they reference and wakes them. Nothing may read or write outside its
// buffers, allocate from an unchecked count, or loop without bound.
//
// Layout of an input: byte 0 (bit 0 set: also load through the persistent
// manager), then the file. The seed corpus (`make fuzz` makes it with the
// serialized writer) holds files of every layout version, with and without
// type trees, both byte orders.

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "fuzz/FuzzRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
class OwningMemoryReader final : public CacheReaderBase
{
public:
    OwningMemoryReader(const std::uint8_t* data, std::size_t size) : m_Bytes(kMemTempAlloc), m_Reader(m_Bytes)
    {
        m_Bytes.assign(data, data + size);
    }
    void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) override
    {
        m_Reader.ReadRange(destination, position, size);
    }
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        m_Reader.AcquireBlock(block, begin, end);
    }
    void ReleaseBlock(std::int32_t block) override { m_Reader.ReleaseBlock(block); }
    std::uint64_t GetBlockSize() const override { return m_Reader.GetBlockSize(); }
    const char* GetStoreName() const override { return "fuzz"; }
    std::uint64_t GetStoreLength() const override { return m_Bytes.size(); }

private:
    dynamic_array<std::uint8_t> m_Bytes;
    MemoryCacheReader m_Reader;
};

int s_File = -1;
std::string s_Path;

// Objects that exist before any input (managers made by the start-up).
std::vector<int>* s_StartObjects = nullptr;

std::vector<int> LiveInstanceIDs()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, objects, ObjectOrder::ByInstanceID);
    std::vector<int> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}

// A root's hierarchy against its tree: the used sequence from slot 0 is the
// depth-first order of the children lists, every slot names the transform
// that names it back, with its father's slot and its exact subtree count,
// and the free list holds exactly the other slots.
const char* RootHierarchyFault(const Transform& root)
{
    const TransformHierarchy& hierarchy = *root.GetTransformAccess().hierarchy;
    struct Node
    {
        const Transform* transform;
        std::size_t fatherPosition;
    };
    std::vector<Node> order;
    std::vector<Node> pending{Node{&root, 0}};
    while (!pending.empty())
    {
        const Node current = pending.back();
        pending.pop_back();
        const std::size_t position = order.size();
        order.push_back(current);
        if (order.size() > hierarchy.capacity)
            return "more transforms in the tree than slots";
        const dynamic_array<Transform*>& children = current.transform->GetChildrenInternal();
        for (std::size_t i = children.size(); i > 0; --i)
            pending.push_back(Node{children[i - 1], position});
    }
    std::vector<std::uint32_t> sizes(order.size(), 1);
    for (std::size_t i = order.size(); i-- > 1;)
        sizes[order[i].fatherPosition] += sizes[i];

    std::vector<std::int32_t> slots;
    std::int32_t slot = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        const Transform& expected = *order[i].transform;
        if (slot < 0 || std::uint32_t(slot) >= hierarchy.capacity || hierarchy.transforms[slot] != &expected)
            return "the sequence differs from the children lists";
        const TransformAccess own = expected.GetTransformAccess();
        const std::int32_t fatherSlot = i == 0 ? -1 : slots[order[i].fatherPosition];
        if (own.hierarchy != &hierarchy || own.index != slot || hierarchy.parentIndices[slot] != fatherSlot ||
            hierarchy.deepChildCounts[slot] != sizes[i])
            return "a slot's transform, father or subtree count is wrong";
        slots.push_back(slot);
        const std::int32_t next = hierarchy.nextIndices[slot];
        if (next != -1 && (std::uint32_t(next) >= hierarchy.capacity || hierarchy.prevIndices[next] != slot))
            return "broken sequence links";
        slot = next;
    }
    if (slot != -1)
        return "the sequence goes on past the root's subtree";
    std::uint32_t free = 0;
    for (std::int32_t f = hierarchy.firstFreeIndex; f != -1; f = hierarchy.nextIndices[f])
    {
        if (std::uint32_t(f) >= hierarchy.capacity || ++free > hierarchy.capacity)
            return "broken free list";
    }
    return free + order.size() == hierarchy.capacity ? nullptr : "slots neither used nor free";
}

// The tree links and the packed hierarchies of every live transform agree
// after the load and after each destruction: each child names its father
// once and is listed by it, fathers lead to a root, and each root's
// hierarchy matches its tree. A break is trapped at once, so the input that
// causes it is the one reported rather than a later one that trips over it.
[[noreturn]] void HierarchyBroken(const Transform& transform, const char* fault)
{
    std::fprintf(stderr, "transform %d: %s\n", transform.GetInstanceID(), fault);
    __builtin_trap();
}

void CheckTransformHierarchies()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClassID(Transform::kClassID, objects, ObjectOrder::ByInstanceID);
    for (Object* object : objects)
    {
        const Transform& transform = *static_cast<const Transform*>(object);
        const dynamic_array<Transform*>& children = transform.GetChildrenInternal();
        for (std::size_t i = 0; i < children.size(); ++i)
        {
            if (children[i] == nullptr || children[i]->GetParent() != &transform)
                HierarchyBroken(transform, "a child names another father");
            if (std::find(children.begin() + std::ptrdiff_t(i) + 1, children.end(), children[i]) != children.end())
                HierarchyBroken(transform, "a child is listed twice");
        }
        const Transform* father = transform.GetParent();
        if (father != nullptr)
        {
            const dynamic_array<Transform*>& siblings = father->GetChildrenInternal();
            if (std::find(siblings.begin(), siblings.end(), &transform) == siblings.end())
                HierarchyBroken(transform, "its father does not list it");
            if (father->HasHierarchy() != transform.HasHierarchy())
                HierarchyBroken(transform, "only one of it and its father has a hierarchy");
        }
        std::size_t depth = 0;
        for (const Transform* up = father; up != nullptr; up = up->GetParent())
        {
            if (++depth > objects.size())
                HierarchyBroken(transform, "its fathers form a cycle");
        }
        if (father != nullptr || !transform.HasHierarchy())
            continue;
        if (transform.GetTransformAccess().index != 0)
            HierarchyBroken(transform, "a root outside slot 0");
        if (const char* fault = RootHierarchyFault(transform))
            HierarchyBroken(transform, fault);
    }
}

// The whole file loaded as a scene load does (game objects, their
// components and transforms, and whatever else it holds, linked and woken),
// then everything it brought destroyed and the file forgotten.
void LoadThroughPersistentManager()
{
    PersistentManager& manager = GetPersistentManager();
    const char* path = s_Path.c_str();
    {
        Mutex::AutoLock lock(manager.GetMutex());
        LoadProgress progress;
        (void)manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, true, progress);
        manager.IntegrateAllThreadedObjects();
    }
    CheckTransformHierarchies();

    std::vector<int> loaded;
    for (int id : LiveInstanceIDs())
    {
        if (!std::binary_search(s_StartObjects->begin(), s_StartObjects->end(), id))
            loaded.push_back(id);
    }
    // Game objects first: each takes its components along.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int id : loaded)
        {
            Object* alive = FindObjectInIDMap(id);
            if (alive == nullptr || (pass == 0) != alive->IsDerivedFrom(GameObject::kClassID))
                continue;
            if (pass == 0)
                DestroyObject(alive, true);
            else
                DestroyObjectHighLevel(alive);
            CheckTransformHierarchies();
        }
    }
    manager.UnloadStream(path, true);
    manager.ForgetFileMappings(path);

    // Every input must leave the engine as it found it: an object that
    // outlives its input could hold links into freed memory that a later
    // input trips over, and such a crash would not reproduce from one input.
    if (LiveInstanceIDs() != *s_StartObjects || manager.GetActivationQueueSize() != 0)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleStream(nullptr);
    CreateObjectRegistry();
    CreateEventManager();
    RegisterFuzzRendererClass();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    RegisterBuiltinConversions();
    CreateFileSystem();
    CreateAsyncReadManager();
    CreatePersistentManager();
    s_File = memfd_create("serialized", 0);
    s_Path = "/proc/self/fd/" + std::to_string(s_File);
    s_StartObjects = new std::vector<int>(LiveInstanceIDs());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool persistent = (data[0] & 1) != 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);

    void* memory = LabelledAlloc(sizeof(SerializedFile), alignof(SerializedFile), kMemSerialization, 0, "", 0);
    SerializedFile* file = new (memory) SerializedFile();
    const int result = file->InitializeRead(
        "fuzz.assets", std::make_unique<OwningMemoryReader>(bytes.data(), bytes.size()), nullptr, 0, 0, -1);
    if (result == kSerializedFileOK)
    {
        ClassIDSet classes;
        file->GetClassIDsInFile(classes);
        dynamic_array<LocalIdentifierInFileType> ids(kMemTempAlloc);
        file->GetAllFileIDs(ids);
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            Object* object = Produce(PreloadData::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default);
            const TypeTree* tree = nullptr;
            bool safeRead = false;
            file->ReadObject(info.localID, 0, false, &tree, &safeRead, *object);
            DestroyObjectHighLevel(object);
        }
    }
    file->Release();

    if (persistent && result == kSerializedFileOK)
    {
        if (ftruncate(s_File, 0) != 0 || pwrite(s_File, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
            return 0;
        LoadThroughPersistentManager();
    }
    return 0;
}
