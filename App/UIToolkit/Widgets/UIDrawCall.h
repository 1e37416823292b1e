#pragma once
// One batched mesh of the toolkit on a hidden object of its own: the panel's
// widgets append their quads to its buffers, it uploads them into an engine
// mesh, builds a material whose shader variant fits the panel's clipping,
// and just before the engine draws it pushes the clip regions of its panel
// and the clipping panels above (four at most) into that material.
//
// Draw calls are pooled class-wide while playing: a destroyed one waits
// deactivated in `inactiveList`, mesh and buffer storage kept, until the
// next Create takes it. Main thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Scripts/EngineApi/Rendering/Mesh.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <cstdint>

class UIPanel;

class UIDrawCall : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDrawCall)
public:
    enum class Clipping : std::int32_t
    {
        None = 0,
        TextureMask = 1,
        SoftClip = 3,
        ConstrainOnly = 4,
    };

    // Run with the material about to draw.
    class OnRenderCallback final : public Scripting::Delegate<void(Scripting::Ref<OrvanEngine::Material>)>
    {
        ORVAN_SCRIPTING_CLASS(OnRenderCallback)
    };

    template <class T>
    using List = Scripting::Ref<FastList<T>>;

    static constexpr std::int32_t kMaxVertices = 65000;
    static constexpr std::int32_t kClipRegions = 4;
    static constexpr std::int32_t kMaxCachedIndexBuffers = 10;

    // The field initialisers.
    void Construct();

    // Class-wide pools.
    static List<Scripting::Ref<UIDrawCall>> get_activeList();
    static List<Scripting::Ref<UIDrawCall>> get_list() { return get_activeList(); }
    static List<Scripting::Ref<UIDrawCall>> get_inactiveList();

    std::int32_t get_renderQueue() { return mRenderQueue; }
    void set_renderQueue(std::int32_t value);
    std::int32_t get_sortingOrder();
    void set_sortingOrder(std::int32_t value);
    std::int32_t get_finalRenderQueue();
    Scripting::Ref<OrvanEngine::Transform> get_cachedTransform();
    Scripting::Ref<OrvanEngine::Material> get_baseMaterial() { return mMaterial; }
    void set_baseMaterial(Scripting::Ref<OrvanEngine::Material> value);
    Scripting::Ref<OrvanEngine::Material> get_dynamicMaterial() { return mDynamicMat; }
    Scripting::Ref<OrvanEngine::Texture> get_mainTexture() { return mTexture; }
    void set_mainTexture(Scripting::Ref<OrvanEngine::Texture> value);
    Scripting::Ref<OrvanEngine::Shader> get_shader() { return mShader; }
    void set_shader(Scripting::Ref<OrvanEngine::Shader> value);
    std::int32_t get_triangles();
    bool get_isClipped() { return mClipCount != 0; }

    static Scripting::Ref<UIDrawCall> Create(Scripting::Ref<UIPanel> panel, Scripting::Ref<OrvanEngine::Material> mat,
                                             Scripting::Ref<OrvanEngine::Texture> tex,
                                             Scripting::Ref<OrvanEngine::Shader> shader)
    {
        return Create(nullptr, panel, mat, tex, shader);
    }
    static Scripting::Ref<UIDrawCall> Create(Scripting::StringRef name, Scripting::Ref<UIPanel> pan,
                                             Scripting::Ref<OrvanEngine::Material> mat,
                                             Scripting::Ref<OrvanEngine::Texture> tex,
                                             Scripting::Ref<OrvanEngine::Shader> shader);
    static void Destroy(Scripting::Ref<UIDrawCall> dc);
    static void ClearAll();
    static void ReleaseInactive();
    static void ReleaseAll();
    static std::int32_t Count(Scripting::Ref<UIPanel> panel);

    void UpdateGeometry(std::int32_t widgetCount);
    // The shared index array of that length, made once: two triangles per
    // quad. At most 11 arrays are cached.
    static Scripting::ArrayRef<std::int32_t> BuildIndexBuffer(std::int32_t vertexCount, std::int32_t indexCount);
    // A shader name with clip count, hidden prefix and clip suffixes taken
    // off, so variants come back to their base.
    static Scripting::StringRef NormalizeShaderName(Scripting::StringRef name);
    void CreateMaterial();
    Scripting::Ref<OrvanEngine::Material> RebuildMaterial();
    void UpdateMaterials();
    void SetClipping(std::int32_t index, OrvanEngine::Vector4 cr, OrvanEngine::Vector2 soft, float angle);

    // Engine messages.
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnWillRenderObject();

    // Forgets the pools and caches; for a fresh start of the runtime.
    static void ResetStatics();
    // The main texture's property id, looked up once: panels ask every
    // widget's material for its texture whenever they rebuild.
    static std::int32_t MainTextureID();

    // Public fields, in declaration order.
    std::int32_t widgetCount;
    std::int32_t depthStart;
    std::int32_t depthEnd;
    Scripting::Ref<UIPanel> manager;
    Scripting::Ref<UIPanel> panel;
    Scripting::Ref<OrvanEngine::Texture2D> clipTexture;
    bool alwaysOnScreen;
    List<OrvanEngine::Vector3> verts;
    List<OrvanEngine::Vector3> norms;
    List<OrvanEngine::Vector4> tans;
    List<OrvanEngine::Vector2> uvs;
    List<OrvanEngine::Color32> cols;

    // Private state.
    Scripting::Ref<OrvanEngine::Material> mMaterial;
    Scripting::Ref<OrvanEngine::Texture> mTexture;
    Scripting::Ref<OrvanEngine::Shader> mShader;
    std::int32_t mClipCount;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<OrvanEngine::Mesh> mMesh;
    Scripting::Ref<OrvanEngine::MeshFilter> mFilter;
    Scripting::Ref<OrvanEngine::MeshRenderer> mRenderer;
    Scripting::Ref<OrvanEngine::Material> mDynamicMat;
    // The copy a disabled or rebuilt draw call gave up, and the base material
    // it was copied from: a panel's full rebuild disables and re-enables every
    // draw call, and one that comes back with the same material and shader
    // refreshes that copy instead of making another.
    Scripting::Ref<OrvanEngine::Material> mSpareMat;
    Scripting::Ref<OrvanEngine::Material> mSpareBase;
    Scripting::Ref<OrvanEngine::Material> mDynamicBase;
    // What the latest copy was made from: the shader its variant was looked
    // up from, the clipping it was looked up for, the variant found and the
    // base material's name. A spare copy made from the same keeps its
    // variant and name, and only takes the base's values again.
    Scripting::Ref<OrvanEngine::Shader> mMadeFromShader;
    Scripting::Ref<OrvanEngine::Shader> mMadeShader;
    Scripting::StringRef mMadeName;
    std::int32_t mMadeClipCount;
    bool mMadeTextureClip;
    bool mMadeLegacyShader;
    bool mMadeKnown;
    Scripting::ArrayRef<std::int32_t> mIndices;
    bool mRebuildMat;
    bool mLegacyShader;
    bool mTextureClip;
    std::int32_t mRenderQueue;
    std::int32_t mTriangles;
    bool isDirty;
    Scripting::Ref<OnRenderCallback> onRender;

    // Class-wide.
    inline static List<Scripting::Ref<UIDrawCall>> mActiveList;
    inline static List<Scripting::Ref<UIDrawCall>> mInactiveList;
    inline static Scripting::Ref<System::Collections::Generic::List<Scripting::ArrayRef<std::int32_t>>> mCache;
    inline static Scripting::ArrayRef<std::int32_t> ClipRange;
    inline static Scripting::ArrayRef<std::int32_t> ClipArgs;
    inline static std::int32_t mMainTextureID = -1;

private:
    // Takes a pooled draw call, preferring one whose spare copy is of mat.
    static Scripting::Ref<UIDrawCall> Create(Scripting::StringRef name, Scripting::Ref<OrvanEngine::Material> mat);
    Scripting::Ref<OrvanEngine::Shader> FindVariant(Scripting::StringRef name);
    // Gives up the current copy for a later CreateMaterial to take back.
    void SpareDynamicMaterial();
    void DropSpareMaterial();
    // Takes the spare copy back when it was made from what this build
    // would make it from; false leaves everything as it was.
    bool TakeBackSpareAsMade(const Scripting::Ref<OrvanEngine::Shader>& from, std::int32_t clipCount,
                             bool textureClip);
    template <class T>
    static Scripting::ArrayRef<T> CompactCopy(List<T> list);
};
