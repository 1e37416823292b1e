/*
 * Implements the common base of drawable UI elements: it notes what has changed, rebuilds mesh and
 * material later, answers ray casts and keeps a set of graphics per canvas. Setters and transform
 * events raise dirty flags and queue the graphic with CanvasUpdateRegistry; Rebuild then passes
 * the results to the CanvasRenderer. All mesh building shares one static mesh and one static
 * vertex helper, so one graphic's build has to end before the next begins. Enabling, disabling and
 * reparenting keep the cached canvas and GraphicRegistry in step.
 */
#include "Scripts/EngineUI/UI/Graphic.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"

#include <string>
#include <unordered_map>

namespace OrvanEngine::UI
{
    namespace
    {
        // IsAlive in place: every renderer and canvas lookup asks it.
        bool Alive(const OrvanEngine::Object* object) { return object != nullptr && object->GetNativePointer() != 0; }

        // A class's own IsRaycastLocationValid (screen point, camera), found
        // once per class.
        ScriptingMethodPtr FilterMethod(ScriptingClassPtr klass)
        {
            // Allocated once and never freed, so no destructor runs at program exit while other
            // statics may still use it. Access is not locked.
            static auto& s_Methods = *new std::unordered_map<ScriptingClassPtr, ScriptingMethodPtr>();
            const auto found = s_Methods.find(klass);
            if (found != s_Methods.end())
                return found->second;
            ScriptingMethodPtr method = nullptr;
            // Starts at the class itself and climbs to its parents, so the most derived
            // declaration wins and an inherited one is still found.
            for (ScriptingClassPtr current = klass; current != nullptr && method == nullptr;
                 current = ScriptingClassGetParent(current))
            {
                for (ScriptingMethodPtr candidate : current->m_Methods)
                {
                    // The name alone is not enough: a static method or one with another number of
                    // parameters is passed over.
                    if (candidate->m_Name == "IsRaycastLocationValid" && candidate->m_ParameterClasses.size() == 2 &&
                        ScriptingMethodIsInstance(candidate))
                    {
                        method = candidate;
                        break;
                    }
                }
            }
            // A null result is stored as well, so a class without the method is searched just
            // once.
            s_Methods.emplace(klass, method);
            return method;
        }
    }

    // Calls the filter through the scripting runtime, so a filter written in a script is asked in
    // the same way as a built-in one. A filter class without the method counts as letting the ray
    // through.
    bool IsRaycastLocationValid(System::Object* filter, Vector2 screenPoint, const Scripting::Ref<Camera>& eventCamera)
    {
        const ScriptingMethodPtr method = FilterMethod(filter->GetScriptingClass());
        if (method == nullptr)
            return true;
        // The screen point is a value type and is passed by address; the camera is an object and
        // is passed as the reference itself.
        void* arguments[] = {&screenPoint, eventCamera.Get()};
        Scripting::Bool valid;
        valid = true;
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethodValue(method, filter, arguments, &valid, &exception);
        // An exception thrown by the filter is raised again here, so the result is not read after
        // a failed call.
        if (exception != nullptr)
            ThrowScriptingException(exception);
        return valid;
    }

    // ---- Graphic ----

    void Graphic::Construct()
    {
        // Opaque white leaves the texture's colours unchanged when the two are multiplied.
        m_Color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        m_RaycastTarget = true;
        // A runner that is already there is kept, but it is still bound to this component below.
        if (m_ColorTweenRunner == nullptr)
            m_ColorTweenRunner = CoroutineTween::TweenRunner<CoroutineTween::ColorTween>::New();
        m_ColorTweenRunner->Init(Scripting::Ref<MonoBehaviour>(this));
        // Legacy generation is the default: a subclass has to clear this flag to take the path
        // that hands its modifiers a vertex helper instead of a mesh.
        useLegacyMeshGeneration = true;
    }

    void Graphic::set_color(Color value)
    {
        // The colour is written into the vertices by OnPopulateMesh, so a change needs new
        // geometry but neither a new layout nor a new material. An unchanged colour queues
        // nothing.
        if (SetPropertyUtility::SetColor(m_Color, value))
            SetVerticesDirty();
    }

