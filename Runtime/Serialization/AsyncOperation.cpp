#include "Runtime/Serialization/AsyncOperation.h"

#include "Runtime/Objects/Object.h"

void AsyncOperation::SetCoroutineCallback(CompletionCallback completion, Object* owner, void* userData,
                                          CleanupCallback cleanup)
{
    m_CompletionCallback = completion;
    m_OwnerInstanceID = owner != nullptr ? owner->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CompletionCallback == nullptr)
        return;
    // Cleared first: a callback that waits on this operation again, or
    // releases it, must not see the coroutine still registered.
    CompletionCallback completion = m_CompletionCallback;
    m_CompletionCallback = nullptr;
    // The owner may have been destroyed while the work ran; its id then no
    // longer resolves and only the clean-up runs.
    if (Object* owner = DereferenceInstanceID(m_OwnerInstanceID))
        completion(*owner, m_UserData);
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CompletionCallback == nullptr)
        return;
    m_CompletionCallback = nullptr;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
}
