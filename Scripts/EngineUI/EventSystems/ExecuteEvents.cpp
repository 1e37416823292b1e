/*
 * Finds the components that should receive an event, on one object or up its chain of parents, and
 * caches each answer until the engine's component structure changes. FindEventReceiversSlow checks
 * the version and either looks up a set or has it filled level by level, with FindHandlerMethod
 * choosing the method for each component class. Callers hold plain pointers to these sets, so sets
 * dropped while a dispatch scope is open are retired first and freed later. The remaining
 * functions raise or log dispatch errors and create the shared lists on first use. The cache takes
 * no lock.
 */
#include "Scripts/EngineUI/EventSystems/ExecuteEvents.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <functional>
#include <memory>
#include <string>

namespace OrvanEngine::EventSystems
{
    // Null data is reported as the word null. Given BaseEventData where PointerEventData is
    // expected, the text reads "Invalid type: BaseEventData passed to event expecting
    // PointerEventData".
    void RaiseInvalidEventData(const System::Object* data, ScriptingClassPtr expected)
    {
        const char* given =
            data != nullptr ? ScriptingClassGetName(GetScriptingObjectClass(const_cast<System::Object*>(data))) : "null";
        RaiseArgumentException("Invalid type: %s passed to event expecting %s", given, ScriptingClassGetName(expected));
    }

    void RaiseNullEventList()
    {
        ScriptingExceptionPtr exception =
            NewScriptingException(System::ArgumentException::s_ScriptingClass, "The list of handlers to fill is null.");
        // The cast holds because the object was just created from ArgumentException's class. The
        // parameter name is set before the throw so that a script's catch can read it.
        static_cast<System::ArgumentException*>(exception)->m_ParamName = Scripting::NewString("results");
        ThrowScriptingException(exception);
    }

    // Logs and returns instead of throwing, so the caller can go on. The handler must not be null,
    // as its class name goes into the message.
    void LogHandlerCastFailure(const System::Object* handler, ScriptingClassPtr expected)
    {
        const std::string message = std::string("Type ") + ScriptingClassGetName(expected) +
                                    " expected " +
                                    ScriptingClassGetName(GetScriptingObjectClass(const_cast<System::Object*>(handler))) +
                                    " received.";
        const ScriptingExceptionPtr exception = NewScriptingException(System::Exception::s_ScriptingClass, message.c_str());
        Debug::LogException(Scripting::Ref<System::Exception>(static_cast<System::Exception*>(exception)));
    }

    void LogHandlerException(ScriptingExceptionPtr exception)
    {
        Debug::LogException(Scripting::Ref<System::Exception>(static_cast<System::Exception*>(exception)));
    }

    // Searches from the object's own class up to its bases, so the most derived method wins: if a
    // class and its base both have a matching OnMove, the class's own is returned. Null means no
    // method of that name and parameter was found, and AddLevel then stores a receiver without an
    // invoker.
    ScriptingMethodPtr FindHandlerMethod(ScriptingClassPtr klass, ScriptingMethodPtr declared)
    {
        if (declared == nullptr)
            return nullptr;
        for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
        {
            for (ScriptingMethodPtr candidate : current->m_Methods)
            {
                // The declared method itself is skipped, since it is what is being implemented and
                // not an implementation.
                if (candidate == declared || candidate->m_Name != declared->m_Name ||
                    candidate->m_ParameterClasses.size() != 1 || ScriptingMethodIsInstance(candidate) == false)
                    continue;
                // The parameter class must be exactly the same; a method that takes a base class
                // of the event data does not match.
                if (candidate->m_ParameterClasses[0] != nullptr &&
                    candidate->m_ParameterClasses[0]() == declared->m_ParameterClasses[0]())
                    return candidate;
            }
        }
        return nullptr;
    }

    namespace
    {
        // One object can have two sets for the same handler, one for itself and one that includes
        // its parents. The declared method is not part of the key, so a handler must always be
        // paired with the same one.
        struct ReceiverKey
        {
            GameObject* gameObject;
            ScriptingClassPtr handler;
            bool hierarchy;
            bool operator==(const ReceiverKey& other) const
            {
                return gameObject == other.gameObject && handler == other.handler && hierarchy == other.hierarchy;
            }
        };