    Scripting::Ref<RectTransform> Graphic::get_rectTransform()
    {
        if (m_RectTransform == nullptr)
            m_RectTransform = GetComponent<RectTransform>();
        return m_RectTransform;
    }

    Scripting::Ref<Canvas> Graphic::get_canvas()
    {
        // A destroyed canvas leaves a non-null reference behind, so the test is for life and not
        // for null. The result can still be null when no canvas lies above.
        if (!Alive(m_Canvas.Get()))
            CacheCanvas();
        return m_Canvas;
    }

    Scripting::Ref<CanvasRenderer> Graphic::get_canvasRenderer()
    {
        if (!Alive(m_CanvasRenderer.Get()))
            m_CanvasRenderer = GetComponent<CanvasRenderer>();
        return m_CanvasRenderer;
    }

    Scripting::Ref<Material> Graphic::get_defaultGraphicMaterial()
    {
        if (s_DefaultUI == nullptr)
            s_DefaultUI = Canvas::GetDefaultCanvasMaterial();
        return s_DefaultUI;
    }

    Scripting::Ref<Material> Graphic::get_material()
    {
        // A null or destroyed material falls back to the default one, so clearing the material
        // restores the standard look.
        return Alive(m_Material.Get()) ? m_Material : get_defaultMaterial();
    }

    void Graphic::set_material(Scripting::Ref<Material> value)
    {
        // Setting the current material again queues no rebuild.
        if (OrvanEngine::Object::CompareEngineObjects(m_Material.Get(), value.Get()))
            return;
        m_Material = value;
        SetMaterialDirty();
    }

    // Starts from the chosen material and passes it through each material modifier on this object,
    // such as a mask. Every modifier receives the result of the one before, so component order
    // matters.
    Scripting::Ref<Material> Graphic::get_materialForRendering()
    {
        const auto components = ListPool<Scripting::Ref<Component>>::Get();
        GetComponentsImplementing(Scripting::Ref<Component>(this), IMaterialModifier::s_ScriptingClass, components, false);
        Scripting::Ref<Material> current = get_material();
        for (std::int32_t i = 0; i < components->Count(); ++i)
        {
            System::Object* modifier = (*components)[i].Get();
            current = InterfaceTables<IMaterialModifier>::Of(modifier)->GetModifiedMaterial(modifier, current);
        }
        // The list is borrowed from a pool and must go back, after its last use and exactly once.
        ListPool<Scripting::Ref<Component>>::Release(components);
        return current;
    }

    Scripting::Ref<Texture> Graphic::get_mainTexture()
    {
        // Plain white, so that the vertex colour alone shows. The texture is set by OnEnable and
        // is null until some graphic has been enabled.
        return Scripting::Ref<Texture>(s_WhiteTexture);
    }

    void Graphic::SetAllDirty()
    {
        SetLayoutDirty();
        SetVerticesDirty();
        SetMaterialDirty();
    }

    void Graphic::SetLayoutDirty()
    {
        // An inactive graphic ignores the request. Nothing is lost by that, since OnEnable marks
        // everything dirty.
        if (!IsActive())
            return;
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
        if (m_OnDirtyLayoutCallback != nullptr)
            m_OnDirtyLayoutCallback->Invoke();
    }

    void Graphic::SetVerticesDirty()
    {
        if (!IsActive())
            return;
        // The flag tells Rebuild what to do, while the registration makes Rebuild happen; one
        // without the other has no effect. The callback follows both, so a listener finds the
        // graphic already queued.
        m_VertsDirty = true;
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(CanvasUpdateRegistry::AsElement(this));
        if (m_OnDirtyVertsCallback != nullptr)
            m_OnDirtyVertsCallback->Invoke();
    }

    void Graphic::SetMaterialDirty()
    {
        if (!IsActive())
            return;
        m_MaterialDirty = true;
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(CanvasUpdateRegistry::AsElement(this));
        if (m_OnDirtyMaterialCallback != nullptr)
            m_OnDirtyMaterialCallback->Invoke();
    }

