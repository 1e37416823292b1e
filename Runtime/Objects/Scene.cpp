#include "Runtime/Objects/Scene.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"

namespace
{
constexpr int kManagerBucket = 0;

int GetManagerSlotClassID(int index)
{
    return GetManagerContext().m_ManagerClassIDs[Scene::kFirstManagerTableSlot + index];
}

std::string SceneNameFromPath(const char* path)
{
    return PathRemoveExtension(PathLastComponent(path != nullptr ? path : ""));
}
} // namespace

Scene::Scene(const char* path, const char* assetPath, const GUID& guid, std::int32_t buildIndex)
    : m_Handle(NextRuntimeInstanceID()), m_Path(path != nullptr ? path : "", kMemSceneManager),
      m_Name(SceneNameFromPath(path).c_str(), kMemSceneManager),
      m_AssetPath(assetPath != nullptr ? assetPath : "", kMemSceneManager), m_GUID(guid), m_BuildIndex(buildIndex)
{
    m_Roots.MakeEmptyHead();
}

Scene::~Scene()
{
    UnlinkAllRootTransforms();
}

// Managers -------------------------------------------------------------------

std::int32_t Scene::GetManagerInstanceID(int index) const
{
    return index >= 0 && index < kManagerCount ? m_Managers[index] : 0;
}

GameManager* Scene::GetManager(int index) const
{
    return ObjectCast<GameManager>(DereferenceInstanceID(GetManagerInstanceID(index)));
}

void Scene::AssignSceneManagers(AwakeFromLoadQueue& loadedObjects)
{
    for (std::int32_t& id : m_Managers)
        id = 0;

    const dynamic_array<AwakeFromLoadQueue::Item>& managers = loadedObjects.GetBucketItems(kManagerBucket);
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const int classID = GetManagerSlotClassID(slot);
        for (const AwakeFromLoadQueue::Item& item : managers)
        {
            if (item.classID != classID)
                continue;
            if (GetManager(slot) != nullptr)
            {
                const std::string message =
                    Format("Multiple managers are loaded of type: %s", ClassIDToName(classID));
                ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, item.instanceID);
                continue;
            }
            Object* object = DereferenceInstanceID(item.instanceID);
            if (object != nullptr && object->IsDerivedFrom(LevelGameManager::kClassID))
                m_Managers[slot] = item.instanceID;
        }
    }
    CreateMissingSceneManagers();
}

void Scene::CreateMissingSceneManagers()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const int classID = GetManagerSlotClassID(slot);
        if (classID == -1 || GetManager(slot) != nullptr)
            continue;
        Object* manager = Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->FinishLoad(AwakeFromLoadMode::Default);
        manager->SetName(ClassIDToName(classID));
        m_Managers[slot] = manager->GetInstanceID();
    }
}

void Scene::InstallSceneManagers() const
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (GameManager* manager = GetManager(slot))
            SetGlobalManager(kFirstManagerTableSlot + slot, manager);
    }
}

// Root list ------------------------------------------------------------------

void Scene::AddRootTransform(Transform& transform)
{
    SceneRootLink& link = transform.GetSceneRootLink();
    // A root listed by another scene would be unloaded with that scene:
    // take it out of that list first.
    if (link.IsLinked() && transform.GetSceneInternal() != this)
        link.Unlink();
    if (!link.IsLinked())
        link.InsertAfter(m_Roots);
    transform.SetSceneInternal(this);
}

void Scene::RemoveRootTransform(Transform& transform)
{
    SceneRootLink& link = transform.GetSceneRootLink();
    if (link.IsLinked())
        link.Unlink();
    transform.SetSceneInternal(nullptr);
}

std::size_t Scene::GetRootTransformCount() const
{
    std::size_t count = 0;
    for (const SceneRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        ++count;
    return count;
}

Transform* Scene::GetOldestRootTransform() const
{
    return !m_Roots.IsEmptyHead() ? m_Roots.prev->owner : nullptr;
}

void Scene::GetRootTransforms(dynamic_array<Transform*>& out) const
{
    out.clear();
    for (const SceneRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        out.push_back(link->owner);
}

void Scene::UnlinkAllRootTransforms()
{
    while (!m_Roots.IsEmptyHead())
    {
        SceneRootLink* link = m_Roots.next;
        link->Unlink();
        if (link->owner != nullptr)
            link->owner->SetSceneInternal(nullptr);
    }
}

void Scene::TakeRootTransformsFrom(Scene& source)
{
    if (&source == this)
        return;
    // Oldest first, each to the front: source's order ends up in front of
    // this scene's roots.
    while (!source.m_Roots.IsEmptyHead())
    {
        SceneRootLink* link = source.m_Roots.prev;
        link->Unlink();
        link->InsertAfter(m_Roots);
        if (link->owner != nullptr)
            link->owner->SetSceneInternal(this);
    }
}

// Transform scene links --------------------------------------------------------

void LeaveSceneRootList(Transform& transform)
{
    if (Scene* scene = transform.GetSceneInternal())
        scene->RemoveRootTransform(transform);
    else
        transform.GetSceneRootLink().Unlink();
}

void MoveTransformToScene(Transform& transform, Scene* scene)
{
    LeaveSceneRootList(transform);
    if (scene != nullptr)
        scene->AddRootTransform(transform);
}