        struct ReceiverKeyHash
        {
            std::size_t operator()(const ReceiverKey& key) const
            {
                const std::size_t a = std::hash<const void*>()(key.gameObject);
                const std::size_t b = std::hash<const void*>()(key.handler);
                // Multiplying b keeps equal pointer hashes from cancelling out in the xor. The
                // last term flips the lowest bit, so two keys that differ only in hierarchy get
                // different hashes.
                return a ^ (b * 0x9e3779b97f4a7c15ull) ^ std::size_t(key.hierarchy);
            }
        };

        struct ReceiverCache
        {
            std::uint64_t version = 0;
            // Each set has its own heap allocation, so pointers handed out stay valid when the map
            // grows.
            std::unordered_map<ReceiverKey, std::unique_ptr<EventReceivers>, ReceiverKeyHash> entries;
            // Sets dropped while a scope was open, freed when the last closes.
            std::vector<std::unique_ptr<EventReceivers>> retired;

            void Clear()
            {
                // With a scope open, a dispatch may still be reading one of these sets. They move
                // to retired; otherwise clear frees them at once.
                if (EventReceiverCacheState::s_OpenScopes > 0)
                {
                    for (auto& entry : entries)
                        Retire(std::move(entry.second));
                }
                entries.clear();
                // s_Last holds a plain pointer to a set, which would dangle after the clear.
                EventReceiverCacheState::s_Last = {};
            }

            EventReceiversPtr Retire(std::unique_ptr<EventReceivers> receivers)
            {
                retired.push_back(std::move(receivers));
                EventReceiverCacheState::s_HasRetired = true;
                return retired.back().get();
            }
        };

        ReceiverCache& GetReceiverCache()
        {
            // Kept for the process: freed at exit, after the engine's heap
            // has ended, it would only be lost.
            static ReceiverCache& s_Cache = *new ReceiverCache();
            return s_Cache;
        }

        // Appends an object's matching components as one unbroken run in receivers. If three
        // receivers are there already and two components match, the level gets first 3 and count
        // 2. An object with no match adds no level.
        void AddLevel(EventReceivers& result, GameObject* gameObject, ScriptingClassPtr handler,
                      ScriptingMethodPtr declared, std::unordered_map<ScriptingClassPtr, ScriptingMethodPtr>& methods)
        {
            const auto components = UI::ListPool<Scripting::Ref<Component>>::Get();
            gameObject->GetComponents<Component>(components);
            const auto first = static_cast<std::uint32_t>(result.receivers.size());
            for (std::int32_t i = 0; i < components->Count(); ++i)
            {
                Component* component = (*components)[i].Get();
                // The null test is needed by itself, because IsNullOrInstanceOf accepts null.
                if (component == nullptr || !IsNullOrInstanceOf(component, handler))
                    continue;
                const ScriptingClassPtr klass = component->GetScriptingClass();
                auto found = methods.find(klass);
                // The map is shared by all levels of one fill, so each class is searched once, and
                // a null result is remembered too.
                if (found == methods.end())
                    found = methods.emplace(klass, FindHandlerMethod(klass, declared)).first;
                const ScriptingMethodPtr method = found->second;
                result.receivers.push_back({component, method, method != nullptr ? method->m_Invoker : nullptr,
                                            ScriptingClassIsSubclassOf(klass, Behaviour::s_ScriptingClass)});
            }
            UI::ListPool<Scripting::Ref<Component>>::Release(components);
            const auto count = static_cast<std::uint32_t>(result.receivers.size()) - first;
            bool onlyBehaviours = true;
            for (std::uint32_t i = first; i < first + count; ++i)
                onlyBehaviours = onlyBehaviours && result.receivers[i].behaviour;
            if (count > 0)
                result.levels.push_back({gameObject, first, count, onlyBehaviours});
        }

        std::unique_ptr<EventReceivers> FillEventReceivers(GameObject* gameObject, ScriptingClassPtr handler,
                                                           ScriptingMethodPtr declared, bool hierarchy)
        {
            auto result = std::make_unique<EventReceivers>();
            std::unordered_map<ScriptingClassPtr, ScriptingMethodPtr> methods;
            if (!hierarchy)
            {
                AddLevel(*result, gameObject, handler, declared, methods);
                return result;
            }
            // Starts with the object itself and ends at the first missing or destroyed parent.
            for (Scripting::Ref<Transform> t = gameObject->get_transform(); OrvanEngine::Object::IsAlive(t.Get());
                 t = t->get_parent())
                AddLevel(*result, t->get_gameObject().Get(), handler, declared, methods);
            return result;
        }
    }

