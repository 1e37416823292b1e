// The classes of "Assembly-CSharp.dll" that the toolkit's widgets folder
// defines, and the generic definition its lists are constructed from.

#include "App/UIToolkit/Widgets/FastList.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidgetGeometry.h"
#include "App/UIToolkit/Widgets/WidgetsRegistration.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingAssemblyList.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"

using Scripting::ClassBuilder;

namespace
{
    ScriptingImagePtr s_Image = nullptr;
    ScriptingClassPtr s_FastListDefinition = nullptr;

    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;

    void RegisterPanel()
    {
        ClassBuilder<UIPanel> builder(s_Image, "", "UIPanel", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        builder.Method<&UIPanel::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, generateNormals);
        ORVAN_SCRIPTING_FIELD(builder, widgetsAreStatic);
        ORVAN_SCRIPTING_FIELD(builder, cullWhileDragging);
        ORVAN_SCRIPTING_FIELD(builder, alwaysOnScreen);
        ORVAN_SCRIPTING_FIELD(builder, anchorOffset);
        ORVAN_SCRIPTING_FIELD(builder, softBorderPadding);
        ORVAN_SCRIPTING_FIELD(builder, renderQueue);
        ORVAN_SCRIPTING_FIELD(builder, startingRenderQueue);
        builder.Field("drawCallClipRange", &UIPanel::drawCallClipRange, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("mClipTexture", &UIPanel::mClipTexture, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mAlpha", &UIPanel::mAlpha, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipping", &UIPanel::mClipping, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipRange", &UIPanel::mClipRange, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipSoftness", &UIPanel::mClipSoftness, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mDepth", &UIPanel::mDepth, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mSortingOrder", &UIPanel::mSortingOrder, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mClipOffset", &UIPanel::mClipOffset, kFieldAttributePrivate);
        builder.Attribute<OrvanEngine::SerializeField>();
        builder.Field("mParentPanel", &UIPanel::mParentPanel, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, get_clipCount);
        ORVAN_SCRIPTING_METHOD(builder, get_hasClipping);
        ORVAN_SCRIPTING_METHOD(builder, get_clipping);
        ORVAN_SCRIPTING_METHOD(builder, get_clipSoftness);
        ORVAN_SCRIPTING_METHOD(builder, get_parentPanel);
        builder.Property("clipCount", "get_clipCount")
            .Property("hasClipping", "get_hasClipping")
            .Property("clipping", "get_clipping")
            .Property("clipSoftness", "get_clipSoftness")
            .Property("parentPanel", "get_parentPanel");
        const ScriptingClassPtr panel = builder.Register();
        Scripting::RegisterEnum<UIPanel::RenderQueue>(s_Image, "", "RenderQueue", panel);
    }

    void RegisterDrawCall()
    {
        using D = UIDrawCall;
        ClassBuilder<D> builder(s_Image, "", "UIDrawCall", OrvanEngine::MonoBehaviour::s_ScriptingClass);
        builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(ToolkitNames::kDrawCallMenu));
        builder.ClassAttribute<OrvanEngine::ExecuteInEditMode>();
        builder.Method<&D::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, widgetCount);
        ORVAN_SCRIPTING_FIELD(builder, depthStart);
        ORVAN_SCRIPTING_FIELD(builder, depthEnd);
        ORVAN_SCRIPTING_FIELD(builder, manager);
        ORVAN_SCRIPTING_FIELD(builder, panel);
        ORVAN_SCRIPTING_FIELD(builder, clipTexture);
        ORVAN_SCRIPTING_FIELD(builder, alwaysOnScreen);
        builder.Field("verts", &D::verts, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("norms", &D::norms, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("tans", &D::tans, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("uvs", &D::uvs, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("cols", &D::cols, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("mMaterial", &D::mMaterial, kFieldAttributePrivate);
        builder.Field("mTexture", &D::mTexture, kFieldAttributePrivate);
        builder.Field("mShader", &D::mShader, kFieldAttributePrivate);
        builder.Field("mClipCount", &D::mClipCount, kFieldAttributePrivate);
        builder.Field("mTrans", &D::mTrans, kFieldAttributePrivate);
        builder.Field("mMesh", &D::mMesh, kFieldAttributePrivate);
        builder.Field("mFilter", &D::mFilter, kFieldAttributePrivate);
        builder.Field("mRenderer", &D::mRenderer, kFieldAttributePrivate);
        builder.Field("mDynamicMat", &D::mDynamicMat, kFieldAttributePrivate);
        builder.Field("mIndices", &D::mIndices, kFieldAttributePrivate);
        builder.Field("mRebuildMat", &D::mRebuildMat, kFieldAttributePrivate);
        builder.Field("mLegacyShader", &D::mLegacyShader, kFieldAttributePrivate);
        builder.Field("mTextureClip", &D::mTextureClip, kFieldAttributePrivate);
        builder.Field("mRenderQueue", &D::mRenderQueue, kFieldAttributePrivate);
        builder.Field("mTriangles", &D::mTriangles, kFieldAttributePrivate);
        builder.Field("isDirty", &D::isDirty, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.Field("onRender", &D::onRender, kFieldAttributePublic | kFieldAttributeNotSerialized);
        builder.StaticField("mActiveList", &D::mActiveList, kFieldAttributePrivate);
        builder.StaticField("mInactiveList", &D::mInactiveList, kFieldAttributePrivate);
        builder.StaticField("mCache", &D::mCache, kFieldAttributePrivate);
        builder.StaticField("ClipRange", &D::ClipRange, kFieldAttributePrivate);
        builder.StaticField("ClipArgs", &D::ClipArgs, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, Awake);
        ORVAN_SCRIPTING_METHOD(builder, OnEnable);
        ORVAN_SCRIPTING_METHOD(builder, OnDisable);
        ORVAN_SCRIPTING_METHOD(builder, OnDestroy);
        ORVAN_SCRIPTING_METHOD(builder, OnWillRenderObject);
        ORVAN_SCRIPTING_METHOD(builder, UpdateGeometry);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, ReleaseAll);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_activeList);
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_list).Attribute<System::ObsoleteAttribute>("Use UIDrawCall.activeList");
        ORVAN_SCRIPTING_STATIC_METHOD(builder, get_inactiveList);
        ORVAN_SCRIPTING_METHOD(builder, get_renderQueue);
        ORVAN_SCRIPTING_METHOD(builder, set_renderQueue);
        ORVAN_SCRIPTING_METHOD(builder, get_sortingOrder);
        ORVAN_SCRIPTING_METHOD(builder, set_sortingOrder);
        ORVAN_SCRIPTING_METHOD(builder, get_finalRenderQueue);
        ORVAN_SCRIPTING_METHOD(builder, get_cachedTransform);
        ORVAN_SCRIPTING_METHOD(builder, get_baseMaterial);
        ORVAN_SCRIPTING_METHOD(builder, set_baseMaterial);
        ORVAN_SCRIPTING_METHOD(builder, get_dynamicMaterial);
        ORVAN_SCRIPTING_METHOD(builder, get_mainTexture);
        ORVAN_SCRIPTING_METHOD(builder, set_mainTexture);
        ORVAN_SCRIPTING_METHOD(builder, get_shader);
        ORVAN_SCRIPTING_METHOD(builder, set_shader);
        ORVAN_SCRIPTING_METHOD(builder, get_triangles);
        ORVAN_SCRIPTING_METHOD(builder, get_isClipped);
        builder.Property("activeList", "get_activeList")
            .Property("list", "get_list")
            .Property("inactiveList", "get_inactiveList")
            .Property("renderQueue", "get_renderQueue", "set_renderQueue")
            .Property("sortingOrder", "get_sortingOrder", "set_sortingOrder")
            .Property("finalRenderQueue", "get_finalRenderQueue")
            .Property("cachedTransform", "get_cachedTransform")
            .Property("baseMaterial", "get_baseMaterial", "set_baseMaterial")
            .Property("dynamicMaterial", "get_dynamicMaterial")
            .Property("mainTexture", "get_mainTexture", "set_mainTexture")
            .Property("shader", "get_shader", "set_shader")
            .Property("triangles", "get_triangles")
            .Property("isClipped", "get_isClipped");
        const ScriptingClassPtr drawCall = builder.Register();
        Scripting::RegisterEnum<D::Clipping>(s_Image, "", "Clipping", drawCall);
        ClassBuilder<D::OnRenderCallback> callback(s_Image, "", "OnRenderCallback",
                                                   System::MulticastDelegate::s_ScriptingClass);
        callback.DeclaringType(drawCall);
        callback.Register();
    }

    void RegisterGeometry()
    {
        ClassBuilder<UIWidgetGeometry> builder(s_Image, "", "UIWidgetGeometry", GetScriptingCorlibClasses().m_Object);
        builder.Method<&UIWidgetGeometry::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_FIELD(builder, verts);
        ORVAN_SCRIPTING_FIELD(builder, uvs);
        ORVAN_SCRIPTING_FIELD(builder, cols);
        builder.Field("mRtpVerts", &UIWidgetGeometry::mRtpVerts, kFieldAttributePrivate);
        builder.Field("mRtpNormal", &UIWidgetGeometry::mRtpNormal, kFieldAttributePrivate);
        builder.Field("mRtpTan", &UIWidgetGeometry::mRtpTan, kFieldAttributePrivate);
        ORVAN_SCRIPTING_METHOD(builder, Clear);
        ORVAN_SCRIPTING_METHOD(builder, get_hasVertices);
        ORVAN_SCRIPTING_METHOD(builder, get_hasTransformed);
        builder.Property("hasVertices", "get_hasVertices").Property("hasTransformed", "get_hasTransformed");
        builder.Register();
    }
}

ScriptingImagePtr GetToolkitImage()
{
    if (s_Image == nullptr)
        LoadScriptingAssembly("Assembly-CSharp.dll");
    return s_Image;
}

ScriptingClassPtr GetFastListDefinition()
{
    GetToolkitImage();
    return s_FastListDefinition;
}

void RegisterToolkitWidgetClasses(ScriptingImagePtr image)
{
    LoadScriptingAssembly("OrvanEngine.dll");
    s_Image = image;
    {
        ScriptingClassDefinition definition;
        definition.m_Namespace = "";
        definition.m_Name = "FastList`1";
        definition.m_Parent = GetScriptingCorlibClasses().m_Object;
        definition.m_Flags = kTypeAttributePublic;
        definition.m_IsGenericDefinition = true;
        definition.m_InstanceSize = std::uint32_t(kScriptingObjectHeaderSize);
        s_FastListDefinition = RegisterScriptingClass(image, definition);
    }
    Scripting::RegisterClass<LoomMath>(image, "", "LoomMath", GetScriptingCorlibClasses().m_Object);
    Scripting::RegisterClass<LoomTools>(image, "", "LoomTools", GetScriptingCorlibClasses().m_Object);
    RegisterPanel();
    RegisterDrawCall();
    RegisterGeometry();
}
