#include "Runtime/Objects/Component.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <type_traits>

namespace Orvan
{
Component::Component(MemoryLabel label) : EditorExtension(label)
{
}

Component::~Component() = default;

void Component::CleanupBeforeDestroy()
{
    if (m_GameObject != nullptr)
        m_GameObject->ForgetDeletedComponent(*this);
    m_GameObject = nullptr;
    EditorExtension::CleanupBeforeDestroy();
}

GameObject& Component::GetGameObject() const
{
    ASSERT(m_GameObject != nullptr, "component without game object");
    return *m_GameObject;
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
}

void Component::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    const std::string message =
        Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetObjectClassName(this));
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(*this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetObjectClassName(this);
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

void Component::CollectReachable(UnusedAssetCollector& collector) const
{
    if (m_GameObject != nullptr)
        UnusedAssetCollector::MarkInstanceID(m_GameObject->GetInstanceID(), collector);
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    // Collections of an object's own references (flag 0x40) must not walk
    // from a component back up to its game object.
    if ((transfer.GetFlags() & kSkipComponentLinksTransferFlag) != 0)
        return;
    PPtr<GameObject> gameObject(m_GameObject);
    transfer.Transfer(gameObject, "m_GameObject", kComponentLinkMetaFlags);
    if constexpr (TransferFunction::kIsReading)
        m_GameObject =
            static_cast<GameObject*>(ResolveReferenceForRead(gameObject.GetInstanceID(), GameObject::kClassID));
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        if (transfer.IsWritingBack())
            m_GameObject = gameObject.Dereference();
    }
}

ORVAN_IMPLEMENT_SERIALIZE(Component)
template void Component::Transfer(StreamWriteTransfer&);
template void Component::Transfer(StreamReadTransfer&);
template void Component::Transfer(ReferenceRemapTransfer&);
template void Component::Transfer(TypeTreeBuildTransfer&);
template void Component::Transfer(StreamReadSwapTransfer&);
template void Component::Transfer(TypeTreeReadTransfer&);
} // namespace Orvan

Object* ResolveReferenceForRead(int instanceID, int classID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = LoadObjectForThread(instanceID, LoadThreading::LoadingThread);
    // A preallocated object has no class id bits yet: ask the object.
    return object != nullptr && IsClassDerivedFrom(object->GetClassID(), classID) ? object : nullptr;
}

void RegisterComponentClass()
{
    RegisterEngineClassCallbacks(Orvan::Component::kClassID, &ObjectClass<Orvan::Component>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
}