    EventReceiversPtr FindEventReceiversSlow(GameObject* gameObject, ScriptingClassPtr handler,
                                             ScriptingMethodPtr declared, bool hierarchy)
    {
        // A dead object gives null, while a live one without handlers gives an empty set.
        if (!OrvanEngine::Object::IsAlive(gameObject))
            return nullptr;
        ReceiverCache& cache = GetReceiverCache();
        const std::uint64_t version = ComponentStructure::GetVersion();
        // Any structure change drops the whole cache, not just the entries of the object
        // concerned.
        if (cache.version != version)
        {
            cache.Clear();
            cache.version = version;
        }
        const ReceiverKey key{gameObject, handler, hierarchy};
        auto found = cache.entries.find(key);
        if (found == cache.entries.end())
        {
            std::unique_ptr<EventReceivers> filled = FillEventReceivers(gameObject, handler, declared, hierarchy);
            // A search that itself changed the engine's lists is not kept.
            if (ComponentStructure::GetVersion() != version)
                return cache.Retire(std::move(filled));
            found = cache.entries.emplace(key, std::move(filled)).first;
        }
        EventReceiverCacheState::s_Last = {version, gameObject, handler, hierarchy, found->second.get()};
        return found->second.get();
    }

    void ClearEventReceiverCache()
    {
        GetReceiverCache().Clear();
    }

    void EventReceiverCacheState::FreeRetired()
    {
        // Pointers into retired sets are invalid from here on, so no scope may still be using one.
        GetReceiverCache().retired.clear();
        s_HasRetired = false;
    }

    bool LevelHasActiveReceiver(const EventReceivers& receivers, const EventReceivers::Level& level)
    {
        // If all receivers are behaviours, the object's own state need not be asked:
        // isActiveAndEnabled below covers it. A component that is not a behaviour has no enabled
        // flag, so an active object is enough for it.
        if (!level.onlyBehaviours && !level.gameObject->get_activeInHierarchy())
            return false;
        for (std::uint32_t i = level.first; i < level.first + level.count; ++i)
        {
            const EventReceivers::Receiver& receiver = receivers.receivers[i];
            if (!receiver.behaviour || static_cast<Behaviour*>(receiver.component)->get_isActiveAndEnabled())
                return true;
        }
        return false;
    }

    void ExecuteEvents::GetEventChain(Scripting::Ref<GameObject> root, Scripting::Ref<TransformList> eventChain)
    {
        // Cleared first, so a dead root leaves an empty list and not the last chain. The order
        // runs from the object upward: a button in a panel in a canvas gives those three
        // transforms in turn.
        eventChain->Clear();
        if (!OrvanEngine::Object::IsAlive(root.Get()))
            return;
        for (Scripting::Ref<Transform> t = root->get_transform(); OrvanEngine::Object::IsAlive(t.Get()); t = t->get_parent())
            eventChain->Add(t);
    }

    namespace
    {
        void ClearHandlerList(Scripting::Ref<ExecuteEvents::HandlerList> list) { list->Clear(); }
    }

    Scripting::Ref<UI::ObjectPool<Scripting::Ref<ExecuteEvents::HandlerList>>> ExecuteEvents::HandlerListPool()
    {
        // Handing ClearHandlerList to the pool means its users need not empty the lists
        // themselves.
        if (s_HandlerListPool == nullptr)
            s_HandlerListPool = UI::ObjectPool<Scripting::Ref<HandlerList>>::New(
                nullptr, Scripting::NewStaticDelegate<OrvanAction<Scripting::Ref<HandlerList>>, &ClearHandlerList>());
        return s_HandlerListPool;
    }

    Scripting::Ref<ExecuteEvents::TransformList> ExecuteEvents::InternalTransformList()
    {
        // One list for all callers, so its content lasts only until the next one fills it.
        if (s_InternalTransformList == nullptr)
            s_InternalTransformList = Scripting::NewList<Scripting::Ref<Transform>>(30);
        return s_InternalTransformList;
    }

    void ExecuteEvents::ResetStatics()
    {
        s_HandlerListPool = nullptr;
        s_InternalTransformList = nullptr;
        // Cache keys are raw object and class pointers, and a later object could get the same
        // address.
        ClearEventReceiverCache();
    }
}
