/*
 * Masks UI graphics in two ways: by the stencil buffer, through material variants, and by
 * rectangle, through clipping and culling on the canvas renderer. Mask writes a bit pattern set by
 * its nesting depth, and MaskableGraphic tests for the matching pattern; both get their materials
 * from one shared, reference-counted list in StencilMaterial. Changes to masks, parents or
 * canvases mark the depth stale and the material dirty, and the depth is worked out again when
 * GetModifiedMaterial next runs. Each material taken with Add has to be given back with Remove.
 * Rectangle culling can share a root canvas matrix across a clipping pass, and that matrix is
 * dropped as soon as a cull state changes.
 */
#include "Scripts/EngineUI/UI/Masking.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"
#include "Scripts/EngineUI/UI/RawImage.h"
#include "Scripts/EngineUI/UI/Text.h"

#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OrvanEngine::UI
{
    namespace
    {
        // IsAlive in place: the clipping pass asks it of every row.
        bool Alive(const OrvanEngine::Object* object) { return object != nullptr && object->GetNativePointer() != 0; }

        // An invalid rectangle turns the renderer's clipping off instead of clipping to nothing.
        // Hiding the graphic is then left to the cull state, since Cull treats an invalid
        // rectangle as overlapping nothing.
        void HandClipRectOver(const Scripting::Ref<CanvasRenderer>& renderer, const Rect& clipRect, bool validRect)
        {
            if (validRect)
                renderer->EnableRectClipping(clipRect);
            else
                renderer->DisableRectClipping();
        }

        // The shaders' names of the stencil state and of alpha clipping.
        constexpr const char* kStencilProperties[] = {"_Stencil", "_StencilOp", "_StencilComp",
                                                      "_StencilReadMask", "_StencilWriteMask", "_ColorMask"};
        // Optional, unlike the six stencil properties: Add refuses a material that lacks one of
        // those, but merely skips this one.
        constexpr const char* kAlphaClipProperty = "_UseAlphaClip";
        constexpr const char* kAlphaClipKeyword = "UI_ALPHACLIP";
    }

    // ---- Stencil materials ----

    Scripting::Ref<StencilMaterial::EntryList> StencilMaterial::Entries()
    {
        // Made on first use, so callers go through Entries() rather than reading m_List, which may
        // still be null.
        if (m_List == nullptr)
            m_List = Scripting::NewList<Scripting::Ref<MatEntry>>();
        return m_List;
    }

    // Returns a variant of baseMat with the given stencil state, shared by callers that ask for
    // the same seven values. A call that yields a variant adds one to its count and needs one
    // matching Remove. When nothing has to change or the material can't take the state, baseMat
    // itself comes back uncounted.
    Scripting::Ref<Material> StencilMaterial::Add(Scripting::Ref<Material> baseMat, std::int32_t stencilID,
                                                  std::int32_t operation, std::int32_t compareFunction,
                                                  std::int32_t colorWriteMask, std::int32_t readMask,
                                                  std::int32_t writeMask)
    {
        // Stencil ID 0 with every colour channel written needs no variant. ID 0 with a reduced
        // colour mask still gets one, because the colour mask alone changes the drawing.
        if ((stencilID <= 0 && colorWriteMask == StencilValues::kColorMaskAll) || !Alive(baseMat.Get()))
            return baseMat;
        for (const char* property : kStencilProperties)
        {
            // The check comes before the list is touched, so a material without stencil support
            // leaves no entry behind and is drawn unmasked, with a warning that names the first
            // property it lacks.
            if (!baseMat->HasProperty(Scripting::NewString(property)))
            {
                const std::string message = "Material " + Scripting::ToUTF8(baseMat->get_name()) +
                                            " doesn't have " + property + " property";
                Debug::LogWarning(Scripting::Ref<System::Object>(Scripting::NewString(message)),
                                  Scripting::Ref<OrvanEngine::Object>(baseMat));
                return baseMat;
            }
        }
        const Scripting::Ref<EntryList> list = Entries();
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            const Scripting::Ref<MatEntry> entry = (*list)[i];
            // Every value that shapes the variant takes part in the match. A new parameter that
            // affects the material must be compared here too, or callers with different needs
            // would share one material.
            if (OrvanEngine::Object::CompareEngineObjects(entry->baseMat.Get(), baseMat.Get()) &&
                entry->stencilId == stencilID && entry->operation == operation &&
                entry->compareFunction == compareFunction && entry->readMask == readMask &&
                entry->writeMask == writeMask && entry->colorMask == colorWriteMask)
            {
                ++entry->count;
                return entry->customMat;
            }
        }
        const Scripting::Ref<MatEntry> entry(static_cast<MatEntry*>(NewScriptingObject(MatEntry::s_ScriptingClass)));
        // The count starts at one for the caller that is about to receive the material, so its own
        // Remove can bring it to zero.
        entry->count = 1;
        entry->baseMat = baseMat;
        entry->customMat = Material::New(baseMat);
        entry->customMat->set_hideFlags(HideFlags::HideAndDontSave);
        entry->stencilId = stencilID;
        entry->operation = operation;
        entry->compareFunction = compareFunction;
        entry->readMask = readMask;
        entry->writeMask = writeMask;
        entry->colorMask = colorWriteMask;
        // Alpha clipping goes with writing the stencil. A nested mask at depth 1 replaces with
        // write mask 3, so it is on; a masked graphic keeps the stencil with write mask 0, so it
        // is off.
        entry->useAlphaClip = writeMask > 0 && operation != StencilValues::kKeep;
        const std::string name = "Stencil Id:" + std::to_string(stencilID) + ", Op:" + std::to_string(operation) +
                                 ", Comp:" + std::to_string(compareFunction) + ", WriteMask:" + std::to_string(writeMask) +
                                 ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(colorWriteMask) +
                                 ", AlphaClip:" + (entry->useAlphaClip ? "True" : "False") + " (" +
                                 Scripting::ToUTF8(baseMat->get_name()) + ")";
        entry->customMat->set_name(Scripting::NewString(name));
        // These follow the order of kStencilProperties, not that of the parameters, where the
        // colour mask comes before the two stencil masks. Index i must mean the same in both
        // arrays.
        const std::int32_t values[] = {stencilID, operation, compareFunction, readMask, writeMask, colorWriteMask};
        const std::int32_t order[] = {0, 1, 2, 3, 4, 5};
        for (std::int32_t i : order)
            entry->customMat->SetInt(Scripting::NewString(kStencilProperties[i]), values[i]);
        if (entry->customMat->HasProperty(Scripting::NewString(kAlphaClipProperty)))
            entry->customMat->SetInt(Scripting::NewString(kAlphaClipProperty), entry->useAlphaClip ? 1 : 0);
        // The keyword is set one way or the other, so the variant doesn't depend on the state the
        // new material started with.
        if (entry->useAlphaClip)
            entry->customMat->EnableKeyword(Scripting::NewString(kAlphaClipKeyword));
        else
            entry->customMat->DisableKeyword(Scripting::NewString(kAlphaClipKeyword));
        list->Add(entry);
        return entry->customMat;
    }

    // Gives back one use of a variant; the last one destroys the material and drops its entry.
    // Null, or a material that is no entry's variant, is ignored, so callers can pass whatever Add
    // returned to them earlier.
    void StencilMaterial::Remove(Scripting::Ref<Material> customMat)
    {
        if (customMat == nullptr)
            return;
        const Scripting::Ref<EntryList> list = Entries();
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            const Scripting::Ref<MatEntry> entry = (*list)[i];
            // Compares the references themselves, not engine equality as Add does for the base
            // material, so the entry is found by identity whatever state the engine object is in.
            if (entry->customMat.Get() != customMat.Get())
                continue;
            if (--entry->count == 0)
            {
                Misc::DestroyImmediate(Scripting::Ref<OrvanEngine::Object>(entry->customMat));
                entry->baseMat = nullptr;
                // Removing inside the loop is harmless because the method returns right after,
                // before the shifted indices could be used.
                list->RemoveAt(i);
            }
            return;
        }
    }

    // Destroys the variants whatever their counts. Holders may still call Remove later: with the
    // entries gone, it finds no match and does nothing.
    void StencilMaterial::ClearAll()
    {
        const Scripting::Ref<EntryList> list = Entries();
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            Misc::DestroyImmediate(Scripting::Ref<OrvanEngine::Object>((*list)[i]->customMat));
            (*list)[i]->baseMat = nullptr;
        }
        list->Clear();
    }

    void Misc::Destroy(Scripting::Ref<OrvanEngine::Object> obj)
    {
        if (!Alive(obj.Get()))
            return;
        if (Application::get_isPlaying())
        {
            // A game object is detached before its destruction is requested, so its former parent
            // no longer lists it as a child while that request is pending.
            if (const Scripting::Ref<GameObject> go = CastAs<GameObject>(obj))
                go->get_transform()->set_parent(nullptr);
            OrvanEngine::Object::Destroy(obj);
        }
        else
            OrvanEngine::Object::DestroyImmediate(obj);
    }

    // Destroys at once in the editor only; elsewhere it makes an ordinary Destroy request. Callers
    // such as StencilMaterial::Remove therefore can't count on the object being gone when this
    // returns.
    void Misc::DestroyImmediate(Scripting::Ref<OrvanEngine::Object> obj)
    {
        if (!Alive(obj.Get()))
            return;
        if (Application::get_isEditor())
            OrvanEngine::Object::DestroyImmediate(obj);
        else
            OrvanEngine::Object::Destroy(obj);
    }

    // ---- Lookups ----

    void MaskUtilities::NotifyStencilStateChanged(Scripting::Ref<Component> mask)
    {
        // Tells the maskable components below a mask to work out their depth again. The list is
        // borrowed from a pool and has to be released at the end, so an early return added here
        // would have to release it too.
        const auto components = ListPool<Scripting::Ref<Component>>::Get();
        mask->GetComponentsInChildren<Component>(components);
        for (std::int32_t i = 0; i < components->Count(); ++i)
        {
            const Scripting::Ref<Component> component = (*components)[i];
            // Components on the mask's own object are skipped: GetStencilDepth starts at the
            // parent, so a mask doesn't count towards the depth of its own object.
            if (component == nullptr || component->get_gameObject() == mask->get_gameObject())
                continue;
            // Components that don't implement the interface have no table of calls and are passed
            // over.
            if (const IMaskable::Calls* calls = InterfaceTables<IMaskable>::Of(component.Get()))
                calls->RecalculateMasking(component.Get());
        }
        ListPool<Scripting::Ref<Component>>::Release(components);
    }

    // Finds where the stencil count stops: the nearest canvas that overrides sorting or, if none
    // does, the outermost one, because the loop then ends with the last canvas in the list. Null
    // when there is no canvas at or above start.
    Scripting::Ref<Transform> MaskUtilities::FindRootSortOverrideCanvas(Scripting::Ref<Transform> start)
    {
        const auto canvases = ListPool<Scripting::Ref<Canvas>>::Get();
        start->GetComponentsInParent<Canvas>(false, canvases);
        Scripting::Ref<Canvas> canvas;
        for (std::int32_t i = 0; i < canvases->Count(); ++i)
        {
            canvas = (*canvases)[i];
            if (canvas->get_overrideSorting())
                break;
        }
        ListPool<Scripting::Ref<Canvas>>::Release(canvases);
        return canvas != nullptr ? canvas->get_transform() : nullptr;
    }

    // Counts the ancestors that carry a working mask, up to and including stopAfter. With masks on
    // the parent and on stopAfter two levels up, the depth is 2. The starting object's own mask
    // isn't counted. If stopAfter isn't met, the walk goes on to the top of the hierarchy.
    std::int32_t MaskUtilities::GetStencilDepth(Scripting::Ref<Transform> transform, Scripting::Ref<Transform> stopAfter)
    {
        if (OrvanEngine::Object::CompareEngineObjects(transform.Get(), stopAfter.Get()))
            return 0;
        std::int32_t depth = 0;
        const auto masks = ListPool<Scripting::Ref<Mask>>::Get();
        for (Scripting::Ref<Transform> t = transform->get_parent(); Alive(t.Get()); t = t->get_parent())
        {
            t->GetComponents<Mask>(masks);
            for (std::int32_t i = 0; i < masks->Count(); ++i)
            {
                const Scripting::Ref<Mask> mask = (*masks)[i];
                // MaskEnabled has to come first, since it is what establishes that get_graphic()
                // isn't null. A mask whose graphic is inactive draws nothing into the stencil, so
                // it adds no depth.
                if (mask != nullptr && mask->MaskEnabled() && mask->get_graphic()->IsActive())
                {
                    ++depth;
                    // An object adds at most one level, however many masks it carries.
                    break;
                }
            }
            // Tested after counting, so a mask on the stopping canvas itself is included.
            if (OrvanEngine::Object::CompareEngineObjects(t.Get(), stopAfter.Get()))
                break;
        }
        ListPool<Scripting::Ref<Mask>>::Release(masks);
        return depth;
    }

    // ---- Maskable graphic ----

    void MaskableGraphic::Construct()
    {
        // Starts stale, so the first GetModifiedMaterial works the depth out instead of trusting a
        // zero.
        m_ShouldRecalculateStencil = true;
        m_Maskable = true;
        m_OnCullStateChanged = CullStateChangedEvent::New();
        m_Corners = Scripting::ArrayRef<Vector3>::New(4);
        Graphic::Construct();
    }

    void MaskableGraphic::set_maskable(bool value)
    {
        if (bool(m_Maskable) == value)
            return;
        m_Maskable = value;
        m_ShouldRecalculateStencil = true;
        SetMaterialDirty();
    }

    Scripting::Ref<Material> MaskableGraphic::GetModifiedMaterial(Scripting::Ref<Material> baseMaterial)
    {
        if (m_ShouldRecalculateStencil)
        {
            const Scripting::Ref<Transform> root = MaskUtilities::FindRootSortOverrideCanvas(get_transform());
            // The depth is cached until something marks it stale again. A graphic that isn't
            // maskable gets 0 and so keeps its base material, whatever masks lie above it.
            m_StencilValue = m_Maskable ? MaskUtilities::GetStencilDepth(get_transform(), root) : 0;
            m_ShouldRecalculateStencil = false;
        }
        // An object with a Mask component leaves its stencil state to Mask::GetModifiedMaterial,
        // which both tests the outer levels and writes its own.
        if (m_StencilValue > 0 && GetComponent<Mask>() == nullptr)
        {
            // One bit for each enclosing mask: depth 1 gives 1, depth 2 gives 3, depth 3 gives 7.
            // This is the value the innermost mask wrote, so drawing passes only inside all of
            // them. Write mask 0 leaves the stencil untouched.
            const std::int32_t bits = (1 << m_StencilValue) - 1;
            const Scripting::Ref<Material> maskMaterial = StencilMaterial::Add(
                baseMaterial, bits, StencilValues::kKeep, StencilValues::kEqual, StencilValues::kColorMaskAll, bits, 0);
            // The old variant is released after the new one is taken. If both are the same, its
            // count goes from 1 to 2 and back; the other order would destroy the material and
            // build it again.
            StencilMaterial::Remove(m_MaskMaterial);
            m_MaskMaterial = maskMaterial;
            return m_MaskMaterial;
        }
        return baseMaterial;
    }

    // Only marks the depth stale. The walk up the hierarchy waits for the next
    // GetModifiedMaterial, so several notifications before then cost one walk.
    void MaskableGraphic::RecalculateMasking()
    {
        m_ShouldRecalculateStencil = true;
        SetMaterialDirty();
    }

    // Matches the exact classes, so a class derived from one of them gets false; it could bring
    // its own culling behaviour.
    bool MaskableGraphic::CullsOnlyItself(const System::Object* object)
    {
        const ScriptingClassPtr klass = object->GetScriptingClass();
        return klass == Image::s_ScriptingClass || klass == RawImage::s_ScriptingClass || klass == Text::s_ScriptingClass;
    }

    Rect MaskableGraphic::get_rootCanvasRect() { return RootCanvasRect(nullptr); }

    namespace
    {
        // Rows of a moving list are carried through two matrices each every
        // frame. A point through a matrix's 3x4 part a column at a time: each
        // lane takes the products and sums of MultiplyPoint3x4 in its order,
        // so the bits are the same; the fourth lane is unused.
#if defined(__SSE2__)
        using PointLanes = __m128;

        PointLanes LoadPoint(float x, float y) { return _mm_setr_ps(x, y, 0.0f, 0.0f); }

        // Computes ((c0*x + c1*y) + c2*z) + c3, reading the matrix as four consecutive columns of
        // four floats from m00, with the translation at offset 12. Regrouping the sums could
        // change the rounding. The unaligned loads put no alignment demand on the matrix.
        PointLanes MultiplyPoint3x4(const Matrix4x4& m, PointLanes p)
        {
            const float* columns = &m.m00;
            const __m128 x = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
            const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
            const __m128 z = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
            const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(columns), x), _mm_mul_ps(_mm_loadu_ps(columns + 4), y));
            return _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(columns + 8), z)), _mm_loadu_ps(columns + 12));
        }

        float LaneX(PointLanes p) { return _mm_cvtss_f32(p); }
        float LaneY(PointLanes p) { return _mm_cvtss_f32(_mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))); }
