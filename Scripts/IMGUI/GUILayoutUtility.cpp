/*
 * Lays out immediate-mode GUI in two phases over a tree of containers and items: the layout event
 * records the controls and PerformLayout sizes them, then later events walk the same tree in order
 * and read the rectangles. Trees persist in one context per script or window id; s_Current is a
 * working copy whose active container moves with begin and end calls while the stored context
 * keeps the root. A repeated layout event can replay the old tree, or build a new one that takes
 * over matching items. Passes therefore have to issue the same calls in the same order, with
 * PerformLayout after the layout event's controls.
 */
#include "Scripts/IMGUI/GUILayoutUtility.h"

#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Scripts/EngineApi/Core/ObjectStack.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        // These are compared with the integer CurrentEventType makes of Event::get_type(), so they
        // have to stay equal to the matching EventType values.
        constexpr std::int32_t kLayoutEvent = 8;
        constexpr std::int32_t kUsedEvent = 12;

        // Allocates by T's registered scripting class. GUILayoutContext::New fills in the fields
        // itself afterwards, since nothing here sets them.
        template <class T>
        Ref<T> New()
        {
            return Ref<T>(static_cast<T*>(NewScriptingObject(T::s_ScriptingClass)));
        }

        Ref<System::Collections::Hashtable> NewMap()
        {
            return New<System::Collections::Hashtable>();
        }

        // Raises a null reference when there is no current event, so callers also use it as the
        // check that a GUI event is being handled.
        std::int32_t CurrentEventType()
        {
            const Ref<Event> event = Event::get_current();
            if (event == nullptr)
                ThrowScriptingNullReference();
            return std::int32_t(event->get_type());
        }

        Ref<System::Object> Key(std::int32_t id)
        {
            // id is this function's own copy, so its address is good for the length of the call;
            // the box holds a copy of the value.
            return Ref<System::Object>(BoxScriptingValue(Scripting::ClassOf<std::int32_t>::Get(), &id));
        }

        // The map's value under the boxed id, found as the map's own key
        // comparison finds it (an Int32 key of equal value) without boxing a
        // key for the lookup: every GUI pass selects its context thrice.
        Ref<System::Object> FindByIdKey(const System::Collections::Hashtable& map, std::int32_t id)
        {
            // The class is compared by identity before unboxing, so a key of another type is
            // skipped instead of having its bytes read as an Int32. The scan is linear in the
            // number of ids, and an absent id gives null, which SelectContext takes as the sign to
            // create a context.
            const ScriptingClassPtr int32 = Scripting::ClassOf<std::int32_t>::Get();
            for (std::int32_t i = 0; i < map.m_Count; ++i)
            {
                const auto key = reinterpret_cast<ScriptingObjectPtr>(map.m_Keys.Data()[i].Get());
                if (key != nullptr && GetScriptingObjectClass(key) == int32 &&
                    *static_cast<const std::int32_t*>(UnboxScriptingObject(key)) == id)
                    return map.m_Values.Data()[i];
            }
            return nullptr;
        }

        // The lower bound is tested first and so wins when the bounds cross: Clamp(5, 10, 3) gives
        // 10. In the ordinary case Clamp(450, 100, 300) gives 300.
        float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

        // A replayed container where the layout event recorded a control.
        [[noreturn]] void RaiseMismatch()
        {
            const char* kind = EventTypeName(Event::get_current() != nullptr ? Event::get_current()->get_rawType()
                                                                             : EventType::Ignore);
            RaiseArgumentException("GUILayout: a group was asked for where the layout event recorded a control, in the "
                                   "%s event; begin and end the same groups in every event",
                                   kind != nullptr ? kind : "unknown");
        }

        // Checked downcast for items met while walking a recorded tree. Null counts as a mismatch
        // like a plain control does, so callers can use the result without testing it.
        Ref<GUILayoutContainer> AsContainer(const Ref<GUILayoutItem>& item)
        {
            if (item == nullptr || !ScriptingClassIsSubclassOf(item->GetScriptingClass(),
                                                                GUILayoutContainer::s_ScriptingClass))
                RaiseMismatch();
            return Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(item.Get()));
        }

        // Copies references, so the working context shares the stack and the floating list with
        // the stored one, and a push on one shows in the other. activeContainer is a separate
        // field in each: begin and end calls move the working one, the stored one stays at the
        // root, and the next Mirror brings the working one back to it.
        void Mirror(const Ref<GUILayoutContext>& from)
        {
            const Ref<GUILayoutContext> current = GUILayoutUtility::get_current();
            current->activeContainer = from->activeContainer;
            current->containerStack = from->containerStack;
            current->floatingContainers = from->floatingContainers;
            current->previousRoot = from->previousRoot;
        }

        // A fresh tree for the context and the mirror.
        void StartTree(const Ref<GUILayoutContext>& ctx, const Ref<GUILayoutContainer>& root)
        {
            // The stack emptied below is the working context's, which is ctx's own stack only once
            // ctx has been mirrored. ctx must therefore be the context selected last.
            const Ref<GUILayoutContext> current = GUILayoutUtility::get_current();
            // The outgoing root is saved before activeContainer is overwritten. ctx keeps it so
            // that FreshRoot can reuse it at a later layout event; the working copy hands it to
            // PerformLayout, which clears that reference but not the one in ctx.
            ctx->previousRoot = ctx->activeContainer;
            current->previousRoot = ctx->activeContainer;
            ctx->activeContainer = root;
            current->activeContainer = root;
            current->containerStack->Clear();
            current->containerStack->Push(Ref<System::Object>(root.Get()));
            // An empty list of areas is as good as a new one.
            Ref<GUILayoutContainer> floating = ctx->floatingContainers;
            // Reuse demands the exact container class and no items; anything else is replaced, so
            // areas recorded by the last layout event never carry over into this one.
            if (floating == nullptr || floating->GetScriptingClass() != GUILayoutContainer::s_ScriptingClass ||
                floating->GetItemCount() != 0)
                floating = GUILayoutContainer::New();
            ctx->floatingContainers = floating;
            current->floatingContainers = floating;
        }
    }

    namespace
    {
        // Exact class, not a subclass test: wrapped items and containers hold state that the pool
        // and the field comparison know nothing of. The item must not be null.
        bool IsPlainItem(const Ref<GUILayoutItem>& item)
        {
            return item->GetScriptingClass() == GUILayoutItem::s_ScriptingClass;
        }

        // Null when the pool is missing or empty. A pooled item still has the fields of its last
        // use, so it has to go through Construct before it joins a tree.
        Ref<GUILayoutItem> TakePooledItem()
        {
            const Ref<System::Collections::Stack>& pool = GUILayoutUtility::s_ItemPool;
            if (pool == nullptr || pool->get_Count() == 0)
                return nullptr;
            return Ref<GUILayoutItem>(static_cast<GUILayoutItem*>(pool->Pop().Get()));
        }

        // The plain items of a tree no longer read go to the pool, and its
        // lists are emptied, so nothing is pooled twice.
        void RecycleItems(const Ref<GUILayoutContainer>& c)
        {
            if (GUILayoutUtility::s_ItemPool == nullptr)
                GUILayoutUtility::s_ItemPool = New<System::Collections::Stack>();
            const std::int32_t count = c->GetItemCount();
            for (std::int32_t i = 0; i < count; ++i)
            {
                const Ref<GUILayoutItem> item = c->GetItem(i);
                // Null slots are left where TakeCounterpartItem or BuildWalkedTree moved an item
                // into the new tree. Skipping them keeps an item that is in use out of the pool.
                if (item == nullptr)
                    continue;
                // Nested containers are emptied but not pooled, and items of other classes are
                // simply dropped with the list.
                if (IsPlainItem(item))
                    GUILayoutUtility::s_ItemPool->Push(Ref<System::Object>(item.Get()));
                else if (ScriptingClassIsSubclassOf(item->GetScriptingClass(), GUILayoutContainer::s_ScriptingClass))
                    RecycleItems(Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(item.Get())));
            }
            // Besides preventing double pooling, the empty list is what FreshRoot looks for to
            // tell that this root may be used again.
            c->items->Clear();
        }

        // Stores the bit pattern, so keys can be compared with memcmp: 1.0f becomes 1065353216.
        // The comparison is thus stricter than ==, as 0.0f and -0.0f give different entries; the
        // price of that is one extra layout.
        void Put(std::vector<std::int32_t>& key, float value) { key.push_back(std::bit_cast<std::int32_t>(value)); }
        // Takes two entries, low half first, whatever the pointer size: address 0x200000010 is
        // stored as 16, then 2.
        void Put(std::vector<std::int32_t>& key, const void* pointer)
        {
            const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer));
            key.push_back(std::int32_t(std::uint32_t(bits)));
            key.push_back(std::int32_t(std::uint32_t(bits >> 32)));
        }

        // Adds eight entries: two for the style pointer, four sizes and two stretch values. The
        // style is identified by address, so edits inside it do not show here; the edit count in
        // the layout header covers those.
        void PutItem(std::vector<std::int32_t>& key, const GUILayoutItem& item)
        {
            Put(key, item.m_Style.Get());
            Put(key, item.minWidth);
            Put(key, item.maxWidth);
            Put(key, item.minHeight);
            Put(key, item.maxHeight);
            // Integers are pushed directly because Put would convert them to float and store the
            // float's bits.
            key.push_back(item.stretchWidth);
            key.push_back(item.stretchHeight);
        }

        // A container of the new tree and its counterpart in the tree it
        // replaced.
        struct LayoutPair
        {
            // Raw pointers, good only while both trees are held by their roots. PerformLayout
            // clears the list before it recycles the old tree.
            GUILayoutContainer* current;
            GUILayoutContainer* previous;
        };

        // One buffer shared by all calls, kept so that its capacity is reused; it is never
        // deleted, so no destructor runs at exit. It holds whatever the last user left, so it has
        // to be cleared before being filled.
        std::vector<LayoutPair>& PairScratch()
        {
            static auto* scratch = new std::vector<LayoutPair>();
            return *scratch;
        }

        // Everything measuring and arranging read of a tree, as it stands
        // before either. False for a tree with parts other than plain
        // containers and plain items, whose layout is never reused. Every
        // container lets go of its counterpart here (collected in pairs);
        // reused turns false when a plain item is not its counterpart's.
        bool PutTree(std::vector<std::int32_t>& key, std::vector<LayoutPair>& pairs, const Ref<GUILayoutContainer>& c,
                     bool& reused)
        {
            // The link is cut on the container while this local keeps the counterpart alive. Left
            // in place, the links would chain each tree to the one before it and keep old trees in
            // memory.
            const Ref<GUILayoutContainer> counterpart = c->previousLayout;
            c->previousLayout = nullptr;
            // The pair is added before the children's, so the first entry is the root's, which
            // PerformLayout relies on when it reads pairs.front().
            pairs.push_back(LayoutPair{c.Get(), counterpart.Get()});
            bool plain = c->GetScriptingClass() == GUILayoutContainer::s_ScriptingClass && !c->isWindowRoot &&
                         c->windowId == -1;
            // Each container adds 24 entries: this marker, eight from PutItem, four for the
            // rectangle, four flags, two child stretches, four content sizes and the item count. A
            // root with two plain items makes 4 header entries + 24 + 2 = 30.
            key.push_back(-1);
            PutItem(key, *c.Get());
            Put(key, c->rect.x);
            Put(key, c->rect.y);
            Put(key, c->rect.width);
            Put(key, c->rect.height);
            key.push_back(c->vertical ? 1 : 0);
            key.push_back(c->resetsOrigin ? 1 : 0);
            key.push_back(c->heightConstraintGiven ? 1 : 0);
            key.push_back(c->widthConstraintGiven ? 1 : 0);
            key.push_back(c->childStretchX);
            key.push_back(c->childStretchY);
            Put(key, c->contentMinWidth);
            Put(key, c->contentMaxWidth);
            Put(key, c->contentMinHeight);
            Put(key, c->contentMaxHeight);
            const std::int32_t count = c->GetItemCount();
            // The count fixes where a container's entries end, so two trees with the same items
            // nested differently cannot produce the same key.
            key.push_back(count);
            // With no counterpart this is 0, so the index test below is true for the first plain
            // item and GetItem is not called on null.
            const std::int32_t previousCount = counterpart != nullptr ? counterpart->GetItemCount() : 0;
            for (std::int32_t i = 0; i < count; ++i)
            {
                const Ref<GUILayoutItem> item = c->GetItem(i);
                if (item == nullptr)
                {
                    plain = false;
                    continue;
                }
                if (IsPlainItem(item))
                {
                    // A plain item stands for its fields: reusing it in
                    // place compared them.
                    key.push_back(-2);
                    // A null slot in the counterpart means the item at this index was moved from
                    // there into the new tree. A slot that still holds something, or lies past the
                    // end, means this item was made or filled anew, so the old rectangles do not
                    // apply.
                    if (i >= previousCount || counterpart->GetItem(i) != nullptr)
                        reused = false;
                }
                else if (ScriptingClassIsSubclassOf(item->GetScriptingClass(), GUILayoutContainer::s_ScriptingClass))
                    plain = PutTree(key, pairs, Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(item.Get())),
                                    reused) && plain;
                else
                    plain = false;
            }
            // TakeOverLayout dereferences each pair's previous container, so a single container
            // without a counterpart has to rule the takeover out.
            if (counterpart == nullptr)
                reused = false;
            return plain;
        }

        // A root that was never keyed has a null array and matches nothing. The lengths are
        // compared first, so memcmp does not read past the shorter key.
        bool SameKey(const Scripting::ArrayRef<std::int32_t>& stored, const std::vector<std::int32_t>& key)
        {
            return stored != nullptr && std::size_t(stored.Length()) == key.size() &&
                   std::memcmp(stored.Data(), key.data(), key.size() * sizeof(std::int32_t)) == 0;
        }

        // Each container of the new tree takes over what laying out its
        // counterpart computed, the trees being the same; the plain items
        // are the counterparts' own, their rectangles already right.
        void TakeOverLayout(const std::vector<LayoutPair>& pairs)
        {
            for (const LayoutPair& pair : pairs)
            {
                GUILayoutContainer& c = *pair.current;
                GUILayoutContainer& previous = *pair.previous;
                // Swapped instead of copied, so the two containers do not end up sharing one
                // margin object and the old root keeps one, as FreshRoot requires for using it
                // again.
                std::swap(c.ownMargin, previous.ownMargin);
                c.minWidth = previous.minWidth;
                c.maxWidth = previous.maxWidth;
                c.minHeight = previous.minHeight;
                c.maxHeight = previous.maxHeight;
                c.rect = previous.rect;
                c.stretchWidth = previous.stretchWidth;
                c.stretchHeight = previous.stretchHeight;
                c.childStretchX = previous.childStretchX;
                c.childStretchY = previous.childStretchY;
                c.contentMinWidth = previous.contentMinWidth;
                c.contentMaxWidth = previous.contentMaxWidth;
                c.contentMinHeight = previous.contentMinHeight;
                c.contentMaxHeight = previous.contentMaxHeight;
            }
        }

        // The fields a plain item made for a control gets.
        struct ItemFields
        {
            GUIStyle* style;
            float minWidth;
            float maxWidth;
            float minHeight;
            float maxHeight;
            std::int32_t stretchWidth;
            std::int32_t stretchHeight;
        };

        inline bool IsPlainItemWith(const Ref<GUILayoutItem>& item, const ItemFields& f)
        {
            // The null test has to come first, as IsPlainItem dereferences the item. Sizes are
            // compared exactly; a tiny difference makes a new item and a new layout, not a wrong
            // reuse.
            if (item == nullptr || item->m_Style.Get() != f.style || !IsPlainItem(item))
                return false;
            const GUILayoutItem& i = *item.Get();
            return i.minWidth == f.minWidth && i.maxWidth == f.maxWidth && i.minHeight == f.minHeight &&
                   i.maxHeight == f.maxHeight && i.stretchWidth == f.stretchWidth && i.stretchHeight == f.stretchHeight;
        }

        // The plain item the replaced tree held where c is about to add
        // one, taken out of that tree when it has the fields given.
        Ref<GUILayoutItem> TakeCounterpartItem(const Ref<GUILayoutContainer>& c, const ItemFields& fields)
        {
            const Ref<GUILayoutContainer> counterpart = c->previousLayout;
            if (counterpart == nullptr)
                return nullptr;
            // The item about to be added will land at this index, so the match is by position
            // alone. With two items already in c, slot 2 of the old container is tried; a control
            // inserted earlier shifts all that follow it to other slots.
            const std::int32_t index = c->GetItemCount();
            if (index >= counterpart->GetItemCount())
                return nullptr;
            const Ref<GUILayoutItem> item = counterpart->GetItem(index);
            if (!IsPlainItemWith(item, fields))
                return nullptr;
            // The null left behind does two jobs: PutTree reads it as proof that the item was
            // reused, and RecycleItems skips it, so an item now in the new tree is not handed out
            // again from the pool.
            counterpart->items->set_Item(index, nullptr);
            return item;
        }

        // What a tree's layout depends on besides the tree: style edits and
        // the screen. The first entries of every layout key.
        constexpr std::size_t kLayoutHeaderSize = 4;
        // The parameter is a reference to an array of exactly four, so a buffer of another size
        // does not compile.
        void PutLayoutHeader(std::int32_t (&header)[kLayoutHeaderSize], std::int32_t screenWidth,
                             std::int32_t screenHeight, float pixelsPerPoint)
        {
            header[0] = std::int32_t(RectOffset::GetStyleEditCount());
            header[1] = screenWidth;
            header[2] = screenHeight;
            header[3] = std::bit_cast<std::int32_t>(pixelsPerPoint);
        }

        // Shared and kept like PairScratch. Its contents must survive the measuring in
        // PerformLayout, which copies the key into the root's array only afterwards.
        std::vector<std::int32_t>& KeyScratch()
        {
            static auto* scratch = new std::vector<std::int32_t>();
            return *scratch;
        }
    }

    namespace
    {
        // The root the layout event before last replaced is out of use
        // once its items were recycled: it serves as the new root.
        Ref<GUILayoutContainer> FreshRoot(const Ref<GUILayoutContext>& ctx)
        {
            // Must run before StartTree, which overwrites previousRoot. With layout events that
            // build trees, two roots alternate: A is replaced by B and recycled, then A comes back
            // as the root that replaces B.
            const Ref<GUILayoutContainer> dropped = ctx->previousRoot;
            // The active root is excluded because it is the tree about to be replaced. A root that
            // still has items was not recycled, for instance because PerformLayout did not get
            // that far, so it is left alone and a new one is made.
            if (dropped != nullptr && dropped != ctx->activeContainer &&
                dropped->GetScriptingClass() == GUILayoutContainer::s_ScriptingClass && dropped->items != nullptr &&
                dropped->GetItemCount() == 0 && dropped->ownMargin != nullptr)
            {
                dropped->Reconstruct();
                return dropped;
            }
            return GUILayoutContainer::New();
        }

        // The start of a layout event, its tree about to be built: a fresh
        // root, whose counterpart is the tree it replaces.
        void BeginLayoutTree(const Ref<GUILayoutContext>& ctx)
        {
            // The order matters: FreshRoot reads the previousRoot of the last layout event, and
            // StartTree then sets it to the tree replaced now, which is read back below.
            const Ref<GUILayoutContainer> root = FreshRoot(ctx);
            StartTree(ctx, root);
            // The replaced tree's parts may serve again where the new tree
            // repeats it.
            const Ref<GUILayoutContainer> previous = ctx->previousRoot;
            if (previous != nullptr && previous->GetScriptingClass() == GUILayoutContainer::s_ScriptingClass &&
                previous->windowId == -1)
                root->previousLayout = previous;
        }

        // A script's layout event walks its last tree in place where that
        // tree kept its layout last time (plain, keyed, no areas beside
        // it): while the controls repeat it, nothing is built, and the
        // layout at the end is the one the tree holds.
        bool StartReplay(const Ref<GUILayoutContext>& ctx)
        {
            const Ref<GUILayoutContainer> last = ctx->activeContainer;
            const Ref<GUILayoutContainer> floating = ctx->floatingContainers;
            // A layoutKey is the mark that PerformLayout found the tree plain and without floating
            // containers; a tree without one has to be built afresh.
            if (last == nullptr || last->GetScriptingClass() != GUILayoutContainer::s_ScriptingClass ||
                last->isWindowRoot || last->windowId != -1 || last->layoutKey == nullptr || last->items == nullptr ||
                floating == nullptr || floating->GetScriptingClass() != GUILayoutContainer::s_ScriptingClass ||
                floating->GetItemCount() != 0)
                return false;
            const Ref<GUILayoutContext> current = GUILayoutUtility::get_current();
            // The walk compares controls from the first item on, and nextItemIndex counts the
            // matches.
            last->RewindItems();
            current->containerStack->Clear();
            current->containerStack->Push(Ref<System::Object>(last.Get()));
            // From here RecordRect compares controls with the tree and adds none. The working
            // activeContainer needs no change, as SelectContext has just mirrored ctx.
            GUILayoutUtility::s_Replaying = ctx;
            return true;
        }

        // The end of a walk that matched every control of the tree, on the
        // same screen with styles unedited: the tree and its layout stay.
        bool FinishReplay()
        {
            const Ref<GUILayoutContext> current = GUILayoutUtility::get_current();
            const Ref<GUILayoutContainer> walked = GUILayoutUtility::s_Replaying->activeContainer;
            // All items must have been matched, not just a leading run: 4 controls against a
            // recorded 5 give false, and PerformLayout then lays out a tree of 4.
            if (current->activeContainer != walked || walked->nextItemIndex != walked->GetItemCount() ||
                current->floatingContainers->GetItemCount() != 0)
                return false;
            std::int32_t header[kLayoutHeaderSize];
            PutLayoutHeader(header, Screen::get_width(), Screen::get_height(), GUIUtility::get_pixelsPerPoint());
            const Scripting::ArrayRef<std::int32_t> stored = walked->layoutKey;
            // The length is checked before memcmp so that a short array is not read past its end.
            if (stored == nullptr || std::size_t(stored.Length()) < kLayoutHeaderSize ||
                std::memcmp(stored.Data(), header, sizeof(header)) != 0)
                return false;
            // Cleared only once the replay has succeeded; on the false paths above it stays set,
            // and PerformLayout still has a replay to stop.
            GUILayoutUtility::s_Replaying = nullptr;
            // The following events read rectangles through NextItem and have to start at the first
            // item again.
            walked->RewindItems();
            current->previousRoot = nullptr;
            // The list is empty here, so this does no layout and just rewinds it.
            GUILayoutUtility::LayoutFloating(current->floatingContainers);
            return true;
        }
    }

    // Turns a replay that stopped matching into an ordinary tree under construction. If 3 of 5
    // items matched, the new root receives those 3 and the old one is left with three nulls and
    // its last two items, which later controls may still take over by position.
    void GUILayoutUtility::BuildWalkedTree()
    {
        const Ref<GUILayoutContext> ctx = s_Replaying;
        // Cleared first, so that the controls that follow are added to the new tree instead of
        // being compared with the old one.
        s_Replaying = nullptr;
        // The tree the layout event would have built up to here: the
        // matched items, taken out of the walked tree.
        const Ref<GUILayoutContainer> walked = ctx->activeContainer;
        // The walked root and its index are read before BeginLayoutTree, which puts another root
        // in ctx->activeContainer.
        const std::int32_t matched = walked->nextItemIndex;
        BeginLayoutTree(ctx);
        const Ref<GUILayoutContainer> root = ctx->activeContainer;
        for (std::int32_t i = 0; i < matched; ++i)
        {
            const Ref<GUILayoutItem> item = walked->GetItem(i);
            // Emptied just as TakeCounterpartItem does, so the moved items count as reused and are
            // not pooled with the old tree.
            walked->items->set_Item(i, nullptr);
            root->Add(item);
        }
    }

    Ref<GUILayoutContext> GUILayoutContext::New()
    {
        Ref<GUILayoutContext> ctx = OrvanEngine::New<GUILayoutContext>();
        ctx->activeContainer = GUILayoutContainer::New();
        ctx->containerStack = ObjectStack::New();
        // The root lies at the bottom of the stack, so that ending the outermost container still
        // leaves one for EndContainer to return to.
        ctx->containerStack->Push(Ref<System::Object>(ctx->activeContainer.Get()));
        ctx->floatingContainers = GUILayoutContainer::New();
        return ctx;
    }

    // Made on first use. The context created here is only the working copy: SelectContext
    // overwrites its fields with those of the context it selects.
    Ref<GUILayoutContext> GUILayoutUtility::get_current()
    {
        if (s_Current == nullptr)
            s_Current = GUILayoutContext::New();
        return s_Current;
    }

    Ref<GUILayoutContext> GUILayoutUtility::SelectContext(std::int32_t id, bool forWindow)
    {
        // Must come before Mirror: an unfinished replay belongs to the previously selected context
        // and uses the working state that Mirror replaces.
        StopReplay();
        // Both maps are made together, so testing one is enough. They are separate so that a
        // window and a script with the same id do not share a tree.
        if (scriptContexts == nullptr)
        {
            scriptContexts = NewMap();
            windowContexts = NewMap();
        }
        const Ref<System::Collections::Hashtable> map = forWindow ? windowContexts : scriptContexts;
        Ref<GUILayoutContext> ctx(static_cast<GUILayoutContext*>(FindByIdKey(*map, id).Get()));
        if (ctx == nullptr)
        {
            ctx = GUILayoutContext::New();
            map->set_Item(Key(id), Ref<System::Object>(ctx.Get()));
        }
        Mirror(ctx);
        return ctx;
    }

    void GUILayoutUtility::BeginPass(std::int32_t instanceId)
    {
        const Ref<GUILayoutContext> ctx = SelectContext(instanceId, false);
        if (CurrentEventType() == kLayoutEvent)
        {
            // In a layout event the old tree is walked if it qualifies, else a new one is begun.
            // In other events nothing is built, and controls read the tree the layout event left.
            if (!StartReplay(ctx))
                BeginLayoutTree(ctx);
        }
        else
            Mirror(ctx);
    }

    // Windows build a new tree at each layout event: the root gets neither a replay nor a
    // previousLayout, so nothing is taken over from the old one, whose plain items go to the pool
    // in PerformLayout.
    void GUILayoutUtility::BeginWindowPass(std::int32_t windowId, Ref<GUIStyle> style, GUILayoutConstraintList constraints)
    {
        const Ref<GUILayoutContext> ctx = SelectContext(windowId, true);
        if (CurrentEventType() != kLayoutEvent)
        {
            Mirror(ctx);
            return;
        }
        const Ref<GUILayoutContainer> root = FreshRoot(ctx);
        root->set_style(style);
        // An id other than -1 sends PerformLayout to LayoutSingle, which does not use the screen
        // size, and keeps the root from being keyed or replayed.
        root->windowId = windowId;
        if (constraints != nullptr)
            root->ApplyConstraints(constraints);
        StartTree(ctx, root);
    }

    // A container whose class is not exactly GUILayoutContainer fails the plain test in PutTree,
    // so a tree holding one is laid out anew at each layout event.
    Ref<GUILayoutContainer> GUILayoutUtility::CreateContainer(ContainerKind kind)
    {
        if (kind == ContainerKind::Scroll)
            return Ref<GUILayoutContainer>(GUILayoutScrollContainer::New().Get());
        return GUILayoutContainer::New();
    }

    Ref<GUILayoutContainer> GUILayoutUtility::BeginContainer(Ref<GUIStyle> style, GUILayoutConstraintList constraints,
                                                             ContainerKind kind)
    {
        // A replay covers only controls directly under the root, so beginning a group ends it.
        // This has to precede the read of activeContainer below, because BuildWalkedTree installs
        // a new root.
        StopReplay();
        const Ref<GUILayoutContext> current = get_current();
        const std::int32_t type = CurrentEventType();
        Ref<GUILayoutContainer> c;
        // A used event builds a container too, since its controls do not read the tree:
        // DoReserveRect returns the placeholder for them.
        if (type == kLayoutEvent || type == kUsedEvent)
        {
            c = CreateContainer(kind);
            c->set_style(style);
            if (constraints != nullptr)
                c->ApplyConstraints(constraints);
            const Ref<GUILayoutContainer> parent = current->activeContainer;
            const Ref<GUILayoutContainer> counterpart = parent->previousLayout;
            // Looked up before Add, while the parent's item count is still the index the new
            // container will get.
            if (counterpart != nullptr && parent->GetItemCount() < counterpart->GetItemCount())
            {
                const Ref<GUILayoutItem> old = counterpart->GetItem(parent->GetItemCount());
                // Only a counterpart of the same class is linked. Unlike a plain item it stays in
                // the old tree, so RecycleItems still reaches the items in it that were not taken
                // over.
                if (old != nullptr && old->GetScriptingClass() == c->GetScriptingClass())
                    c->previousLayout = Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(old.Get()));
            }
            parent->Add(Ref<GUILayoutItem>(c.Get()));
        }
        else
        {
            // Takes the next recorded item by order alone. When the script begins other groups
            // than in the layout event, a control may turn up here, and AsContainer raises the
            // mismatch.
            c = AsContainer(current->activeContainer->NextItem());
            // Rewound at each begin, so the controls inside read from the first item in every
            // event.
            c->RewindItems();
        }
        current->containerStack->Push(Ref<System::Object>(c.Get()));
        current->activeContainer = c;
        return c;
    }

    // Like BeginContainer, but the container goes into the floating list and not into its
    // surrounding container, so it takes no space there. LayoutFloating sizes it on its own, and
    // its presence in the list keeps the main tree from being keyed or replayed.
    Ref<GUILayoutContainer> GUILayoutUtility::BeginFloatingContainer(Ref<GUIStyle> style, ContainerKind kind)
    {
        StopReplay();
        const Ref<GUILayoutContext> current = get_current();
        const std::int32_t type = CurrentEventType();
        Ref<GUILayoutContainer> c;
        if (type == kLayoutEvent || type == kUsedEvent)
        {
            c = CreateContainer(kind);
            c->set_style(style);
            current->floatingContainers->Add(Ref<GUILayoutItem>(c.Get()));
        }
        else
        {
            c = AsContainer(current->floatingContainers->NextItem());
            c->RewindItems();
        }
        // The stack is shared with ordinary containers, so EndContainer returns to whichever
        // container surrounded this one.
        current->containerStack->Push(Ref<System::Object>(c.Get()));
        current->activeContainer = c;
        return c;
    }

    void GUILayoutUtility::EndContainer()
    {
        StopReplay();
        (void)CurrentEventType();
        const Ref<GUILayoutContext> current = get_current();
        // Popping gives up the container being ended; the one beneath becomes active again. One
        // end too many removes the root, and what Peek then finds is no longer a container of this
        // pass.
        current->containerStack->Pop();
        const Ref<System::Object> top = current->containerStack->Peek();
        if (top == nullptr || !ScriptingClassIsSubclassOf(top->GetScriptingClass(), GUILayoutContainer::s_ScriptingClass))
            ThrowScriptingInvalidCast();
        current->activeContainer = Ref<GUILayoutContainer>(static_cast<GUILayoutContainer*>(top.Get()));
    }

    namespace
    {
        // The control's item added to the tree being built: the replaced
        // tree's in this place if it has the fields, else a pooled or new
        // one.
        [[gnu::noinline]] void AddItem(const Ref<GUILayoutContainer>& container, const ItemFields& fields, Vector2 size,
                                       const Ref<GUIStyle>& style, GUILayoutConstraintList constraints)
        {
            // Three sources in order of cost: the old tree's item as it is, a pooled one refilled,
            // a new one. Just the first keeps the old layout usable. The size, style and
            // constraints serve the other two, since a taken item already has the fields.
            Ref<GUILayoutItem> item = TakeCounterpartItem(container, fields);
            if (item == nullptr)
            {
                item = TakePooledItem();
                if (item != nullptr)
                    item->Construct(size.x, size.x, size.y, size.y, style, constraints);
                else
                    item = GUILayoutItem::New(size.x, size.x, size.y, size.y, style, constraints);
            }
            container->Add(item);
        }

        // The fields of the control's item, measured: what constraints
        // limit, and the style's size for the content.
        [[gnu::noinline]] ItemFields MeasuredFields(const Ref<GUIContent>& content, const Ref<GUIStyle>& style,
                                                    GUILayoutConstraintList constraints, const GUILayoutMetrics& metrics,
                                                    Vector2& size)
        {
            Vector2 limit(0.0f, 0.0f);
            if (constraints != nullptr)
            {
                for (std::int32_t i = 0; i < constraints.Length(); ++i)
                {
                    const Ref<GUILayoutConstraint> c = constraints[i];
                    if (c == nullptr)
                        ThrowScriptingNullReference();
                    // The last constraint of a kind wins: MaxWidth 200 followed by MaxWidth 120
                    // leaves limit.x at 120. An axis without a maximum stays at 0.
                    if (c->kind == GUILayoutConstraint::Kind::MaxWidth)
                        limit.x = c->value;
                    else if (c->kind == GUILayoutConstraint::Kind::MaxHeight)
                        limit.y = c->value;
                }
            }
            // A style fixed both ways measures to its fixed size, as the
            // native measuring answers without reading the content; a null
            // content still goes there for its warning.
            const bool fixed = metrics.fixedWidth != 0.0f && metrics.fixedHeight != 0.0f && content != nullptr &&
                               style->m_Ptr.m_Value != 0;
            size = fixed ? Vector2(metrics.fixedWidth, metrics.fixedHeight) : style->CalcSizeWithConstraints(content, limit);
            // The fields a new item would get, so that the replaced tree's
            // item in this place may serve again.
            float minWidth = size.x;
            float maxWidth = size.x;
            float minHeight = size.y;
            float maxHeight = size.y;
            // A fixed size rules out stretching on that axis, whatever the style's flag says:
            // fixedWidth 80 with stretchWidth set gives 0.
            std::int32_t stretchWidth = metrics.fixedWidth == 0.0f && metrics.stretchWidth ? 1 : 0;
            std::int32_t stretchHeight = metrics.fixedHeight == 0.0f && metrics.stretchHeight ? 1 : 0;
            if (constraints != nullptr)
            {
                // Applied last, on top of the style's sizes and stretch values, so that an
                // explicit option can override them.
                GUILayoutItem::Sizes sizes{minWidth, maxWidth, minHeight, maxHeight, stretchWidth, stretchHeight};
                GUILayoutItem::ConstrainSizes(sizes, constraints);
            }
            return ItemFields{style.Get(), minWidth, maxWidth, minHeight, maxHeight, stretchWidth, stretchHeight};
        }

        // The height of such a control is not known until its width is arranged, so the content
        // itself goes into the tree. The item is not plain, so the tree gets no layoutKey and the
        // next layout event cannot replay it.
        [[gnu::noinline]] void AddWrappedItem(const Ref<GUIContent>& content, const Ref<GUIStyle>& style,
                                              GUILayoutConstraintList constraints)
        {
            GUILayoutUtility::StopReplay();
            GUILayoutUtility::get_current()->activeContainer->Add(
                Ref<GUILayoutItem>(GUILayoutWrappedItem::New(style, content, constraints).Get()));
        }

        // The layout event's part of reserving: the control's item. Kept
        // apart so the other events' part stays a short call.
        [[gnu::noinline]] Rect RecordRect(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutConstraintList constraints)
        {
            if (style == nullptr)
                ThrowScriptingNullReference();
            const GUILayoutMetrics& metrics = style->GetLayoutMetrics();
            // Tested before any measuring, since a single size taken now could not stand for a
            // height that follows from the width.
            if (metrics.heightDependsOnWidth)
            {
                AddWrappedItem(content, style, constraints);
                return GUILayoutUtility::kPlaceholderRect;
            }
            // A style fixed both ways without options gives its item's
            // fields without measuring (as measuring would give them).
            Vector2 size;
            ItemFields fields;
            if (constraints == nullptr && metrics.fixedWidth != 0.0f && metrics.fixedHeight != 0.0f &&
                content != nullptr && style->m_Ptr.m_Value != 0)
            {
                size = Vector2(metrics.fixedWidth, metrics.fixedHeight);
                // With a fixed size of 80 by 20 the fields are 80, 80, 20, 20, 0, 0. The stretch
                // values are 0 because MeasuredFields allows stretching only on an axis whose
                // fixed size is 0.
                fields = ItemFields{style.Get(), size.x, size.x, size.y, size.y, 0, 0};
            }
            else
                fields = MeasuredFields(content, style, constraints, metrics, size);
            const Ref<GUILayoutContainer> container = GUILayoutUtility::get_current()->activeContainer;
            if (GUILayoutUtility::s_Replaying != nullptr)
            {
                GUILayoutContainer& walked = *container;
                const std::int32_t index = walked.nextItemIndex;
                // One step of the replay: the control must equal the item at the current index. On
                // a match the index moves on and nothing is allocated; on a mismatch it stays, so
                // BuildWalkedTree moves just the items matched so far.
                if (index < walked.GetItemCount() && IsPlainItemWith(walked.GetItem(index), fields))
                {
                    walked.nextItemIndex = index + 1;
                    return GUILayoutUtility::kPlaceholderRect;
                }
                GUILayoutUtility::StopReplay();
                // The active container is fetched again, because the container read above may by
                // now be the root that was replaced.
                AddItem(GUILayoutUtility::get_current()->activeContainer, fields, size, style, constraints);
                return GUILayoutUtility::kPlaceholderRect;
            }
            AddItem(container, fields, size, style, constraints);
            // The rectangle is not known until PerformLayout has run, so the layout event gets a
            // placeholder; the real one comes from the same call in a later event.
            return GUILayoutUtility::kPlaceholderRect;
        }
    }

    Rect GUILayoutUtility::ReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutConstraintList constraints)
    {
        return DoReserveRect(content, style, constraints);
    }

    Rect GUILayoutUtility::DoReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutConstraintList constraints)
    {
        std::int32_t type = 0;
        return DoReserveRect(content, style, constraints, type);
    }

    // Reports the event type through eventType, so a caller can act on the value this call used
    // without asking for it again.
    Rect GUILayoutUtility::DoReserveRect(Ref<GUIContent> content, Ref<GUIStyle> style, GUILayoutConstraintList constraints,
                                         std::int32_t& eventType)
    {
        GUIUtility::RequireOnGUI();
        const std::int32_t type = CurrentEventType();
        eventType = type;
        // Neither adds nor consumes an item, so the tree is left as it is.
        if (type == kUsedEvent)
            return kPlaceholderRect;
        if (type == kLayoutEvent)
            return RecordRect(content, style, constraints);
        // A layout event whose kind was changed on the way.
        StopReplay();
        // The n-th call in a container gets the n-th item recorded there. Skipping a control in
        // just one event shifts the rectangles of those after it.
        return get_current()->activeContainer->NextItem()->rect;
    }

    // Ends the layout event. It tries three ways, cheapest first: keep a tree whose replay
    // matched, take over the old tree's results, or measure and arrange the new one. The last two
    // also recycle the replaced tree.
    void GUILayoutUtility::PerformLayout()
    {
        if (s_Replaying != nullptr)
        {
            if (FinishReplay())
                return;
            StopReplay();
        }
        const Ref<GUILayoutContext> current = get_current();
        const Ref<GUILayoutContainer> r = current->activeContainer;
        // The tree the layout event replaced: when the new one holds the
        // same controls with the same styles, unedited, on the same screen,
        // its layout is the old one's, which the new root takes over; the
        // tree left over is recycled either way.
        const Ref<GUILayoutContainer> previous = current->previousRoot;
        // The local keeps the old tree alive from here on. Dropping the reference stops a second
        // call from recycling the same tree again.
        current->previousRoot = nullptr;
        // False when there is no old tree or it is the active one itself, which must not be
        // emptied into the pool.
        const bool replaced = previous != nullptr && previous != r;
        if (r->windowId == -1)
        {
            const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
            const std::int32_t screenWidth = Screen::get_width();
            const std::int32_t screenHeight = Screen::get_height();
            std::vector<std::int32_t>& key = KeyScratch();
            std::vector<LayoutPair>& pairs = PairScratch();
            std::int32_t header[kLayoutHeaderSize];
            PutLayoutHeader(header, screenWidth, screenHeight, pixelsPerPoint);
            key.assign(std::begin(header), std::end(header));
            pairs.clear();
            bool reused = true;
            // PutTree has to run before any measuring, as the key describes the tree's input and
            // measuring changes those fields. It stands first so that it cuts the previousLayout
            // links even when floating containers rule out a key.
            const bool keyed = PutTree(key, pairs, r, reused) && current->floatingContainers->GetItemCount() == 0;
            // The key covers containers, styles and the screen, while reused covers the plain
            // items; neither is enough alone. The root's pair must also name the very tree whose
            // layoutKey is compared.
            if (keyed && reused && replaced && pairs.front().previous == previous.Get() &&
                SameKey(previous->layoutKey, key))
            {
                TakeOverLayout(pairs);
                pairs.clear();
                // The new root takes the stored array, equal to the fresh key, without allocating.
                // It needs one for StartReplay to accept it next time.
                std::swap(r->layoutKey, previous->layoutKey);
                RecycleItems(previous);
                previous->layoutKey = nullptr;
                LayoutFloating(current->floatingContainers);
                return;
            }
            pairs.clear();
            r->MeasureWidth();
            // Widths are finished before heights are measured, because wrapped content gets its
            // height from its width. The screen size is turned from pixels into points: 1920
            // pixels at 2 per point allow 960, so a root with maxWidth 700 gets 700 and one with
            // 1200 gets 960.
            r->ArrangeHorizontally(0.0f, std::min(float(screenWidth) / pixelsPerPoint, r->maxWidth));
            r->MeasureHeight();
            r->ArrangeVertically(0.0f, std::min(float(screenHeight) / pixelsPerPoint, r->maxHeight));
            if (keyed)
            {
                // The old root's array is used again when the length fits, since its contents are
                // about to be overwritten; otherwise a new one is allocated.
                Scripting::ArrayRef<std::int32_t> stored =
                    replaced && previous->layoutKey != nullptr && std::size_t(previous->layoutKey.Length()) == key.size()
                        ? previous->layoutKey
                        : Scripting::ArrayRef<std::int32_t>::New(std::intptr_t(key.size()));
                std::memcpy(stored.Data(), key.data(), key.size() * sizeof(std::int32_t));
                // The array now belongs to the new root alone.
                if (replaced && stored == previous->layoutKey)
                    previous->layoutKey = nullptr;
                r->layoutKey = stored;
            }
            else
                r->layoutKey = nullptr;
        }
        else
            LayoutSingle(r);
        // Done after layout. The old root loses its key along with its items, so it can no longer
        // pass for a laid-out tree.
        if (replaced)
        {
            RecycleItems(previous);
            previous->layoutKey = nullptr;
        }
        LayoutFloating(current->floatingContainers);
    }

    void GUILayoutUtility::LayoutFloating(Ref<GUILayoutContainer> list)
    {
        // Each entry must be a container; AsContainer raises the mismatch for anything else.
        for (std::int32_t i = 0; i < list->GetItemCount(); ++i)
            LayoutSingle(AsContainer(list->GetItem(i)));
        // Later events fetch the floating containers with NextItem and have to start at the first.
        list->RewindItems();
    }

    void GUILayoutUtility::LayoutSingle(Ref<GUILayoutContainer> c)
    {
        if (c->isWindowRoot)
        {
            // A window's limits are read after measuring, so the current window size is fitted to
            // what the content needs: width 50 with a measured range of 120 to 400 becomes 120.
            c->MeasureWidth();
            const Rect w = Internal_GetWindowRect(c->windowId);
            c->ArrangeHorizontally(w.x, Clamp(w.width, c->minWidth, c->maxWidth));
            c->MeasureHeight();
            c->ArrangeVertically(w.y, Clamp(w.height, c->minHeight, c->maxHeight));
            // Sent once both axes are arranged, so the window receives a complete rectangle.
            Internal_MoveWindow(c->windowId, c->rect);
            return;
        }
        // The limits are saved before measuring, which may change minWidth and maxWidth; the
        // measured maxWidth is then clamped to the range given beforehand. A range of 100 to 300
        // and a measured 450 give 300. The height below works the same way.
        float lo = c->minWidth;
        float hi = c->maxWidth;
        c->MeasureWidth();
        // The rectangle's position is passed back in, so layout decides the size and leaves the
        // place to whoever set it.
        c->ArrangeHorizontally(c->rect.x, Clamp(c->maxWidth, lo, hi));
        lo = c->minHeight;
        hi = c->maxHeight;
        c->MeasureHeight();
        c->ArrangeVertically(c->rect.y, Clamp(c->maxHeight, lo, hi));
    }

    Rect GUILayoutUtility::Internal_GetWindowRect(std::int32_t windowId)
    {
        // The engine call returns its result through the pointer, so the rectangle starts at zero
        // instead of undefined.
        Rect result{};
        ORVAN_ENGINE_ICALL("OrvanEngine.GUILayoutUtility", "INTERNAL_CALL_Internal_GetWindowRect")
            .Call<void>(windowId, &result);
        return result;
    }

    void GUILayoutUtility::Internal_MoveWindow(std::int32_t windowId, Rect rect)
    {
        // rect is passed by address; it is this function's own copy, so the caller's rectangle
        // stays untouched.
        ORVAN_ENGINE_ICALL("OrvanEngine.GUILayoutUtility", "INTERNAL_CALL_Internal_MoveWindow").Call<void>(windowId, &rect);
    }

    // Makes the two classes known to the scripting runtime in the given image. Members are
    // registered under explicit names, some of which differ from the C++ ones, such as current for
    // s_Current.
    void RegisterGUILayoutUtilityClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
        const ScriptingClassPtr object = GetScriptingCorlibClasses().m_Object;
        {
            using C = GUILayoutContext;
            Scripting::ClassBuilder<C> builder(image, kNamespace, "GUILayoutContext", object);
            ORVAN_SCRIPTING_FIELD(builder, activeContainer);
            ORVAN_SCRIPTING_FIELD(builder, containerStack);
            ORVAN_SCRIPTING_FIELD(builder, floatingContainers);
            ORVAN_SCRIPTING_FIELD(builder, previousRoot);
            builder.Register();
        }
        {
            using U = GUILayoutUtility;
            Scripting::ClassBuilder<U> builder(image, kNamespace, "GUILayoutUtility", object);
            // Static fields are passed by address, so the runtime and this code work on the same
            // variables.
            builder.StaticField("scriptContexts", &U::scriptContexts, kFieldAttributePrivate);
            builder.StaticField("windowContexts", &U::windowContexts, kFieldAttributePrivate);
            builder.StaticField("current", &U::s_Current, kFieldAttributePrivate);
            builder.StaticField("itemPool", &U::s_ItemPool, kFieldAttributePrivate);
            builder.StaticField("replaying", &U::s_Replaying, kFieldAttributePrivate);
            builder.Method<&U::SelectContext>("SelectContext", kStatic);
            builder.Method<&U::BeginPass>("BeginPass", kStatic);
            builder.Method<&U::EndContainer>("EndContainer", kStatic);
            builder.Method<&U::ReserveRect>("ReserveRect", kStatic);
            builder.Method<&U::PerformLayout>("PerformLayout", kStatic);
            builder.Method<&U::Internal_GetWindowRect>("Internal_GetWindowRect", kStatic);
            builder.Method<&U::Internal_MoveWindow>("Internal_MoveWindow", kStatic);
            builder.Register();
        }
    }
}
