#pragma once
// The engine UI's own interfaces ("OrvanEngine.UI.dll", namespace
// OrvanEngine.UI): rebuildable canvas elements, clippers and clipping
// targets, and the five layout interfaces. A class implements one by
// naming it in its registration (so type checks and component queries see
// it) and binding its operations with Implement<I, T>: calls then go
// through one table of functions per class, found once and cached, so an
// interface call costs an indirect call and allocates nothing.

#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>
#include <unordered_map>

namespace OrvanEngine::UI
{
    namespace Detail
    {
        // The table bound to the class or its nearest base, or null.
        const void* FindInterfaceTable(std::unordered_map<ScriptingClassPtr, const void*>& tables, ScriptingClassPtr klass);
    }

    // Interface I's table of calls bound for each implementing class.
    template <class I>
    struct InterfaceTables
    {
        using Calls = typename I::Calls;
        static std::unordered_map<ScriptingClassPtr, const void*>& Tables()
        {
            // Kept for the process, as the classes are: freed at exit, after
            // the engine's heap has ended, they would only be lost.
            static auto& tables = *new std::unordered_map<ScriptingClassPtr, const void*>();
            return tables;
        }
        // Null for null and for objects whose class does not implement I.
        static const Calls* Of(const System::Object* object)
        {
            if (object == nullptr)
                return nullptr;
            // A layout pass asks for one class's table over and over.
            static ScriptingClassPtr s_LastClass = nullptr;
            static const void* s_LastTable = nullptr;
            const ScriptingClassPtr klass = object->GetScriptingClass();
            if (klass != s_LastClass || klass == nullptr)
            {
                s_LastTable = Detail::FindInterfaceTable(Tables(), klass);
                s_LastClass = klass;
            }
            return static_cast<const Calls*>(s_LastTable);
        }
    };

    template <class I, class T>
    void BindInterface(ScriptingClassPtr klass)
    {
        static constexpr typename I::Calls kCalls = I::template CallsOf<T>();
        InterfaceTables<I>::Tables()[klass] = &kCalls;
    }

    // Registers the class with the interfaces Is among its interfaces (so
    // type checks and component queries see them) and binds T's
    // operations to each.
    template <class... Is, class T>
    ScriptingClassPtr RegisterImplementing(Scripting::ClassBuilder<T>& builder)
    {
        (builder.Interface(Is::s_ScriptingClass), ...);
        const ScriptingClassPtr klass = builder.Register();
        (BindInterface<Is, T>(klass), ...);
        return klass;
    }

    // The rebuild stages, in the order they run.
    enum class CanvasUpdate : std::int32_t
    {
        Prelayout = 0,
        Layout = 1,
        PostLayout = 2,
        PreRender = 3,
        LatePreRender = 4,
        MaxUpdateValue = 5,
    };