    namespace
    {
        // Combining yields a delegate that has to be stored back; the old one is not changed in
        // place. The field may be null before the first registration.
        void Combine(Scripting::Ref<Graphic::Action>& field, const Scripting::Ref<Graphic::Action>& action)
        {
            field = Scripting::Ref<Graphic::Action>(
                static_cast<Graphic::Action*>(CombineScriptingDelegates(field.Get(), action.Get())));
        }
        // The field can be null again once the last callback is gone, which is why the callers
        // test it before Invoke.
        void Remove(Scripting::Ref<Graphic::Action>& field, const Scripting::Ref<Graphic::Action>& action)
        {
            field = Scripting::Ref<Graphic::Action>(
                static_cast<Graphic::Action*>(RemoveScriptingDelegate(field.Get(), action.Get())));
        }
    }

    void Graphic::RegisterDirtyLayoutCallback(Scripting::Ref<Action> action) { Combine(m_OnDirtyLayoutCallback, action); }
    void Graphic::UnregisterDirtyLayoutCallback(Scripting::Ref<Action> action) { Remove(m_OnDirtyLayoutCallback, action); }
    void Graphic::RegisterDirtyVerticesCallback(Scripting::Ref<Action> action) { Combine(m_OnDirtyVertsCallback, action); }
    void Graphic::UnregisterDirtyVerticesCallback(Scripting::Ref<Action> action) { Remove(m_OnDirtyVertsCallback, action); }
    void Graphic::RegisterDirtyMaterialCallback(Scripting::Ref<Action> action) { Combine(m_OnDirtyMaterialCallback, action); }
    void Graphic::UnregisterDirtyMaterialCallback(Scripting::Ref<Action> action)
    {
        Remove(m_OnDirtyMaterialCallback, action);
    }

    // Does the queued work in the PreRender phase, geometry first and then material, each only if
    // its flag is set.
    void Graphic::Rebuild(CanvasUpdate update)
    {
        // A culled graphic is not drawn, so the work is skipped. The dirty flags stay set and a
        // later Rebuild can still act on them.
        if (get_canvasRenderer()->get_cull())
            return;
        if (update != CanvasUpdate::PreRender)
            return;
        if (m_VertsDirty)
        {
            UpdateGeometry();
            m_VertsDirty = false;
        }
        if (m_MaterialDirty)
        {
            UpdateMaterial();
            m_MaterialDirty = false;
        }
    }

    void Graphic::UpdateMaterial()
    {
        if (!IsActive())
            return;
        const Scripting::Ref<CanvasRenderer> renderer = get_canvasRenderer();
        // One material slot has to exist before slot 0 is written.
        renderer->set_materialCount(1);
        // Uses the modified material, not get_material, so that masks and similar components take
        // effect.
        renderer->SetMaterial(get_materialForRendering(), 0);
        renderer->SetTexture(get_mainTexture());
    }

    void Graphic::UpdateGeometry()
    {
        if (useLegacyMeshGeneration)
            DoLegacyMeshGeneration();
        else
            DoMeshGeneration();
    }

    // Creates the shared mesh on first use. Its content belongs to whichever graphic is being
    // built, so nobody may rely on it after the build.
    Scripting::Ref<Mesh> Graphic::get_workerMesh()
    {
        if (s_Mesh == nullptr)
        {
            s_Mesh = Mesh::New();
            s_Mesh->set_name(Scripting::NewString("Shared UI Mesh"));
            // Keeps the shared mesh out of saved scenes and stops it being unloaded with one.
            s_Mesh->set_hideFlags(HideFlags::HideAndDontSave);
        }
        return s_Mesh;
    }

