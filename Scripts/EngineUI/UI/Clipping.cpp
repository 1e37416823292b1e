/*
 * Works out the rectangle each registered mask leaves visible and hands it to the elements listed
 * with that mask, which then clip and cull themselves. ClipperRegistry::Cull runs PerformClipping
 * on the registered clippers; there a RectMask2D refreshes its list of enclosing masks if it is
 * stale, intersects their canvas rectangles and goes through its targets twice, once for the
 * rectangle and once for culling. Targets come and go through AddClippable and RemoveClippable,
 * and enabling or disabling a mask makes the clippables below it look for their mask again. The
 * lookups borrow pooled lists and give them back before returning.
 */
#include "Scripts/EngineUI/UI/Clipping.h"

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Masking.h"

#include <cstdint>

namespace OrvanEngine::UI
{
    namespace
    {
        using CanvasList = System::Collections::Generic::List<Scripting::Ref<Canvas>>;
        using ComponentList = System::Collections::Generic::List<Scripting::Ref<Component>>;

        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }

        // What the pass foresaw each target's Cull to do, by index, for the
        // first kCount targets (the rest are never foreseen). On the stack,
        // as a pass may run inside another's listeners.
        class ForeseenCulls
        {
        public:
            using PassCull = MaskableGraphic::PassCull;
            // Set(3, x) on an empty table marks 0 to 2 as Unknown, stores x at 3 and leaves the
            // size at 4. The size ends just past the index written last, so calls have to come in
            // rising order. An index of kCount or more is dropped and later reads as Unknown.
            void Set(std::int32_t index, PassCull outcome)
            {
                if (index >= kCount)
                    return;
                for (; m_Size < index; ++m_Size)
                    m_Outcomes[m_Size] = PassCull::Unknown;
                m_Outcomes[index] = outcome;
                m_Size = index + 1;
            }
            PassCull Get(std::int32_t index) const { return index < m_Size ? m_Outcomes[index] : PassCull::Unknown; }
            // After this Get answers Unknown for each index, which sends the remaining targets
            // through their full Cull.
            void Clear() { m_Size = 0; }

        private:
            static constexpr std::int32_t kCount = 1024;
            // Left uninitialised, so a pass does not pay for filling 1024 entries. Only entries
            // below m_Size hold a value, and Get checks that before reading.
            PassCull m_Outcomes[kCount];
            std::int32_t m_Size = 0;
        };

