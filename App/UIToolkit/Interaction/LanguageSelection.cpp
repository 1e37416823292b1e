/*
 * Fills the popup list from Localization and then listens to it, so data runs from the table to
 * the list at start and from the list back to the current language on each pick.
 */
#include "App/UIToolkit/Interaction/LanguageSelection.h"

#include "App/UIToolkit/Interaction/Localization.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/EngineAttributes.h"

using Scripting::Ref;

void LanguageSelection::Start()
{
    mList = GetComponent<UIPopupList>();
    if (!OrvanEngine::Object::op_Implicit(mList))
        ThrowScriptingNullReference();
    const Localization::Texts names = Localization::get_languageNames();
    // With no languages loaded the names are null, and the items configured on the list stay.
    if (names != nullptr)
    {
        mList->items->Clear();
        for (std::int32_t i = 0; i < names.Length(); ++i)
            mList->items->Add(names[i]);
        mList->set_value(Localization::get_language());
    }
    // Added after set_value, so this handler doesn't take the initial selection for a pick.
    EventDelegate::Add(mList->onChange,
                       EventDelegate::MakeHandler<&LanguageSelection::OnLanguagePicked>(Ref<LanguageSelection>(this)));
}

void LanguageSelection::OnLanguagePicked()
{
    // The list is found through current; without one the call does nothing.
    if (UIPopupList::current != nullptr)
        Localization::set_language(UIPopupList::current->get_value());
}

void RegisterLanguageSelectionClass(ScriptingImagePtr image)
{
    using L = LanguageSelection;
    Scripting::ClassBuilder<L> builder(image, "", "LanguageSelection", OrvanEngine::MonoBehaviour::s_ScriptingClass);
    builder.ClassAttribute<OrvanEngine::ComponentMenuAttribute>(Scripting::NewString(L::kMenu));
    builder.Field("mList", &L::mList, kFieldAttributePrivate | kFieldAttributeNotSerialized);
    ORVAN_SCRIPTING_METHOD(builder, Start);
    ORVAN_SCRIPTING_METHOD(builder, OnLanguagePicked);
    builder.Register();
}