    // Lets each mesh modifier on this object change the geometry in place, one after the other. In
    // legacy mode they edit the shared mesh, otherwise the shared vertex helper, which the caller
    // must have created and filled beforehand.
    void Graphic::RunMeshModifiers(bool legacy)
    {
        const auto components = ListPool<Scripting::Ref<Component>>::Get();
        GetComponentsImplementing(Scripting::Ref<Component>(this), IMeshModifier::s_ScriptingClass, components, false);
        for (std::int32_t i = 0; i < components->Count(); ++i)
        {
            System::Object* modifier = (*components)[i].Get();
            const IMeshModifier::Calls& calls = *InterfaceTables<IMeshModifier>::Of(modifier);
            if (legacy)
                calls.ModifyMesh(modifier, get_workerMesh());
            else
                calls.ModifyVertices(modifier, s_VertexHelper);
        }
        ListPool<Scripting::Ref<Component>>::Release(components);
    }

    void Graphic::DoMeshGeneration()
    {
        if (s_VertexHelper == nullptr)
            s_VertexHelper = VertexHelper::New();
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        // A rect of zero size still populates; only a negative width or height, or no rect at all,
        // gives an empty mesh. With a width of -5 the helper is cleared, so the previous graphic's
        // vertices do not show up here.
        if (rect != nullptr && rect->get_rect().width >= 0.0f && rect->get_rect().height >= 0.0f)
            OnPopulateMesh(s_VertexHelper);
        else
            s_VertexHelper->Clear();
        // Has to come before FillMesh: in this mode the modifiers change the helper, and later
        // changes would not reach the mesh.
        RunMeshModifiers(false);
        s_VertexHelper->FillMesh(get_workerMesh());
        get_canvasRenderer()->SetMesh(get_workerMesh());
    }

    void Graphic::DoLegacyMeshGeneration()
    {
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        if (rect != nullptr && rect->get_rect().width >= 0.0f && rect->get_rect().height >= 0.0f)
            OnPopulateMesh(get_workerMesh());
        else
            get_workerMesh()->Clear();
        // Here the modifiers edit the mesh itself, so they run after it is filled and before the
        // renderer gets it.
        RunMeshModifiers(true);
        get_canvasRenderer()->SetMesh(get_workerMesh());
    }

    // The legacy entry point by default goes through the vertex helper version and copies the
    // outcome into the mesh. A subclass that overrides the helper version thus works in both
    // modes, while an override of this one is reached in legacy mode alone.
    void Graphic::OnPopulateMesh(Scripting::Ref<Mesh> m)
    {
        if (s_VertexHelper == nullptr)
            s_VertexHelper = VertexHelper::New();
        OnPopulateMesh(s_VertexHelper);
        s_VertexHelper->FillMesh(m);
    }

    // Builds the default quad over the whole rect, with the texture stretched from corner to
    // corner.
    void Graphic::OnPopulateMesh(Scripting::Ref<VertexHelper> vh)
    {
        const Rect r = GetPixelAdjustedRect();
        // Turns position and size into two corners: x -50, y -20, width 100 and height 40 give
        // (-50, -20, 50, 20), so v.z and v.w are the right and top edges.
        const Vector4 v(r.x, r.y, r.x + r.width, r.y + r.height);
        const Color32 color32 = Color32::op_Implicit(get_color());
        // The helper is shared and may still hold another graphic's vertices.
        vh->Clear();
        // Corners run bottom left, top left, top right, bottom right, as indices 0 to 3.
        vh->AddVert(Vector3(v.x, v.y, 0.0f), color32, Vector2(0.0f, 0.0f));
        vh->AddVert(Vector3(v.x, v.w, 0.0f), color32, Vector2(0.0f, 1.0f));
        vh->AddVert(Vector3(v.z, v.w, 0.0f), color32, Vector2(1.0f, 1.0f));
        vh->AddVert(Vector3(v.z, v.y, 0.0f), color32, Vector2(1.0f, 0.0f));
        // Both triangles share the diagonal from 0 to 2 and wind the same way, clockwise as seen
        // with y pointing up.
        vh->AddTriangle(0, 1, 2);
        vh->AddTriangle(2, 3, 0);
    }