#else
        using PointLanes = Vector3;

        PointLanes LoadPoint(float x, float y) { return Vector3(x, y, 0.0f); }
        PointLanes MultiplyPoint3x4(const Matrix4x4& m, PointLanes p) { return m.MultiplyPoint3x4(p); }
        float LaneX(PointLanes p) { return p.x; }
        float LaneY(PointLanes p) { return p.y; }
#endif
    } // namespace

    Rect MaskableGraphic::RootCanvasRect(RootCanvasSpace* space) { return RootCanvasRect(get_rectTransform(), space); }

    // Gives the rectangle in root canvas space, or in world space when no living canvas is found.
    // A non-null space supplies the canvas-to-root matrix kept from an earlier row, and is filled
    // in when this row belongs to a different canvas.
    Rect MaskableGraphic::RootCanvasRect(const Scripting::Ref<RectTransform>& rect, RootCanvasSpace* space)
    {
        // Two matrices walk the hierarchy once each, where eight point
        // conversions would walk it eight times: clipping asks this of
        // every moved graphic under a mask each frame. The rectangle takes
        // the first and third of the local corners only, so only those two
        // are made and carried into root canvas space.
        const Rect local = rect->get_rect();
        PointLanes first = LoadPoint(local.x, local.y);
        PointLanes third = LoadPoint(local.x + local.width, local.y + local.height);
        const Matrix4x4 toWorld = rect->get_localToWorldMatrix();
        first = MultiplyPoint3x4(toWorld, first);
        third = MultiplyPoint3x4(toWorld, third);
        // A canvas the pass found alive for an earlier row is alive still,
        // as only the pass has run since.
        if (space != nullptr && space->canvas != nullptr && m_Canvas.Get() == space->canvas)
        {
            first = MultiplyPoint3x4(space->toRoot, first);
            third = MultiplyPoint3x4(space->toRoot, third);
        }
        else if (const Scripting::Ref<Canvas> canvas = get_canvas(); Alive(canvas.Get()))
        {
            const Matrix4x4 toRoot = canvas->get_rootCanvas()->get_transform()->get_worldToLocalMatrix();
            if (space != nullptr)
            {
                // A plain pointer that keeps nothing alive. It is good for comparing within the
                // pass, and UpdateCullInPass clears it once a cull change may have run other code.
                space->canvas = canvas.Get();
                space->toRoot = toRoot;
            }
            first = MultiplyPoint3x4(toRoot, first);
            third = MultiplyPoint3x4(toRoot, third);
        }
        // Width and height are signed differences and can be negative. Local corners at x -50 and
        // 50 under a mirrored x axis land at 50 and -50, giving x 50 and width -100. That is why
        // the overlap tests pass true, to allow inverted rectangles.
        const float firstX = LaneX(first);
        const float firstY = LaneY(first);
        return Rect(firstX, firstY, LaneX(third) - firstX, LaneY(third) - firstY);
    }

    void MaskableGraphic::Cull(Rect clipRect, bool validRect)
    {
        // Taking the shared space also empties the static, so it serves this call alone. A Cull
        // set off from within this one finds null and goes the plain way.
        RootCanvasSpace* const space = std::exchange(s_PassSpace, nullptr);
        // The renderer's own move flag says whether anything could have
        // changed.
        const Scripting::Ref<CanvasRenderer> renderer = get_canvasRenderer();
        if (!renderer->get_hasMoved())
            return;
        // An invalid clip rectangle culls without the graphic's rectangle being computed at all.
        const bool cull = !validRect || !clipRect.Overlaps(RootCanvasRect(space), true);
        // The rectangle ran no script code, so the renderer is the one
        // get_canvasRenderer gives still.
        UpdateCullInPass(renderer, cull, space);
    }

    void MaskableGraphic::UpdateCullInPass(const Scripting::Ref<CanvasRenderer>& renderer, bool cull,
                                           RootCanvasSpace* space)
    {
        if (space == nullptr)
        {
            UpdateCull(renderer, cull);
            return;
        }
        if (renderer->get_cull() == cull)
            return;
        // A change with no listener to call (their calls built: a first
        // raise builds those kept in scene data) and no dirty callback runs
        // this library's code alone; anything else may move anything.
        const Scripting::Ref<CullStateChangedEvent> event = m_OnCullStateChanged;
        // Read before UpdateCull, because raising the event can build the calls or change the
        // listeners, and the answer must describe what the raise is about to run.
        const bool quiet = event != nullptr && !event->m_CallsDirty && event->m_Calls != nullptr &&
                           event->m_Calls->get_Count() == 0 && m_OnDirtyVertsCallback == nullptr &&
                           !CanvasUpdateRegistry::IsRebuildingGraphics();
        UpdateCull(renderer, cull);
        // The kept canvas is dropped after any change, quiet or not, so the next row looks its
        // canvas and matrix up afresh.
        space->canvas = nullptr;
        if (!quiet)
            space->othersRan = true;
    }

    // Hands the clip rectangle over and tells what Cull would do, without changing the cull state
    // or raising anything. Unchanged means Cull would have no effect, Culls and Shows name the
    // coming change, and Unknown means the answer can't be had here and Cull itself has to run.
    MaskableGraphic::PassCull MaskableGraphic::SetClipRectAndForeseeCull(const Rect& clipRect, bool validRect,
                                                                         RootCanvasSpace& space)
    {
        const Scripting::Ref<CanvasRenderer> renderer = get_canvasRenderer();
        HandClipRectOver(renderer, clipRect, validRect);
        // Handing a rectangle over marks the renderer's clip alone: its move
        // flag, its cull state and every rectangle stay as Cull will read them.
        if (!renderer->get_hasMoved())
            return PassCull::Unchanged;
        // Where Cull would raise, it is left to raise in its own place.
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        if (!Alive(rect.Get()))
            return PassCull::Unknown;
        // When the kept canvas matches, an earlier row has already been through its root canvas,
        // so the lookup is needed only for a different one.
        if (space.canvas == nullptr || m_Canvas.Get() != space.canvas)
        {
            const Scripting::Ref<Canvas> canvas = get_canvas();
            if (Alive(canvas.Get()) && !Alive(canvas->get_rootCanvas().Get()))
                return PassCull::Unknown;
        }
        // This has to stay the same test as in Cull, or the forecast and the real outcome would
        // part.
        const bool cull = !validRect || !clipRect.Overlaps(RootCanvasRect(rect, &space), true);
        if (renderer->get_cull() == cull)
            return PassCull::Unchanged;
        return cull ? PassCull::Culls : PassCull::Shows;
    }

    bool MaskableGraphic::UpdateCull(bool cull) { return UpdateCull(get_canvasRenderer(), cull); }

    bool MaskableGraphic::UpdateCull(const Scripting::Ref<CanvasRenderer>& renderer, bool cull)
    {
        // The renderer ignores a cull state it already has.
        if (renderer->get_cull() == cull)
            return false;
        // The renderer is switched before the event is raised, so listeners that read the cull
        // state see the new one, and a nested call with the same value returns at once.
        renderer->set_cull(cull);
        m_OnCullStateChanged->Invoke(cull);
        SetVerticesDirty();
        return true;
    }

    void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
    {
        HandClipRectOver(get_canvasRenderer(), clipRect, validRect);
    }

    void MaskableGraphic::UpdateClipParent()
    {
        // An interface reference holds the object's own address under the interface's type. The
        // cast to System::Object comes first so that this base's address is the one reinterpreted.
        const Scripting::Ref<IClippable> self(reinterpret_cast<IClippable*>(static_cast<System::Object*>(this)));
        // A graphic that is inactive or not maskable gets no parent, which makes the code below
        // take it out of the mask it was in.
        const Scripting::Ref<RectMask2D> newParent =
            m_Maskable && IsActive() ? MaskUtilities::GetRectMaskForClippable(self) : nullptr;
        if (m_ParentMask != nullptr && (newParent.Get() != m_ParentMask.Get() || !m_ParentMask->IsActive()))
        {
            m_ParentMask->RemoveClippable(self);
            // The old mask will no longer update this graphic, so a cull it left behind has to be
            // lifted here or the graphic could stay hidden.
            UpdateCull(false);
        }
        if (newParent != nullptr && newParent->IsActive())
            newParent->AddClippable(self);
        m_ParentMask = newParent;
    }

    void MaskableGraphic::OnEnable()
    {
        Graphic::OnEnable();
        m_ShouldRecalculateStencil = true;
        UpdateClipParent();
        SetMaterialDirty();
        // A mask counts only while its graphic is active, so enabling this graphic can change the
        // depth of everything beneath it.
        if (GetComponent<Mask>() != nullptr)
            MaskUtilities::NotifyStencilStateChanged(Scripting::Ref<Component>(this));
    }

    void MaskableGraphic::OnDisable()
    {
        Graphic::OnDisable();
        m_ShouldRecalculateStencil = true;
        SetMaterialDirty();
        UpdateClipParent();
        StencilMaterial::Remove(m_MaskMaterial);
        // Cleared along with the release, so a later GetModifiedMaterial or OnDisable doesn't give
        // the same use back twice.
        m_MaskMaterial = nullptr;
        if (GetComponent<Mask>() != nullptr)
            MaskUtilities::NotifyStencilStateChanged(Scripting::Ref<Component>(this));
    }

    void MaskableGraphic::OnTransformParentChanged()
    {
        Graphic::OnTransformParentChanged();
        // A disabled graphic needs nothing here, since OnEnable marks the depth stale and looks
        // for its clip parent again.
        if (!get_isActiveAndEnabled())
            return;
        m_ShouldRecalculateStencil = true;
        UpdateClipParent();
        SetMaterialDirty();
    }

    void MaskableGraphic::OnCanvasHierarchyChanged()
    {
        Graphic::OnCanvasHierarchyChanged();
        if (!get_isActiveAndEnabled())
            return;
        m_ShouldRecalculateStencil = true;
        UpdateClipParent();
        SetMaterialDirty();
    }

    // ---- Mask ----

    void Mask::Construct()
    {
        m_ShowMaskGraphic = true;
    }

    Scripting::Ref<RectTransform> Mask::get_rectTransform()
    {
        if (m_RectTransform == nullptr)
            m_RectTransform = GetComponent<RectTransform>();
        return m_RectTransform;
    }

    // Looked up once and kept. A missing graphic isn't remembered as missing, so one added later
    // is found on a later call; until then callers have to handle null.
    Scripting::Ref<Graphic> Mask::get_graphic()
    {
        if (m_Graphic == nullptr)
            m_Graphic = GetComponent<Graphic>();
        return m_Graphic;
    }

    void Mask::set_showMaskGraphic(bool value)
    {
        if (bool(m_ShowMaskGraphic) == value)
            return;
        m_ShowMaskGraphic = value;
        // The new value takes effect when the material is next rebuilt, as the colour mask chosen
        // in GetModifiedMaterial.
        if (get_graphic() != nullptr)
            get_graphic()->SetMaterialDirty();
    }

    bool Mask::MaskEnabled()
    {
        return IsActive() && get_graphic() != nullptr;
    }

    bool Mask::IsRaycastLocationValid(Vector2 sp, Scripting::Ref<Camera> eventCamera)
    {
        // A disabled mask doesn't restrict raycasts, so every point counts as valid.
        if (!get_isActiveAndEnabled())
            return true;
        return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
    }

    // Builds two materials: one that marks this mask's area in the stencil as its graphic is
    // drawn, and a pop material that puts the outer level's value back afterwards. The first is
    // returned; the second is handed to the canvas renderer.
    Scripting::Ref<Material> Mask::GetModifiedMaterial(Scripting::Ref<Material> baseMaterial)
    {
        if (!MaskEnabled())
            return baseMaterial;
        const Scripting::Ref<Transform> root = MaskUtilities::FindRootSortOverrideCanvas(get_transform());
        const std::int32_t stencilDepth = MaskUtilities::GetStencilDepth(get_transform(), root);
        // Each level takes one bit of an 8-bit stencil. Depth 7 uses the last, 128; depth 8 would
        // need 256, which doesn't fit.
        if (stencilDepth >= 8)
        {
            Debug::LogError(Scripting::Ref<System::Object>(Scripting::NewString(
                                "Attempting to use a stencil mask with depth > 8")),
                            Scripting::Ref<OrvanEngine::Object>(get_gameObject()));
            return baseMaterial;
        }
        using namespace StencilValues;
        // With no colour channels written, the graphic is invisible but still marks the stencil,
        // so the children are masked by its shape all the same.
        const std::int32_t colorMask = m_ShowMaskGraphic ? kColorMaskAll : kColorMaskNone;
        Scripting::Ref<Material> maskMaterial;
        Scripting::Ref<Material> unmaskMaterial;
        if (stencilDepth == 0)
        {
            // The outermost mask has no level to test against: it writes 1 wherever it draws, and
            // its pop material writes 0 there.
            maskMaterial = StencilMaterial::Add(baseMaterial, 1, kReplace, kAlways, colorMask);
            StencilMaterial::Remove(m_MaskMaterial);
            m_MaskMaterial = maskMaterial;
            unmaskMaterial = StencilMaterial::Add(baseMaterial, 1, kZero, kAlways, kColorMaskNone);
        }
        else
        {
            const std::int32_t bit = 1 << stencilDepth;
            // At depth 2, bit is 4: the ID is 7, the read mask 3 and the write mask 7. The test
            // compares the low two bits alone, so it passes where both outer masks have drawn, and
            // 7 is written there.
            maskMaterial = StencilMaterial::Add(baseMaterial, bit | (bit - 1), kReplace, kEqual, colorMask, bit - 1,
                                                bit | (bit - 1));
            StencilMaterial::Remove(m_MaskMaterial);
            m_MaskMaterial = maskMaterial;
            get_graphic()->get_canvasRenderer()->set_hasPopInstruction(true);
            // The reverse step: at depth 2 it matches the low bits 3 and writes 3 through write
            // mask 7. That clears this mask's bit and keeps the outer two for siblings drawn
            // later.
            unmaskMaterial = StencilMaterial::Add(baseMaterial, bit - 1, kReplace, kEqual, kColorMaskNone, bit - 1,
                                                  bit | (bit - 1));
        }
        // Released only after both Add calls, for the same reason as above: an unchanged variant
        // keeps a count throughout and isn't rebuilt.
        StencilMaterial::Remove(m_UnmaskMaterial);
        m_UnmaskMaterial = unmaskMaterial;
        get_graphic()->get_canvasRenderer()->set_popMaterialCount(1);
        get_graphic()->get_canvasRenderer()->SetPopMaterial(m_UnmaskMaterial, 0);
        return m_MaskMaterial;
    }

    void Mask::OnEnable()
    {
        UIBehaviour::OnEnable();
        // A mask without a graphic has nothing to draw into the stencil, so the renderer set-up is
        // skipped, though the components below are still notified.
        if (get_graphic() != nullptr)
        {
            get_graphic()->get_canvasRenderer()->set_hasPopInstruction(true);
            get_graphic()->SetMaterialDirty();
        }
        MaskUtilities::NotifyStencilStateChanged(Scripting::Ref<Component>(this));
    }

    void Mask::OnDisable()
    {
        UIBehaviour::OnDisable();
        if (get_graphic() != nullptr)
        {
            get_graphic()->SetMaterialDirty();
            // Undoes what OnEnable and GetModifiedMaterial set on the renderer, so it no longer
            // pops a level that this mask has stopped writing.
            get_graphic()->get_canvasRenderer()->set_hasPopInstruction(false);
            get_graphic()->get_canvasRenderer()->set_popMaterialCount(0);
        }
        StencilMaterial::Remove(m_MaskMaterial);
        m_MaskMaterial = nullptr;
        StencilMaterial::Remove(m_UnmaskMaterial);
        m_UnmaskMaterial = nullptr;
        // Comes last, once the mask has been through its base disabling, so that depths worked out
        // again below it leave this level out.
        MaskUtilities::NotifyStencilStateChanged(Scripting::Ref<Component>(this));
    }
}
