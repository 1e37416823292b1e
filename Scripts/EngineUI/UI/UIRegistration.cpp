// The canvas UI's rebuild, clipping and layout classes as scripts see them.
// The field order is the stored order of scene data.

#include "Scripts/EngineUI/UI/RegistrationFlags.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/CanvasUpdateRegistry.h"
#include "Scripts/EngineUI/UI/Clipping.h"
#include "Scripts/EngineUI/UI/LayoutElements.h"
#include "Scripts/EngineUI/UI/LayoutGroups.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"
#include "Scripts/EngineUI/UI/UIRegistration.h"

namespace OrvanEngine::UI
{
    namespace
    {
        // Builds the script-visible classes for canvas rebuild, clipping and layout, and answers
        // native lookups of interface call tables. RegisterRebuildAndLayoutClasses drives the
        // work: interfaces come first, because the class steps read their class handles when they
        // declare what they implement. Each step fills a ClassBuilder with fields, methods and
        // properties, then ends with Register or with RegisterImplementing, which also stores a
        // table of native calls for the class. FindInterfaceTable later reads those tables,
        // walking up the base classes and remembering the answer. UIBehaviour and
        // ICanvasRaycastFilter handles are read here too, so those types have to be registered
        // beforehand.
        constexpr const char* kNamespace = "OrvanEngine.UI";
        using namespace Registration;

        // The parent is another interface, not a base class: it goes into the new interface's own
        // interface list. With the default of null the list stays empty.
        template <class I>
        void RegisterInterface(ScriptingImagePtr image, const char* name, ScriptingClassPtr parent = nullptr)
        {
            // The last argument is the base class, which is null here because an interface has
            // none, not even the corlib Object class that the plain classes below pass.
            Scripting::ClassBuilder<I> builder(image, kNamespace, name, nullptr);
            builder.Flags(kInterfaceFlags);
            // Taken for ILayoutGroup and ILayoutSelfController, which pass ILayoutController.
            // Listing it makes the relation known to the runtime's type system as well as to C++
            // inheritance.
            if (parent != nullptr)
                builder.Interface(parent);
            builder.Register();
        }

        // The registry and helper classes derive directly from the corlib Object class, while
        // RectMask2D derives from UIBehaviour. The IClipper handle must already be set when this
        // runs, since the mask's registration reads it.
        void RegisterClipping(ScriptingImagePtr image)
        {
            {
                Scripting::ClassBuilder<ClipperRegistry> builder(image, kNamespace, "ClipperRegistry",
                                                                 GetScriptingCorlibClasses().m_Object);
                // A static field is registered by the address of the C++ variable itself, so
                // scripts and native code share one storage location rather than two copies.
                builder.StaticField("s_Instance", &ClipperRegistry::s_Instance, kFieldAttributePrivate);
                builder.Field("m_Clippers", &ClipperRegistry::m_Clippers, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_STATIC_METHOD(builder, get_instance);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, Cull);
                // The property refers to its getter by text, so this string has to stay equal to
                // the method name registered above. The compiler does not check the match.
                builder.Property("instance", "get_instance");
                builder.Register();
            }
            // Abstract together with sealed is how runtime metadata expresses a static class: it
            // can be neither instantiated nor derived from.
            Scripting::RegisterClass<Clipping>(image, kNamespace, "Clipping", GetScriptingCorlibClasses().m_Object,
                                               {kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed});
            {
                Scripting::ClassBuilder<RectangularVertexClipper> builder(image, kNamespace, "RectangularVertexClipper",
                                                                          GetScriptingCorlibClasses().m_Object);
                builder.Field("m_WorldCorners", &RectangularVertexClipper::m_WorldCorners, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_CanvasCorners", &RectangularVertexClipper::m_CanvasCorners, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_METHOD(builder, GetCanvasRect);
                builder.Register();
            }
            Scripting::RegisterClass<MaskUtilities>(image, kNamespace, "MaskUtilities",
                                                    GetScriptingCorlibClasses().m_Object);
            {
                using C = RectMask2D;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "RectMask2D",
                                                   EventSystems::UIBehaviour::s_ScriptingClass);
                // ".ctor" is the runtime's reserved name for an instance constructor, so Construct
                // is what runs when a script creates or chains to this class. It must keep exactly
                // this name here.
                builder.Method<&C::Construct>(".ctor", kConstructor);
                // The fields from here to m_ForceClip use kRunTime and carry no SerializeField,
                // unlike the settings of the layout classes further down. Keep that difference
                // when adding a field: working state goes with this group.
                builder.Field("m_VertexClipper", &C::m_VertexClipper, kRunTime);
                builder.Field("m_RectTransform", &C::m_RectTransform, kRunTime);
                builder.Field("m_ClipTargets", &C::m_ClipTargets, kRunTime);
                builder.Field("m_ShouldRecalculateClipRects", &C::m_ShouldRecalculateClipRects, kRunTime);
                builder.Field("m_Clippers", &C::m_Clippers, kRunTime);
                builder.Field("m_LastClipRectCanvasSpace", &C::m_LastClipRectCanvasSpace, kRunTime);
                builder.Field("m_LastValidClipRect", &C::m_LastValidClipRect, kRunTime);
                builder.Field("m_ForceClip", &C::m_ForceClip, kRunTime);
                ORVAN_SCRIPTING_METHOD(builder, get_rectTransform);
                ORVAN_SCRIPTING_METHOD(builder, get_canvasRect);
                ORVAN_SCRIPTING_METHOD(builder, AddClippable);
                ORVAN_SCRIPTING_METHOD(builder, RemoveClippable);
                // This entry is for callers that go through the runtime. Native interface calls
                // use the IClipper table instead, whose function casts the object to RectMask2D
                // and calls the C++ member directly.
                builder.Method<&C::PerformClipping>("PerformClipping", kVirtual);
                builder.Method<&C::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual);
                builder.Property("rectTransform", "get_rectTransform").Property("canvasRect", "get_canvasRect");
                // Only the type relation is declared here, so type checks see the filter
                // interface, but no InterfaceTables entry is made for it. It has to precede the
                // next call, which finishes the registration.
                builder.Interface(ICanvasRaycastFilter::s_ScriptingClass);
                // The implementing type is deduced from the builder, so only the interfaces are
                // named. The call adds IClipper to the interface list, registers the class, then
                // binds its table under the resulting handle. The table is generated from C++
                // members, so a class lacking PerformClipping fails to compile, whatever was
                // registered for scripts.
                RegisterImplementing<IClipper>(builder);
            }
        }

