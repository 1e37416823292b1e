/*
 * Answers questions about the attributes on a script class by walking from that class up through
 * its bases. WalkBelowScriptBase is the shared path: it hands each class to a visitor, most
 * derived first, and stops at the script base, at the root or when the visitor returns true. The
 * three queries differ only in their visitors: one collects the chain to search it in reverse, one
 * gathers required types, and one stops at the first match.
 */
#include "Scripts/EngineApi/Core/EngineAttributes.h"

#include "Platform/ManagedRuntime/ScriptingAttributes.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <vector>

namespace OrvanEngine
{
    using Scripting::Ref;
    using TypeRef = Ref<System::Type>;

    Scripting::ArrayRef<Ref<DisallowMultipleComponent>> AttributeHelperEngine::_disallowMultipleComponentArray;
    Scripting::ArrayRef<Ref<ExecuteInEditMode>> AttributeHelperEngine::_executeInEditModeArray;
    Scripting::ArrayRef<Ref<RequireComponent>> AttributeHelperEngine::_requireComponentArray;

    namespace
    {
        ScriptingClassPtr ScriptBase()
        {
            // Read afresh on each call rather than cached, so it follows whatever class is
            // currently registered.
            return MonoBehaviour::s_ScriptingClass;
        }

        // The chain from the class towards its bases, stopping before the
        // script base; a class outside it runs to the root.
        template <class Visit>
        bool WalkBelowScriptBase(ScriptingClassPtr klass, Visit visit)
        {
            // The script base itself is never visited, so asking about it directly visits nothing
            // and each query reports no match.
            for (ScriptingClassPtr current = klass; current != nullptr && current != ScriptBase();
                 current = ScriptingClassGetParent(current))
            {
                if (visit(current))
                    return true;
            }
            return false;
        }
    }

    void AttributeHelperEngine::InitializeStatics()
    {
        _disallowMultipleComponentArray = Scripting::ArrayRef<Ref<DisallowMultipleComponent>>::New(1);
        _executeInEditModeArray = Scripting::ArrayRef<Ref<ExecuteInEditMode>>::New(1);
        _requireComponentArray = Scripting::ArrayRef<Ref<RequireComponent>>::New(1);
    }

    // Finds the topmost class carrying the attribute, not the nearest. With C deriving from B and
    // B from A, and the attribute on both A and C, the result is A.
    TypeRef AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeRef type)
    {
        std::vector<ScriptingClassPtr> stack;
        WalkBelowScriptBase(ScriptingClassFromTypeOf(type.Get()), [&](ScriptingClassPtr klass) {
            // The visitor always returns false so that the whole chain is collected, most derived
            // class first.
            stack.push_back(klass);
            return false;
        });
        // Reverse order starts at the class nearest the script base, so the first hit is the
        // topmost one.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        {
            if (ScriptingClassHasAttribute(*it, DisallowMultipleComponent::s_ScriptingClass))
                return TypeOfClass(*it);
        }
        return nullptr;
    }

    // Returns null when there is nothing to require. The array may have one of two shapes: a
    // packed list without nulls, or exactly three slots in which unused ones are null, so callers
    // must tolerate null elements.
    AttributeHelperEngine::TypeArray AttributeHelperEngine::GetRequiredComponents(TypeRef type)
    {
        if (type == nullptr)
            return nullptr;
        Ref<System::Collections::Generic::List<TypeRef>> list;
        TypeArray direct;
        WalkBelowScriptBase(ScriptingClassFromTypeOf(type.Get()), [&](ScriptingClassPtr klass) {
            const Scripting::ArrayRef<Ref<RequireComponent>> attributes(
                ScriptingClassGetAttributes(klass, RequireComponent::s_ScriptingClass));
            // True for the last class the walk will visit, which means no base further up can add
            // requirements.
            const bool belowScriptBase = ScriptingClassGetParent(klass) == ScriptBase();
            for (std::int32_t i = 0; i < attributes.Length(); ++i)
            {
                const Ref<RequireComponent> attribute = attributes[i];
                // Shortcut for a lone attribute on that last class when no derived class has
                // contributed. An attribute naming only X gives [X, null, null] here, while the
                // same attribute on a class further down gives [X].
                if (list == nullptr && attributes.Length() == 1 && belowScriptBase)
                {
                    direct = TypeArray::New(3);
                    direct[0] = attribute->m_Type0;
                    direct[1] = attribute->m_Type1;
                    direct[2] = attribute->m_Type2;
                    return true;
                }
                // Created at the first attribute, so a list that is still null at the end means no
                // attribute was found.
                if (list == nullptr)
                    list = Scripting::NewList<TypeRef>();
                for (const TypeRef& required : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                {
                    // Duplicates are kept. If a class requires X and Y and its base requires X,
                    // the result is [X, Y, X], derived requirements first.
                    if (required != nullptr)
                        list->Add(required);
                }
            }
            return false;
        });
        if (direct != nullptr)
            return direct;
        if (list == nullptr)
            return nullptr;
        TypeArray result = TypeArray::New(list->Count());
        for (std::int32_t i = 0; i < list->Count(); ++i)
            result[i] = (*list)[i];
        return result;
    }

    bool AttributeHelperEngine::CheckIsEditorScript(TypeRef type)
    {
        // The attribute counts when it sits on the class or on a base below the script base, so
        // deriving scripts inherit it.
        return WalkBelowScriptBase(ScriptingClassFromTypeOf(type.Get()), [](ScriptingClassPtr klass) {
            return ScriptingClassHasAttribute(klass, ExecuteInEditMode::s_ScriptingClass);
        });
    }
}