    // Walks from this object up through its parents and asks every filter on the way; the first
    // refusal ends the walk with false. With no filters at all, an enabled graphic is hit.
    bool Graphic::Raycast(Vector2 sp, Scripting::Ref<Camera> eventCamera)
    {
        if (!get_isActiveAndEnabled())
            return false;
        Scripting::Ref<Transform> t = get_transform();
        // Each level's filters and canvases come from the kept lookups; a
        // canvas that sorts on its own ends the walk after its level,
        // whatever order its components have.
        const ImplementersScope scope;
        bool ignoreParentGroups = false;
        bool result = true;
        while (Alive(t.Get()) && result)
        {
            bool continueTraversal = true;
            // All canvases of the level are checked before its filters, so a canvas with its own
            // sorting does not hide the filters that sit beside it.
            for (const Implementers::Entry& entry : FindImplementers(t.Get(), Canvas::s_ScriptingClass)->entries)
            {
                if (static_cast<Canvas*>(entry.component)->get_overrideSorting())
                    continueTraversal = false;
            }
            for (const Implementers::Entry& entry : FindImplementers(t.Get(), ICanvasRaycastFilter::s_ScriptingClass)->entries)
            {
                System::Object* component = entry.component;
                bool shouldTest = true;
                const Scripting::Ref<CanvasGroup> group = CastAs<CanvasGroup>(Scripting::Ref<Component>(entry.component));
                if (group != nullptr)
                {
                    // The first group that ignores its parents is still tested itself; groups met
                    // after it are skipped. If group A on the button ignores parents and group B
                    // above it blocks rays, A is asked, B is not, and the hit stands. Filters that
                    // are not groups, such as masks, go on being tested.
                    if (!ignoreParentGroups && group->get_ignoreParentGroups())
                    {
                        ignoreParentGroups = true;
                        shouldTest = true;
                    }
                    else if (ignoreParentGroups)
                        shouldTest = false;
                }
                if (shouldTest && !IsRaycastLocationValid(component, sp, eventCamera))
                {
                    result = false;
                    break;
                }
            }
            // Leaves after the level of a canvas that overrides sorting: its content is ordered
            // apart from the parents, so their filters no longer apply.
            if (!continueTraversal)
                break;
            t = t->get_parent();
        }
        return result;
    }

    Vector2 Graphic::PixelAdjustPoint(Vector2 point)
    {
        const Scripting::Ref<Canvas> canvas = get_canvas();
        // Without a live canvas set to pixel-perfect there is no grid to snap to, and the point is
        // returned unchanged.
        if (!Alive(canvas.Get()) || !canvas->get_pixelPerfect())
            return point;
        return RectTransformUtility::PixelAdjustPoint(point, get_transform(), Scripting::Ref<OrvanEngine::Object>(canvas));
    }

    Rect Graphic::GetPixelAdjustedRect()
    {
        const Scripting::Ref<Canvas> canvas = get_canvas();
        // Same rule as for points; the plain rect is the result whenever snapping does not apply.
        if (!Alive(canvas.Get()) || !canvas->get_pixelPerfect())
            return get_rectTransform()->get_rect();
        return RectTransformUtility::PixelAdjustRect(get_rectTransform(), Scripting::Ref<OrvanEngine::Object>(canvas));
    }