    class ICanvasElement : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ICanvasElement)
    public:
        struct Calls
        {
            void (*Rebuild)(System::Object*, CanvasUpdate);
            Scripting::Ref<Transform> (*transform)(System::Object*);
            void (*LayoutComplete)(System::Object*);
            void (*GraphicUpdateComplete)(System::Object*);
            bool (*IsDestroyed)(System::Object*);
            // The identity in the rebuild queues: the object itself unless
            // the class says otherwise.
            const void* (*Key)(System::Object*);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o, CanvasUpdate u) { static_cast<T*>(o)->Rebuild(u); },
                    [](System::Object* o) { return Scripting::Ref<Transform>(static_cast<T*>(o)->get_transform()); },
                    [](System::Object* o) { static_cast<T*>(o)->LayoutComplete(); },
                    [](System::Object* o) { static_cast<T*>(o)->GraphicUpdateComplete(); },
                    [](System::Object* o) { return static_cast<T*>(o)->IsDestroyed(); },
                    [](System::Object* o) -> const void* {
                        if constexpr (requires(T* t) { t->QueueKey(); })
                            return static_cast<T*>(o)->QueueKey();
                        else
                            return o;
                    }};
        }
        // The element's calls; the element must implement the interface.
        // Static over the object: an element is never a C++ ICanvasElement
        // (interfaces live in the runtime's type system), so no member of
        // this class may be called through one.
        static const Calls& Of(const System::Object* element);
        static const void* IndexedSetKey(const System::Object* element)
        {
            return Of(element).Key(const_cast<System::Object*>(element));
        }
    };

    class IClipper : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(IClipper)
    public:
        struct Calls
        {
            void (*PerformClipping)(System::Object*);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o) { static_cast<T*>(o)->PerformClipping(); }};
        }
    };

    class IClippable : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(IClippable)
    public:
        struct Calls
        {
            Scripting::Ref<GameObject> (*gameObject)(System::Object*);
            void (*RecalculateClipping)(System::Object*);
            Scripting::Ref<RectTransform> (*rectTransform)(System::Object*);
            void (*Cull)(System::Object*, Rect, bool);
            void (*SetClipRect)(System::Object*, Rect, bool);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o) { return static_cast<T*>(o)->get_gameObject(); },
                    [](System::Object* o) { static_cast<T*>(o)->RecalculateClipping(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_rectTransform(); },
                    [](System::Object* o, Rect r, bool v) { static_cast<T*>(o)->Cull(r, v); },
                    [](System::Object* o, Rect r, bool v) { static_cast<T*>(o)->SetClipRect(r, v); }};
        }
    };

    class ILayoutElement : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ILayoutElement)
    public:
        struct Calls
        {
            void (*CalculateLayoutInputHorizontal)(System::Object*);
            void (*CalculateLayoutInputVertical)(System::Object*);
            float (*minWidth)(System::Object*);
            float (*preferredWidth)(System::Object*);
            float (*flexibleWidth)(System::Object*);
            float (*minHeight)(System::Object*);
            float (*preferredHeight)(System::Object*);
            float (*flexibleHeight)(System::Object*);
            std::int32_t (*layoutPriority)(System::Object*);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o) { static_cast<T*>(o)->CalculateLayoutInputHorizontal(); },
                    [](System::Object* o) { static_cast<T*>(o)->CalculateLayoutInputVertical(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_minWidth(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_preferredWidth(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_flexibleWidth(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_minHeight(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_preferredHeight(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_flexibleHeight(); },
                    [](System::Object* o) { return static_cast<T*>(o)->get_layoutPriority(); }};
        }
    };

    class ILayoutController : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ILayoutController)
    public:
        struct Calls
        {
            void (*SetLayoutHorizontal)(System::Object*);
            void (*SetLayoutVertical)(System::Object*);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o) { static_cast<T*>(o)->SetLayoutHorizontal(); },
                    [](System::Object* o) { static_cast<T*>(o)->SetLayoutVertical(); }};
        }
    };

    // Marker interfaces over ILayoutController: a group drives its
    // children, a self controller its own rectangle.
    class ILayoutGroup : public ILayoutController
    {
        ORVAN_SCRIPTING_CLASS(ILayoutGroup)
    };
    class ILayoutSelfController : public ILayoutController
    {
        ORVAN_SCRIPTING_CLASS(ILayoutSelfController)
    };

    class ILayoutIgnorer : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(ILayoutIgnorer)
    public:
        struct Calls
        {
            bool (*ignoreLayout)(System::Object*);
        };
        template <class T>
        static constexpr Calls CallsOf()
        {
            return {[](System::Object* o) { return static_cast<T*>(o)->get_ignoreLayout(); }};
        }
    };

    // Whether the object's class implements the interface class.
    inline bool Implements(const System::Object* object, ScriptingClassPtr interfaceClass)
    {
        return object != nullptr && ScriptingClassIsSubclassOf(object->GetScriptingClass(), interfaceClass);
    }

    void RegisterUIInterfaces(ScriptingImagePtr image);
}