        // LayoutRebuilder is a plain object rather than a component, yet it implements
        // ICanvasElement, which gives it the same rebuild calls as any other canvas element.
        // LayoutUtility holds only static queries and has no instances.
        void RegisterLayout(ScriptingImagePtr image)
        {
            {
                using C = LayoutRebuilder;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "LayoutRebuilder", GetScriptingCorlibClasses().m_Object);
                builder.Field("m_ToRebuild", &C::m_ToRebuild, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_CachedHashFromTransform", &C::m_CachedHashFromTransform, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.StaticField("s_Rebuilders", &C::s_Rebuilders, kFieldAttributePrivate);
                builder.StaticField("s_ReapplyHandler", &C::s_ReapplyHandler, kFieldAttributePrivate);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, MarkLayoutForRebuild);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, ForceRebuildLayoutImmediate);
                builder.Method<&C::Rebuild>("Rebuild", kVirtual);
                builder.Method<&C::get_transform>("get_transform", kVirtual);
                builder.Method<&C::IsDestroyed>("IsDestroyed", kVirtual);
                builder.Method<&C::LayoutComplete>("LayoutComplete", kVirtual);
                builder.Method<&C::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
                // GetHashCode and ToString are names of virtual methods on the corlib Object
                // class, so the spelling and the virtual flag both matter for code that calls them
                // through a plain object reference.
                builder.Method<&C::GetHashCode>("GetHashCode", kVirtual);
                builder.Method<&C::ToString>("ToString", kVirtual);
                builder.Property("transform", "get_transform");
                // Binding also fixes the element's identity in the rebuild queues.
                // ICanvasElement::CallsOf uses the class's QueueKey when it has one and otherwise
                // the object's address, so adding or removing QueueKey changes which entries count
                // as the same.
                RegisterImplementing<ICanvasElement>(builder);
            }
            {
                using C = LayoutUtility;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "LayoutUtility", GetScriptingCorlibClasses().m_Object);
                builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract | kTypeAttributeSealed);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetMinSize);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetPreferredSize);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetFlexibleSize);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetMinWidth);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetPreferredWidth);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetFlexibleWidth);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetMinHeight);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetPreferredHeight);
                ORVAN_SCRIPTING_STATIC_METHOD(builder, GetFlexibleHeight);
                builder.Register();
            }
        }

        // Shared by LayoutGroup and LayoutElement, the two classes here that implement
        // ILayoutElement. It is a template because each has its own ClassBuilder type. It only
        // adds members and does not register, so call it before the builder is finished.
        template <class B>
        void LayoutElementMembers(B& builder)
        {
            ORVAN_SCRIPTING_METHOD(builder, get_minWidth);
            ORVAN_SCRIPTING_METHOD(builder, get_preferredWidth);
            ORVAN_SCRIPTING_METHOD(builder, get_flexibleWidth);
            ORVAN_SCRIPTING_METHOD(builder, get_minHeight);
            ORVAN_SCRIPTING_METHOD(builder, get_preferredHeight);
            ORVAN_SCRIPTING_METHOD(builder, get_flexibleHeight);
            ORVAN_SCRIPTING_METHOD(builder, get_layoutPriority);
            // Each property is tied to its getter by name, so this chain and the method list above
            // have to change together. Property returns the builder, which is what allows the
            // chaining.
            builder.Property("minWidth", "get_minWidth")
                .Property("preferredWidth", "get_preferredWidth")
                .Property("flexibleWidth", "get_flexibleWidth")
                .Property("minHeight", "get_minHeight")
                .Property("preferredHeight", "get_preferredHeight")
                .Property("flexibleHeight", "get_flexibleHeight")
                .Property("layoutPriority", "get_layoutPriority");
        }

        // Builds the hierarchy from the top down, since each class needs its parent's handle:
        // LayoutGroup, then the shared row and column base, then the horizontal and vertical
        // groups. The grid hangs directly off LayoutGroup.
        void RegisterGroups(ScriptingImagePtr image)
        {
            // Declared outside the block because both the row and column base and the grid use it
            // as their parent after the LayoutGroup builder is gone.
            ScriptingClassPtr base;
            {
                using C = LayoutGroup;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "LayoutGroup", EventSystems::UIBehaviour::s_ScriptingClass);
                // Abstract but not sealed, so a script cannot create a bare LayoutGroup but can
                // derive its own group from it.
                builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                // The two stored settings come first, followed by the working fields. Swapping the
                // padding and alignment lines would swap their places in the stored order.
                builder.Field("m_Padding", &C::m_Padding, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_ChildAlignment", &C::m_ChildAlignment, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Rect", &C::m_Rect, kRunTime);
                builder.Field("m_Tracker", &C::m_Tracker, kRunTime);
                builder.Field("m_TotalMinSize", &C::m_TotalMinSize, kRunTime);
                builder.Field("m_TotalPreferredSize", &C::m_TotalPreferredSize, kRunTime);
                builder.Field("m_TotalFlexibleSize", &C::m_TotalFlexibleSize, kRunTime);
                builder.Field("m_RectChildren", &C::m_RectChildren, kRunTime);
                ORVAN_SCRIPTING_METHOD(builder, get_padding);
                ORVAN_SCRIPTING_METHOD(builder, set_padding);
                ORVAN_SCRIPTING_METHOD(builder, get_childAlignment);
                ORVAN_SCRIPTING_METHOD(builder, set_childAlignment);
                ORVAN_SCRIPTING_METHOD(builder, get_rectTransform);
                ORVAN_SCRIPTING_METHOD(builder, get_rectChildren);
                ORVAN_SCRIPTING_METHOD(builder, get_isRootLayoutGroup);
                builder.Method<&C::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
                builder.Method<&C::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
                builder.Method<&C::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
                builder.Method<&C::SetLayoutVertical>("SetLayoutVertical", kVirtual);
                ORVAN_SCRIPTING_METHOD(builder, OnTransformChildrenChanged);
                LayoutElementMembers(builder);
                builder.Property("padding", "get_padding", "set_padding")
                    .Property("childAlignment", "get_childAlignment", "set_childAlignment")
                    .Property("rectTransform", "get_rectTransform")
                    .Property("rectChildren", "get_rectChildren");
                // All three interfaces are named because each has its own map of tables.
                // ILayoutGroup inherits its call layout from ILayoutController, but a lookup under
                // one never consults the other. The functions cast to LayoutGroup, and derived
                // groups inherit these tables, so a derived version of a method is reached only
                // where the C++ method is virtual.
                base = RegisterImplementing<ILayoutElement, ILayoutController, ILayoutGroup>(builder);
            }
            ScriptingClassPtr rowOrColumn;
            {
                using C = HorizontalOrVerticalLayoutGroup;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "HorizontalOrVerticalLayoutGroup", base);
                builder.Flags(kTypeAttributePublic | kTypeAttributeAbstract);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_Spacing", &C::m_Spacing, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_ChildForceExpandWidth", &C::m_ChildForceExpandWidth, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_ChildForceExpandHeight", &C::m_ChildForceExpandHeight, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_METHOD(builder, get_spacing);
                ORVAN_SCRIPTING_METHOD(builder, set_spacing);
                ORVAN_SCRIPTING_METHOD(builder, get_childForceExpandWidth);
                ORVAN_SCRIPTING_METHOD(builder, set_childForceExpandWidth);
                ORVAN_SCRIPTING_METHOD(builder, get_childForceExpandHeight);
                ORVAN_SCRIPTING_METHOD(builder, set_childForceExpandHeight);
                builder.Property("spacing", "get_spacing", "set_spacing")
                    .Property("childForceExpandWidth", "get_childForceExpandWidth", "set_childForceExpandWidth")
                    .Property("childForceExpandHeight", "get_childForceExpandHeight", "set_childForceExpandHeight");
                // Plain Register is enough, as no new interface is bound. Native lookups for this
                // class and its children climb to the tables bound to LayoutGroup.
                rowOrColumn = builder.Register();
            }
            // The two concrete groups pass only a name and a parent. Their spacing and
            // force-expand settings are the ones registered on the shared base.
            Scripting::RegisterClass<HorizontalLayoutGroup>(image, kNamespace, "HorizontalLayoutGroup", rowOrColumn);
            Scripting::RegisterClass<VerticalLayoutGroup>(image, kNamespace, "VerticalLayoutGroup", rowOrColumn);
            {
                using C = GridLayoutGroup;
                // The parent is LayoutGroup, not the row and column base, so the grid registers a
                // spacing field and accessors of its own.
                Scripting::ClassBuilder<C> builder(image, kNamespace, "GridLayoutGroup", base);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_StartCorner", &C::m_StartCorner, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_StartAxis", &C::m_StartAxis, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_CellSize", &C::m_CellSize, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Spacing", &C::m_Spacing, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Constraint", &C::m_Constraint, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_ConstraintCount", &C::m_ConstraintCount, kFieldAttributePrivate).Attribute<SerializeField>();
                ORVAN_SCRIPTING_METHOD(builder, get_startCorner);
                ORVAN_SCRIPTING_METHOD(builder, set_startCorner);
                ORVAN_SCRIPTING_METHOD(builder, get_startAxis);
                ORVAN_SCRIPTING_METHOD(builder, set_startAxis);
                ORVAN_SCRIPTING_METHOD(builder, get_cellSize);
                ORVAN_SCRIPTING_METHOD(builder, set_cellSize);
                ORVAN_SCRIPTING_METHOD(builder, get_spacing);
                ORVAN_SCRIPTING_METHOD(builder, set_spacing);
                ORVAN_SCRIPTING_METHOD(builder, get_constraint);
                ORVAN_SCRIPTING_METHOD(builder, set_constraint);
                ORVAN_SCRIPTING_METHOD(builder, get_constraintCount);
                ORVAN_SCRIPTING_METHOD(builder, set_constraintCount);
                builder.Property("startCorner", "get_startCorner", "set_startCorner")
                    .Property("startAxis", "get_startAxis", "set_startAxis")
                    .Property("cellSize", "get_cellSize", "set_cellSize")
                    .Property("spacing", "get_spacing", "set_spacing")
                    .Property("constraint", "get_constraint", "set_constraint")
                    .Property("constraintCount", "get_constraintCount", "set_constraintCount");
                // The handle is kept because the three enums are nested types of the grid and take
                // it as their enclosing class, so the grid has to be registered before them.
                const ScriptingClassPtr grid = builder.Register();
                Scripting::RegisterEnum<C::Corner>(image, kNamespace, "Corner", grid);
                Scripting::RegisterEnum<C::Axis>(image, kNamespace, "Axis", grid);
                Scripting::RegisterEnum<C::Constraint>(image, kNamespace, "Constraint", grid);
            }
            // Pairs the field name m_Alignment with m_ChildAlignment on LayoutGroup. Everything is
            // given as text, so the second name must stay equal to the one in the Field call
            // above.
            RegisterFieldRename("LayoutGroup", "m_Alignment", "m_ChildAlignment");
        }

        // LayoutElement supplies sizes to a layout pass and can ask to be left out of it, while
        // the two fitters act on their own rectangle. None depends on another, but all need the
        // interfaces registered.
        void RegisterElements(ScriptingImagePtr image)
        {
            const ScriptingClassPtr behaviour = EventSystems::UIBehaviour::s_ScriptingClass;
            {
                using C = LayoutElement;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "LayoutElement", behaviour);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                // The stored order pairs width with height: minimum, preferred, then flexible.
                // LayoutElementMembers lists all widths before all heights, so do not reorder
                // these lines to match it.
                builder.Field("m_IgnoreLayout", &C::m_IgnoreLayout, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_MinWidth", &C::m_MinWidth, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_MinHeight", &C::m_MinHeight, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_PreferredWidth", &C::m_PreferredWidth, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_PreferredHeight", &C::m_PreferredHeight, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_FlexibleWidth", &C::m_FlexibleWidth, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_FlexibleHeight", &C::m_FlexibleHeight, kFieldAttributePrivate).Attribute<SerializeField>();
                LayoutElementMembers(builder);
                ORVAN_SCRIPTING_METHOD(builder, get_ignoreLayout);
                ORVAN_SCRIPTING_METHOD(builder, set_ignoreLayout);
                ORVAN_SCRIPTING_METHOD(builder, set_minWidth);
                ORVAN_SCRIPTING_METHOD(builder, set_minHeight);
                ORVAN_SCRIPTING_METHOD(builder, set_preferredWidth);
                ORVAN_SCRIPTING_METHOD(builder, set_preferredHeight);
                ORVAN_SCRIPTING_METHOD(builder, set_flexibleWidth);
                ORVAN_SCRIPTING_METHOD(builder, set_flexibleHeight);
                builder.Property("ignoreLayout", "get_ignoreLayout", "set_ignoreLayout");
                // Two separate tables are bound, so native code can ask a LayoutElement whether to
                // ignore it without going through its size calls.
                RegisterImplementing<ILayoutElement, ILayoutIgnorer>(builder);
            }
            {
                using C = ContentSizeFitter;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "ContentSizeFitter", behaviour);
                builder.Field("m_HorizontalFit", &C::m_HorizontalFit, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_VerticalFit", &C::m_VerticalFit, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Rect", &C::m_Rect, kRunTime);
                builder.Field("m_Tracker", &C::m_Tracker, kRunTime);
                ORVAN_SCRIPTING_METHOD(builder, get_horizontalFit);
                ORVAN_SCRIPTING_METHOD(builder, set_horizontalFit);
                ORVAN_SCRIPTING_METHOD(builder, get_verticalFit);
                ORVAN_SCRIPTING_METHOD(builder, set_verticalFit);
                builder.Method<&C::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
                builder.Method<&C::SetLayoutVertical>("SetLayoutVertical", kVirtual);
                builder.Property("horizontalFit", "get_horizontalFit", "set_horizontalFit")
                    .Property("verticalFit", "get_verticalFit", "set_verticalFit");
                // Naming both interfaces lets a lookup under either one succeed. A lookup under
                // ILayoutGroup gives null for a fitter, which is how native code can tell it from
                // a group. The returned handle then serves as the enclosing class of FitMode.
                const ScriptingClassPtr fitter = RegisterImplementing<ILayoutController, ILayoutSelfController>(builder);
                Scripting::RegisterEnum<C::FitMode>(image, kNamespace, "FitMode", fitter);
            }
            {
                using C = AspectRatioFitter;
                Scripting::ClassBuilder<C> builder(image, kNamespace, "AspectRatioFitter", behaviour);
                builder.Method<&C::Construct>(".ctor", kConstructor);
                builder.Field("m_AspectMode", &C::m_AspectMode, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_AspectRatio", &C::m_AspectRatio, kFieldAttributePrivate).Attribute<SerializeField>();
                builder.Field("m_Rect", &C::m_Rect, kRunTime);
                builder.Field("m_Tracker", &C::m_Tracker, kRunTime);
                ORVAN_SCRIPTING_METHOD(builder, get_aspectMode);
                ORVAN_SCRIPTING_METHOD(builder, set_aspectMode);
                ORVAN_SCRIPTING_METHOD(builder, get_aspectRatio);
                ORVAN_SCRIPTING_METHOD(builder, set_aspectRatio);
                builder.Method<&C::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
                builder.Method<&C::SetLayoutVertical>("SetLayoutVertical", kVirtual);
                builder.Property("aspectMode", "get_aspectMode", "set_aspectMode")
                    .Property("aspectRatio", "get_aspectRatio", "set_aspectRatio");
                // As with the other fitter, the handle is needed afterwards, so the nested
                // AspectMode enum can only be registered once this call has returned.
                const ScriptingClassPtr fitter = RegisterImplementing<ILayoutController, ILayoutSelfController>(builder);
                Scripting::RegisterEnum<C::AspectMode>(image, kNamespace, "AspectMode", fitter);
            }
        }
    }

    // Has to run before any class that implements one of these interfaces, because
    // RegisterImplementing reads each interface's class handle at the moment it is called.
    void RegisterUIInterfaces(ScriptingImagePtr image)
    {
        RegisterInterface<ICanvasElement>(image, "ICanvasElement");
        RegisterInterface<IClipper>(image, "IClipper");
        RegisterInterface<IClippable>(image, "IClippable");
        RegisterInterface<ILayoutElement>(image, "ILayoutElement");
        // Must stay above the next two calls: they pass this interface's handle by value, so a
        // handle set later would not reach them.
        RegisterInterface<ILayoutController>(image, "ILayoutController");
        RegisterInterface<ILayoutGroup>(image, "ILayoutGroup", ILayoutController::s_ScriptingClass);
        RegisterInterface<ILayoutSelfController>(image, "ILayoutSelfController", ILayoutController::s_ScriptingClass);
        RegisterInterface<ILayoutIgnorer>(image, "ILayoutIgnorer");
    }

    // The interface step has to stay first. The class steps after it use the interface handles,
    // and the group and element steps each create the parents they need for themselves.
    void RegisterRebuildAndLayoutClasses(ScriptingImagePtr image)
    {
        RegisterUIInterfaces(image);
        RegisterCanvasUpdateRegistry(image);
        RegisterClipping(image);
        RegisterLayout(image);
        RegisterGroups(image);
        RegisterElements(image);
    }

    // Returns the static state of the three registries to its starting point without registering
    // anything again. This function does not itself touch the class handles or the interface
    // tables, which are kept for the life of the process.
    void ResetRebuildAndLayoutStatics()
    {
        CanvasUpdateRegistry::ResetStatics();
        ClipperRegistry::ResetStatics();
        LayoutRebuilder::ResetStatics();
    }

    namespace Detail
    {
        // Finds the table for a class in one interface's map and caches the result, so the base
        // classes are walked once per class and interface. Bind a class before it or anything
        // derived from it is first looked up, because a cached answer is not worked out again. A
        // lookup can write to the map and takes no lock, so two threads must not use the same map
        // at once.
        const void* FindInterfaceTable(std::unordered_map<ScriptingClassPtr, const void*>& tables, ScriptingClassPtr klass)
        {
            const auto found = tables.find(klass);
            // A hit may hold null, which means an earlier search found no implementation. Testing
            // for the entry rather than for a non-null value keeps such classes from being
            // searched again.
            if (found != tables.end())
                return found->second;
            const void* table = nullptr;
            // Starts at the parent because the class itself was just checked, and stops at the
            // first table found, so the nearest base wins. For a HorizontalLayoutGroup under
            // ILayoutController, the first step finds nothing on HorizontalOrVerticalLayoutGroup
            // and the second finds the table of LayoutGroup.
            for (ScriptingClassPtr current = ScriptingClassGetParent(klass); current != nullptr && table == nullptr;
                 current = ScriptingClassGetParent(current))
            {
                const auto inherited = tables.find(current);
                // A base may itself have a cached null. The table then stays null and the walk
                // goes on to the next parent.
                if (inherited != tables.end())
                    table = inherited->second;
            }
            // Stores the answer under the class asked for, null included, while the bases passed
            // on the way get no entry. Only the pointer is shared: an inherited table is the
            // static one made by BindInterface, so nothing here owns or frees it.
            tables.emplace(klass, table);
            return table;
        }
    }
}