    void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }

    // Fades the renderer's colour and not m_Color, so no mesh is rebuilt while the fade runs.
    // Asking for neither RGB nor alpha does nothing.
    void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
    {
        const Scripting::Ref<CanvasRenderer> renderer = get_canvasRenderer();
        if (!Alive(renderer.Get()) || (!useRGB && !useAlpha))
            return;
        const Color current = renderer->GetColor();
        if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b &&
            current.a == targetColor.a)
        {
            // Already at the target, but an earlier fade may still be running and would carry the
            // colour away again, so it is stopped.
            m_ColorTweenRunner->StopTween();
            return;
        }
        using CoroutineTween::ColorTween;
        ColorTween tween{};
        tween.m_StartColor = current;
        tween.m_TargetColor = targetColor;
        tween.m_Duration = duration;
        tween.m_IgnoreTimeScale = ignoreTimeScale;
        // Both switches on give All; otherwise the one that is on picks RGB or Alpha. Neither
        // being on was ruled out above.
        tween.m_TweenMode = useRGB && useAlpha ? ColorTween::ColorTweenMode::All
                                               : (useRGB ? ColorTween::ColorTweenMode::RGB : ColorTween::ColorTweenMode::Alpha);
        // The tween writes straight to the renderer through this delegate, bound to the renderer
        // fetched at the start of the fade.
        tween.AddOnChangedCallback(Scripting::NewDelegate<OrvanAction<Color>, &CanvasRenderer::SetColor>(renderer));
        m_ColorTweenRunner->StartTween(tween);
    }

    void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
    {
        // Turning RGB off selects the Alpha tween mode.
        CrossFadeColor(Color(0.0f, 0.0f, 0.0f, alpha), duration, ignoreTimeScale, true, false);
    }

    // Takes the first canvas, starting from this object and going up, that is active and enabled.
    // A disabled canvas in between is passed over in favour of one further up.
    void Graphic::CacheCanvas()
    {
        const auto canvases = ListPool<Scripting::Ref<Canvas>>::Get();
        get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
        if (canvases->Count() == 0)
            m_Canvas = nullptr;
        else
        {
            for (std::int32_t i = 0; i < canvases->Count(); ++i)
            {
                if ((*canvases)[i]->get_isActiveAndEnabled())
                {
                    m_Canvas = (*canvases)[i];
                    break;
                }
            }
        }
        ListPool<Scripting::Ref<Canvas>>::Release(canvases);
    }

    void Graphic::OnEnable()
    {
        UIBehaviour::OnEnable();
        CacheCanvas();
        // Needs the canvas cached in the step before; with no live canvas the registry ignores the
        // call.
        GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), Scripting::Ref<Graphic>(this));
        if (s_WhiteTexture == nullptr)
            s_WhiteTexture = Texture2D::get_whiteTexture();
        // Marks that were ignored while the graphic was inactive are made good here, after the
        // base class has run and the canvas is known.
        SetAllDirty();
    }

    void Graphic::OnDisable()
    {
        // Takes the graphic out of ray casting and out of the rebuild queue, so that neither
        // reaches it while it is disabled.
        GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), Scripting::Ref<Graphic>(this));
        CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(CanvasUpdateRegistry::AsElement(this));
        // The renderer keeps the last mesh it was given and would go on showing it. When the whole
        // object is being destroyed, the renderer may be gone already.
        if (Alive(get_canvasRenderer().Get()))
            get_canvasRenderer()->Clear();
        // Layout groups above have to close or refill the space this graphic took.
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
        UIBehaviour::OnDisable();
    }

    void Graphic::OnRectTransformDimensionsChange()
    {
        if (!get_gameObject()->get_activeInHierarchy())
            return;
        // Vertices depend on the rect and are marked either way. Layout is not marked during a
        // layout rebuild, because the size change is then a result of that rebuild and would ask
        // for another one.
        if (CanvasUpdateRegistry::IsRebuildingLayout())
            SetVerticesDirty();
        else
        {
            SetVerticesDirty();
            SetLayoutDirty();
        }
    }

    // Runs while the old parent is still in place, so get_canvas gives the canvas being left and
    // the layout mark reaches the old parents. Registration with the new canvas follows in
    // OnTransformParentChanged.
    void Graphic::OnBeforeTransformParentChanged()
    {
        GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), Scripting::Ref<Graphic>(this));
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    }

    void Graphic::OnTransformParentChanged()
    {
        UIBehaviour::OnTransformParentChanged();
        // Cleared before the new search, because CacheCanvas leaves the field as it is when it
        // finds canvases but none is enabled.
        m_Canvas = nullptr;
        if (!IsActive())
            return;
        CacheCanvas();
        GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), Scripting::Ref<Graphic>(this));
        SetAllDirty();
    }

    // Called when a canvas above may have changed, for instance by being enabled or disabled,
    // without this object moving.
    void Graphic::OnCanvasHierarchyChanged()
    {
        const Scripting::Ref<Canvas> currentCanvas = m_Canvas;
        m_Canvas = nullptr;
        if (!IsActive())
            return;
        CacheCanvas();
        // Moves the registration only when the canvas really is another one. The old canvas is
        // kept in a local, since m_Canvas already holds the new one.
        if (!OrvanEngine::Object::CompareEngineObjects(currentCanvas.Get(), m_Canvas.Get()))
        {
            GraphicRegistry::UnregisterGraphicForCanvas(currentCanvas, Scripting::Ref<Graphic>(this));
            GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), Scripting::Ref<Graphic>(this));
        }
    }

    // Drops the shared objects. Material, mesh and vertex helper are made again on next use, the
    // white texture by the next OnEnable.
    void Graphic::ResetStatics()
    {
        s_DefaultUI = nullptr;
        s_WhiteTexture = nullptr;
        s_Mesh = nullptr;
        s_VertexHelper = nullptr;
    }

    // ---- Registry ----

    Scripting::Ref<GraphicRegistry> GraphicRegistry::get_instance()
    {
        if (s_Instance == nullptr)
        {
            // The registry is a scripting object made without a constructor call here, so its two
            // lists are created by hand before anyone can use it.
            s_Instance = Scripting::Ref<GraphicRegistry>(static_cast<GraphicRegistry*>(NewScriptingObject(s_ScriptingClass)));
            s_Instance->m_Canvases = Scripting::NewList<Scripting::Ref<Canvas>>();
            s_Instance->m_Graphics = Scripting::NewList<Scripting::Ref<GraphicSet>>();
        }
        return s_Instance;
    }

    // The two lists run in parallel: entry i of m_Graphics belongs to entry i of m_Canvases. The
    // search is linear and compares object identity; an unknown canvas gives null.
    Scripting::Ref<GraphicRegistry::GraphicSet> GraphicRegistry::Find(const Canvas* canvas)
    {
        for (std::int32_t i = 0; i < m_Canvases->Count(); ++i)
        {
            if ((*m_Canvases)[i].Get() == canvas)
                return (*m_Graphics)[i];
        }
        return nullptr;
    }

    void GraphicRegistry::RegisterGraphicForCanvas(Scripting::Ref<Canvas> c, Scripting::Ref<Graphic> graphic)
    {
        if (!Alive(c.Get()))
            return;
        const Scripting::Ref<GraphicRegistry> registry = get_instance();
        Scripting::Ref<GraphicSet> graphics = registry->Find(c.Get());
        if (graphics == nullptr)
        {
            graphics = GraphicSet::New();
            // Both lists must grow together, or every later lookup would pair a canvas with the
            // wrong set.
            registry->m_Canvases->Add(c);
            registry->m_Graphics->Add(graphics);
        }
        // Registering the same graphic twice leaves one entry, so enabling and reparenting need
        // not check first.
        graphics->AddUnique(graphic);
    }

    void GraphicRegistry::UnregisterGraphicForCanvas(Scripting::Ref<Canvas> c, Scripting::Ref<Graphic> graphic)
    {
        if (!Alive(c.Get()))
            return;
        // Removing from a canvas that was never registered is harmless: no set is found and none
        // is created.
        if (const Scripting::Ref<GraphicSet> graphics = get_instance()->Find(c.Get()))
            graphics->Remove(graphic);
    }

    // Never returns null, so callers can loop over the result without a test.
    Scripting::Ref<GraphicRegistry::GraphicSet> GraphicRegistry::GetGraphicsForCanvas(Scripting::Ref<Canvas> canvas)
    {
        if (const Scripting::Ref<GraphicSet> graphics = get_instance()->Find(canvas.Get()))
            return graphics;
        if (s_EmptyList == nullptr)
            s_EmptyList = GraphicSet::New();
        // The same empty set is returned for all canvases without graphics, so a caller must not
        // add to it: the entry would show up for every one of them.
        return s_EmptyList;
    }
}