        // A canvas that is not the mask's ancestor-or-self and sorts on its
        // own separates the mask from what lies below that canvas.
        bool CutOffByCanvas(const Scripting::Ref<CanvasList>& canvases, const Scripting::Ref<RectMask2D>& mask)
        {
            // With a root canvas above the mask and a second canvas between mask and target, the
            // second is no ancestor of the mask and cuts it off if it overrides sorting. If it
            // does not, the loop goes on to the root canvas, which is an ancestor, and the answer
            // is false.
            for (std::int32_t i = canvases->Count() - 1; i >= 0; --i)
            {
                const Scripting::Ref<Canvas> canvas = (*canvases)[i];
                if (!MaskUtilities::IsDescendantOrSelf(canvas->get_transform(), mask->get_transform()) &&
                    canvas->get_overrideSorting())
                    return true;
            }
            return false;
        }
    }

    // ---- Registry ----

    Scripting::Ref<ClipperRegistry> ClipperRegistry::get_instance()
    {
        // Made on demand, so the first call after ResetStatics starts over with an empty set.
        if (s_Instance == nullptr)
        {
            s_Instance = Scripting::Ref<ClipperRegistry>(static_cast<ClipperRegistry*>(NewScriptingObject(s_ScriptingClass)));
            s_Instance->m_Clippers = Collections::IndexedSet<Scripting::Ref<IClipper>>::New();
        }
        return s_Instance;
    }

    void ClipperRegistry::Cull()
    {
        // Holds its own reference to the set, so the loop stays on one set even if a clipper
        // resets the registry while it runs.
        const auto clippers = get_instance()->m_Clippers;
        for (std::int32_t i = 0; i < clippers->get_Count(); ++i)
        {
            const Scripting::Ref<IClipper> clipper = clippers->get_Item(i);
            if (const IClipper::Calls* calls = InterfaceTables<IClipper>::Of(clipper.Get()))
                calls->PerformClipping(clipper.Get());
        }
    }

    void ClipperRegistry::Register(Scripting::Ref<IClipper> c)
    {
        if (c == nullptr)
            return;
        // Registering the same clipper twice leaves one entry, so it is run once per pass.
        get_instance()->m_Clippers->AddUnique(c);
    }

    void ClipperRegistry::Unregister(Scripting::Ref<IClipper> c)
    {
        get_instance()->m_Clippers->Remove(c);
    }

    // ---- Rectangles ----

    Rect Clipping::FindCullAndClipWorldRect(Scripting::Ref<RectMaskList> rectMaskParents, bool& validRect)
    {
        // This also guards the access to element 0 below.
        if (rectMaskParents->Count() == 0)
        {
            validRect = false;
            return Rect(0.0f, 0.0f, 0.0f, 0.0f);
        }
        // The first mask's rectangle is met twice; it is made once (making it
        // has no effect beyond its value).
        const Rect first = (*rectMaskParents)[0]->get_canvasRect();
        // Masks (0, 0, 100, 100) and (50, 20, 100, 40) overlap from x 50 to 100 and y 20 to 60,
        // which gives (50, 20, 50, 40). Once an intersection is empty it stays without area,
        // whatever masks follow.
        Rect current = first;
        for (std::int32_t i = 0; i < rectMaskParents->Count(); ++i)
            current = RectIntersect(current, i == 0 ? first : (*rectMaskParents)[i]->get_canvasRect());
        // Masks that only touch end here as well: (0, 0, 10, 10) and (10, 0, 10, 10) intersect to
        // (10, 0, 0, 10), whose width of 0 makes the result invalid.
        if (current.width <= 0.0f || current.height <= 0.0f)
        {
            validRect = false;
            return Rect(0.0f, 0.0f, 0.0f, 0.0f);
        }
        validRect = true;
        return Rect::MinMaxRect(current.x, current.y, current.x + current.width, current.y + current.height);
    }

    Rect Clipping::RectIntersect(Rect a, Rect b)
    {
        const float xMin = std::max(a.x, b.x);
        const float xMax = std::min(a.x + a.width, b.x + b.width);
        const float yMin = std::max(a.y, b.y);
        const float yMax = std::min(a.y + a.height, b.y + b.height);
        if (xMax >= xMin && yMax >= yMin)
            return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    }

    Scripting::Ref<RectangularVertexClipper> RectangularVertexClipper::New()
    {
        Scripting::Ref<RectangularVertexClipper> clipper(
            static_cast<RectangularVertexClipper*>(NewScriptingObject(s_ScriptingClass)));
        // The two arrays are made once and overwritten by each GetCanvasRect call, so measuring a
        // mask allocates no arrays.
        clipper->m_WorldCorners = Scripting::ArrayRef<Vector3>::New(4);
        clipper->m_CanvasCorners = Scripting::ArrayRef<Vector3>::New(4);
        return clipper;
    }

    Rect RectangularVertexClipper::GetCanvasRect(Scripting::Ref<RectTransform> t, Scripting::Ref<Canvas> c)
    {
        if (!Alive(c.Get()))
            return Rect(0.0f, 0.0f, 0.0f, 0.0f);
        t->GetWorldCorners(m_WorldCorners);
        const Scripting::Ref<Transform> canvasTransform = c->GetComponent<Transform>();
        for (std::int32_t i = 0; i < 4; ++i)
            m_CanvasCorners[i] = canvasTransform->InverseTransformPoint(m_WorldCorners[i]);
        // Corners 0 and 2 lie diagonally opposite, so one gives the position and their difference
        // the size: (-50, -20) and (50, 20) become (-50, -20, 100, 40).
        return Rect(m_CanvasCorners[0].x, m_CanvasCorners[0].y, m_CanvasCorners[2].x - m_CanvasCorners[0].x,
                    m_CanvasCorners[2].y - m_CanvasCorners[0].y);
    }

    // ---- Lookups ----

    void MaskUtilities::Notify2DMaskStateChanged(Scripting::Ref<Component> mask)
    {
        // The components are gathered before the first call, so what a RecalculateClipping changes
        // in the hierarchy does not disturb the loop.
        const auto components = ListPool<Scripting::Ref<Component>>::Get();
        mask->GetComponentsInChildren<Component>(components);
        for (std::int32_t i = 0; i < components->Count(); ++i)
        {
            const Scripting::Ref<Component> component = (*components)[i];
            if (component == nullptr || component->get_gameObject() == mask->get_gameObject())
                continue;
            if (const IClippable::Calls* calls = InterfaceTables<IClippable>::Of(component.Get()))
                calls->RecalculateClipping(component.Get());
        }
        ListPool<Scripting::Ref<Component>>::Release(components);
    }

    // Tests the pair itself, then climbs from the child until it meets the father or runs out of
    // parents. The father comes first in the argument list; if either transform is not alive the
    // answer is false.
    bool MaskUtilities::IsDescendantOrSelf(Scripting::Ref<Transform> father, Scripting::Ref<Transform> child)
    {
        if (!Alive(father.Get()) || !Alive(child.Get()))
            return false;
        if (OrvanEngine::Object::CompareEngineObjects(father.Get(), child.Get()))
            return true;
        for (Scripting::Ref<Transform> t = child->get_parent(); Alive(t.Get()); t = t->get_parent())
        {
            if (OrvanEngine::Object::CompareEngineObjects(t.Get(), father.Get()))
                return true;
        }
        return false;
    }

    Scripting::Ref<RectMask2D> MaskUtilities::GetRectMaskForClippable(Scripting::Ref<IClippable> clippable)
    {
        // Looked up before any list is borrowed, so this early return leaves nothing to give back.
        const IClippable::Calls* calls = InterfaceTables<IClippable>::Of(clippable.Get());
        if (calls == nullptr)
            return nullptr;
        const auto masks = ListPool<Scripting::Ref<RectMask2D>>::Get();
        const auto canvases = ListPool<Scripting::Ref<Canvas>>::Get();
        const Scripting::Ref<RectTransform> target = calls->rectTransform(clippable.Get());
        const Scripting::Ref<GameObject> targetObject = calls->gameObject(clippable.Get());
        Scripting::Ref<RectMask2D> result;
        target->GetComponentsInParent<RectMask2D>(false, masks);
        for (std::int32_t i = 0; i < masks->Count(); ++i)
        {
            const Scripting::Ref<RectMask2D> mask = (*masks)[i];
            // A mask on the target's own object does not clip that target, and an inactive one is
            // passed over so that an active mask farther up can still be found.
            if (OrvanEngine::Object::CompareEngineObjects(mask->get_gameObject().Get(), targetObject.Get()) ||
                !mask->IsActive())
                continue;
            target->GetComponentsInParent<Canvas>(false, canvases);
            if (!CutOffByCanvas(canvases, mask))
                result = mask;
            // The search ends at the first eligible mask even when it is cut off: a canvas lying
            // below this mask also lies below the masks farther up, so they would be cut off too.
            break;
        }
        ListPool<Scripting::Ref<RectMask2D>>::Release(masks);
        ListPool<Scripting::Ref<Canvas>>::Release(canvases);
        return result;
    }

    void MaskUtilities::GetRectMasksForClip(Scripting::Ref<RectMask2D> clipper, Scripting::Ref<RectMaskList> masks)
    {
        masks->Clear();
        const auto canvases = ListPool<Scripting::Ref<Canvas>>::Get();
        const auto found = ListPool<Scripting::Ref<RectMask2D>>::Get();
        clipper->get_transform()->GetComponentsInParent<RectMask2D>(false, found);
        if (found->Count() > 0)
        {
            clipper->get_transform()->GetComponentsInParent<Canvas>(false, canvases);
            // The lookup lists the nearest mask first, so walking it backwards gives the outermost
            // first. It starts at the clipper's own object, so an active clipper is in the list
            // and its own rectangle takes part in the intersection.
            for (std::int32_t i = found->Count() - 1; i >= 0; --i)
            {
                const Scripting::Ref<RectMask2D> mask = (*found)[i];
                if (!mask->IsActive())
                    continue;
                // Masks are judged one by one: with an override-sorting canvas between an outer
                // mask and the clipper, the outer one is left out and the clipper itself stays.
                if (!CutOffByCanvas(canvases, mask))
                    masks->Add(mask);
            }
        }
        ListPool<Scripting::Ref<RectMask2D>>::Release(found);
        ListPool<Scripting::Ref<Canvas>>::Release(canvases);
    }

    // ---- The mask ----

    void RectMask2D::Construct()
    {
        m_VertexClipper = RectangularVertexClipper::New();
        m_ClipTargets = Collections::IndexedSet<Scripting::Ref<IClippable>>::New();
        m_Clippers = Scripting::NewList<Scripting::Ref<RectMask2D>>();
    }

    Scripting::Ref<RectTransform> RectMask2D::get_rectTransform()
    {
        if (m_RectTransform == nullptr)
            m_RectTransform = GetComponent<RectTransform>();
        return m_RectTransform;
    }

    Rect RectMask2D::get_canvasRect()
    {
        const auto canvases = ListPool<Scripting::Ref<Canvas>>::Get();
        get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
        Scripting::Ref<Canvas> canvas;
        // The last entry is the outermost canvas. Masks under the same root are thereby measured
        // in one space, without which their rectangles could not be intersected.
        if (canvases->Count() > 0)
            canvas = (*canvases)[canvases->Count() - 1];
        ListPool<Scripting::Ref<Canvas>>::Release(canvases);
        // Without a canvas this is the all-zero rectangle, which makes the intersection invalid.
        return m_VertexClipper->GetCanvasRect(get_rectTransform(), canvas);
    }

    void RectMask2D::AddClippable(Scripting::Ref<IClippable> clippable)
    {
        if (clippable == nullptr)
            return;
        // The target may have brought a changed hierarchy with it, so the enclosing masks are
        // collected again on the next pass.
        m_ShouldRecalculateClipRects = true;
        m_ClipTargets->AddUnique(clippable);
        m_ForceClip = true;
    }

    void RectMask2D::RemoveClippable(Scripting::Ref<IClippable> clippable)
    {
        if (clippable == nullptr)
            return;
        m_ShouldRecalculateClipRects = true;
        // The clip is taken off before the target leaves the list, as later passes no longer reach
        // it; the false says that the zero rectangle is not to be applied.
        if (const IClippable::Calls* calls = InterfaceTables<IClippable>::Of(clippable.Get()))
            calls->SetClipRect(clippable.Get(), Rect(0.0f, 0.0f, 0.0f, 0.0f), false);
        m_ClipTargets->Remove(clippable);
        m_ForceClip = true;
    }

    void RectMask2D::PerformClipping()
    {
        // Finding the enclosing masks means climbing the hierarchy, so it is done only when
        // flagged. The rectangles are measured anew on each pass, since a mask can move without
        // any change of parents.
        if (m_ShouldRecalculateClipRects)
        {
            MaskUtilities::GetRectMasksForClip(Scripting::Ref<RectMask2D>(this), m_Clippers);
            m_ShouldRecalculateClipRects = false;
        }
        bool validRect = true;
        const Rect clipRect = Clipping::FindCullAndClipWorldRect(m_Clippers, validRect);
        // A reference to the member, so the comparison has to come before the new rectangle is
        // stored below.
        const Rect& last = m_LastClipRectCanvasSpace;
        const bool changed = clipRect.x != last.x || clipRect.y != last.y || clipRect.width != last.width ||
                             clipRect.height != last.height;
        // The library's own graphics share the root canvas's matrix from one
        // to the next; a clippable of any other kind may run anything, so it
        // gets none and makes the next one find the matrix afresh.
        MaskableGraphic::RootCanvasSpace space;
        // Own graphics' Culls, foreseen as their rectangle is handed over,
        // are carried out from that while no other code has run since.
        ForeseenCulls foreseen;
        if (changed || m_ForceClip)
        {
            bool foreseeing = true;
            for (std::int32_t i = 0; i < m_ClipTargets->get_Count(); ++i)
            {
                const Scripting::Ref<IClippable> target = m_ClipTargets->get_Item(i);
                // The library's own graphics are clippables by their class.
                const bool own = target != nullptr && MaskableGraphic::CullsOnlyItself(target.Get());
                if (foreseeing && own)
                {
                    // The downcast through System::Object relies on CullsOnlyItself having
                    // accepted the target just above.
                    auto* graphic = static_cast<MaskableGraphic*>(static_cast<System::Object*>(target.Get()));
                    foreseen.Set(i, graphic->SetClipRectAndForeseeCull(clipRect, validRect, space));
                    continue;
                }
                const IClippable::Calls* calls = InterfaceTables<IClippable>::Of(target.Get());
                if (calls == nullptr)
                    continue;
                calls->SetClipRect(target.Get(), clipRect, validRect);
                if (!own)
                {
                    // It may have moved or re-listed anything.
                    foreseeing = false;
                    foreseen.Clear();
                    space.canvas = nullptr;
                }
            }
            m_LastClipRectCanvasSpace = clipRect;
            m_LastValidClipRect = validRect;
        }
        // A loop of its own, so that the targets have the new rectangle before the first Cull
        // runs. It also runs when the rectangle has not changed, because targets may have moved in
        // relation to it; nothing is foreseen then and each one goes through Cull.
        for (std::int32_t i = 0; i < m_ClipTargets->get_Count(); ++i)
        {
            const MaskableGraphic::PassCull outcome = foreseen.Get(i);
            if (outcome == MaskableGraphic::PassCull::Unchanged)
                continue;
            const Scripting::Ref<IClippable> target = m_ClipTargets->get_Item(i);
            if (outcome != MaskableGraphic::PassCull::Unknown)
            {
                auto* graphic = static_cast<MaskableGraphic*>(static_cast<System::Object*>(target.Get()));
                graphic->UpdateCullInPass(graphic->get_canvasRenderer(), outcome == MaskableGraphic::PassCull::Culls,
                                          &space);
            }
            else if (const IClippable::Calls* calls = InterfaceTables<IClippable>::Of(target.Get()))
            {
                const bool own = MaskableGraphic::CullsOnlyItself(target.Get());
                // Set around this one call only: the pointer leads to a local of this pass and
                // must not be found by a Cull made after it.
                MaskableGraphic::s_PassSpace = own ? &space : nullptr;
                calls->Cull(target.Get(), m_LastClipRectCanvasSpace, m_LastValidClipRect);
                MaskableGraphic::s_PassSpace = nullptr;
                if (!own)
                {
                    space.canvas = nullptr;
                    space.othersRan = true;
                }
            }
            // Other code may have changed the list or the graphics, so neither the indices nor the
            // foreseen outcomes can be relied on from here.
            if (space.othersRan)
                foreseen.Clear();
        }
    }

    bool RectMask2D::IsRaycastLocationValid(Vector2 sp, Scripting::Ref<Camera> eventCamera)
    {
        // A disabled mask blocks nothing; an enabled one lets only points inside its rectangle
        // through.
        if (!get_isActiveAndEnabled())
            return true;
        return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
    }

    void RectMask2D::OnEnable()
    {
        UIBehaviour::OnEnable();
        m_ShouldRecalculateClipRects = true;
        ClipperRegistry::Register(ClipperRegistry::AsClipper(this));
        MaskUtilities::Notify2DMaskStateChanged(Scripting::Ref<Component>(this));
    }

    void RectMask2D::OnDisable()
    {
        UIBehaviour::OnDisable();
        m_ClipTargets->Clear();
        m_Clippers->Clear();
        ClipperRegistry::Unregister(ClipperRegistry::AsClipper(this));
        // Comes last, when the mask has dropped its targets and left the registry; the lookup
        // passes over inactive masks, so the clippables below can settle on one farther up.
        MaskUtilities::Notify2DMaskStateChanged(Scripting::Ref<Component>(this));
    }

    void RectMask2D::OnTransformParentChanged()
    {
        UIBehaviour::OnTransformParentChanged();
        // The enclosing masks depend on the ancestors, so a new parent makes the collected list
        // stale.
        m_ShouldRecalculateClipRects = true;
    }

    void RectMask2D::OnCanvasHierarchyChanged()
    {
        UIBehaviour::OnCanvasHierarchyChanged();
        // A canvas that starts or stops overriding its sorting can cut off a mask or join it
        // again, without any change of parents.
        m_ShouldRecalculateClipRects = true;
    }
}
