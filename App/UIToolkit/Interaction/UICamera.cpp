#include "App/UIToolkit/Interaction/UICamera.h"

#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"

using namespace OrvanEngine;
using Scripting::Ref;

void UICamera::Construct()
{
    hitTestMode = HitTestMode::UI3D;
}

Ref<FastList<Ref<UICamera>>> UICamera::get_eventCameras()
{
    if (eventCameras == nullptr)
        eventCameras = FastList<Ref<UICamera>>::New();
    return eventCameras;
}

Ref<Camera> UICamera::get_ownCamera()
{
    if (mCam == nullptr)
        mCam = get_gameObject()->GetComponent<Camera>();
    return mCam;
}

Ref<UICamera> UICamera::FindEventCameraForLayer(std::int32_t layer)
{
    const std::int32_t mask = std::int32_t(1u << (std::uint32_t(layer) & 31u));
    Ref<FastList<Ref<UICamera>>> cameras = get_eventCameras();
    for (std::int32_t i = 0; i < cameras->size; ++i)
    {
        Ref<UICamera> candidate = cameras->buffer[i];
        Ref<Camera> cam = candidate->get_ownCamera();
        if (Object::op_Implicit(cam) && (cam->get_cullingMask() & mask) != 0)
            return candidate;
    }
    return nullptr;
}

std::int32_t UICamera::CompareByCameraDepth(Ref<UICamera> a, Ref<UICamera> b)
{
    const float depthA = a->get_ownCamera()->get_depth();
    const float depthB = b->get_ownCamera()->get_depth();
    if (depthA < depthB)
        return 1;
    if (depthA > depthB)
        return -1;
    return 0;
}

void UICamera::OnEnable()
{
    Ref<FastList<Ref<UICamera>>> cameras = get_eventCameras();
    cameras->Add(this);
    cameras->Sort(&CompareByCameraDepth);
}

void UICamera::OnDisable()
{
    get_eventCameras()->Remove(this);
}

void RegisterToolkitInteractionClasses(ScriptingImagePtr image)
{
    Scripting::ClassBuilder<UICamera> builder(image, "", "UICamera", MonoBehaviour::s_ScriptingClass);
    builder.ClassAttribute<RequireComponent>(TypeOf<Camera>());
    builder.Method<&UICamera::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    ORVAN_SCRIPTING_FIELD(builder, hitTestMode);
    builder.Field("mCam", &UICamera::mCam, kFieldAttributePrivate);
    builder.StaticField("eventCameras", &UICamera::eventCameras);
    ORVAN_SCRIPTING_METHOD(builder, OnEnable);
    ORVAN_SCRIPTING_METHOD(builder, OnDisable);
    ORVAN_SCRIPTING_METHOD(builder, get_ownCamera);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, get_eventCameras);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, FindEventCameraForLayer);
    ORVAN_SCRIPTING_STATIC_METHOD(builder, CompareByCameraDepth);
    builder.Property("ownCamera", "get_ownCamera");
    const ScriptingClassPtr camera = builder.Register();
    Scripting::RegisterEnum<UICamera::HitTestMode>(image, "", "HitTestMode", camera);
}
