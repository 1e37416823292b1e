#include "Runtime/Animation/RotavexAnimation.h"

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Player/PlayerLoop.h"

#include <new>

namespace
{
constexpr int kRectTransformClassID = 224;
constexpr int kRectTransformCustomType = 28;

// The RectTransform's own binding object speaks in targets and attribute
// hashes; the registry asks for bound curves and records.
class RectTransformAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        return m_Binding.GetFloatValue(bound.targetObject);
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        m_Binding.SetFloatValue(bound.targetObject, value);
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        std::uint32_t hash = 0;
        if (!m_Binding.BindAttribute(attribute.c_str(), isPPtrCurve ? 1 : 0, hash))
            return false;
        binding.attribute = hash;
        return true;
    }
    int BindValue(Object&, const GenericBinding& binding, BoundCurve&) const override
    {
        return m_Binding.GetValueType(binding.attribute);
    }

private:
    RectTransformPropertyBinding m_Binding;
};

RotavexAnimation* s_Module = nullptr;
RectTransformAnimationBinding* s_RectTransformBinding = nullptr;

bool s_ModuleRegistered = false;

template <class T>
T* NewAnimationObject()
{
    void* block = LabelledAlloc(sizeof(T), 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    return block != nullptr ? new (block) T() : nullptr;
}

template <class T>
void DeleteAnimationObject(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledFree(object, kMemAnimation);
    object = nullptr;
}
} // namespace

void RegisterAnimationModule()
{
    if (s_ModuleRegistered)
        return;
    s_ModuleRegistered = true;
    RegisterInitCleanup([](void*) { CreateRotavexAnimation(); }, [](void*) { DestroyRotavexAnimation(); }, 0,
                        nullptr);
}

void RotavexAnimation::RegisterBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->RegisterBinding(classID, customType, binding);
}

IAnimation::SkinMatrixJobFunction RotavexAnimation::GetSkinMatrixJob()
{
    return GetPlayerLoopHooks().SkinningPoseFetch;
}

void FetchSkinningPose(void* poseFetchJob)
{
    auto* job = static_cast<SkinMatrixJobData*>(poseFetchJob);
    if (job == nullptr)
        return;
    ReportLogEntry("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogModeError, 0);
    for (std::int32_t i = 0; i < job->boneCount; ++i)
        job->matrices[i].SetIdentity();
}

void CreateRotavexAnimation()
{
    CreateGenericAnimationBindingCache();
    if (s_Module != nullptr)
        return;
    s_Module = NewAnimationObject<RotavexAnimation>();
    if (s_Module == nullptr)
        return;
    s_RectTransformBinding = NewAnimationObject<RectTransformAnimationBinding>();
    if (s_RectTransformBinding != nullptr)
        s_Module->RegisterBinding(kRectTransformClassID, kRectTransformCustomType, s_RectTransformBinding);
    GetPlayerLoopHooks().SkinningPoseFetch = &FetchSkinningPose;
    SetIAnimation(s_Module);
}

void DestroyRotavexAnimation()
{
    if (s_Module != nullptr)
    {
        if (GetIAnimation() == s_Module)
            SetIAnimation(nullptr);
        GetPlayerLoopHooks().SkinningPoseFetch = nullptr;
        DeleteAnimationObject(s_Module);
        DeleteAnimationObject(s_RectTransformBinding);
    }
    DestroyGenericAnimationBindingCache();
}
