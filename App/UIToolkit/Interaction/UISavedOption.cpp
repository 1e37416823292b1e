/*
 * Restores one control from PlayerPrefs on enable and writes it back under the same key as it
 * changes. Awake looks up the controls, and the later methods test them in one fixed order (list,
 * toggle, bar), so the first one found is served and the others are ignored. A served control gets
 * a change handler, which reads the class-wide current control when it saves. Child toggles get no
 * handler: their state is read once, on disable.
 */
#include "App/UIToolkit/Interaction/UISavedOption.h"

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <string>

using Scripting::Ref;
using Scripting::StringRef;
using OrvanEngine::PlayerPrefs;

namespace
{
    bool Exists(const Ref<OrvanEngine::Object>& object) { return OrvanEngine::Object::op_Implicit(object); }
    bool IsEmpty(const StringRef& s) { return s == nullptr || s->GetLength() == 0; }

    StringRef StoredText(const StringRef& key)
    {
        // The default makes a key that was never saved read as empty text, which the list branch
        // of OnEnable takes as nothing to restore.
        return PlayerPrefs::GetString(key, Scripting::NewString(""));
    }
}

StringRef UISavedOption::get_key()
{
    if (!IsEmpty(keyName))
        return keyName;
    // An object named Music gets the key "Saved Option: Music", so objects of the same name
    // without a keyName share one entry, and renaming such an object loses its saved state.
    return Scripting::NewString(std::string(kKeyPrefix) + Scripting::ToUTF8(get_name()));
}

void UISavedOption::Awake()
{
    mList = GetComponent<UIPopupList>();
    mCheck = GetComponent<UIToggle>();
    mSlider = GetComponent<UIProgressBar>();
}

void UISavedOption::OnEnable()
{
    const Ref<UISavedOption> self(this);
    if (Exists(mList))
    {
        // Added before the restore, so change events set off by the restore already reach the
        // handler.
        EventDelegate::Add(mList->onChange, EventDelegate::MakeHandler<&UISavedOption::SaveSelection>(self));
        const StringRef stored = StoredText(get_key());
        if (!IsEmpty(stored))
        {
            mList->mSelectedItem = stored;
            mList->TriggerCallbacks();
        }
        return;
    }
    if (Exists(mCheck))
    {
        EventDelegate::Add(mCheck->onChange, EventDelegate::MakeHandler<&UISavedOption::SaveState>(self));
        // A stored number other than 0 means on; with nothing stored, the toggle goes to its own
        // startsActive.
        mCheck->set_value(PlayerPrefs::GetInt(get_key(), mCheck->startsActive ? 1 : 0) != 0);
        return;
    }
    if (Exists(mSlider))
    {
        EventDelegate::Add(mSlider->onChange, EventDelegate::MakeHandler<&UISavedOption::SaveProgress>(self));
        // The bar's present value is the default, so with nothing stored it is set to what it
        // already shows.
        mSlider->set_value(PlayerPrefs::GetFloat(get_key(), mSlider->get_value()));
        return;
    }
    const StringRef stored = StoredText(get_key());
    auto toggles = GetComponentsInChildren<UIToggle>(true);
    // Each toggle is set by comparing names, inactive children included, so the names must differ
    // for just one to be on.
    for (std::int32_t i = 0; i < toggles.Length(); ++i)
        toggles[i]->set_value(System::String::Equals(toggles[i]->get_name().Get(), stored.Get()));
}

void UISavedOption::OnDisable()
{
    // The same control as on enable, so no handler is left behind on a
    // control the enable did not serve.
    const Ref<UISavedOption> self(this);
    if (Exists(mList))
    {
        EventDelegate::Remove(mList->onChange, EventDelegate::MakeHandler<&UISavedOption::SaveSelection>(self));
        return;
    }
    if (Exists(mCheck))
    {
        EventDelegate::Remove(mCheck->onChange, EventDelegate::MakeHandler<&UISavedOption::SaveState>(self));
        return;
    }
    if (Exists(mSlider))
    {
        EventDelegate::Remove(mSlider->onChange, EventDelegate::MakeHandler<&UISavedOption::SaveProgress>(self));
        return;
    }
    auto toggles = GetComponentsInChildren<UIToggle>(true);
    for (std::int32_t i = 0; i < toggles.Length(); ++i)
    {
        // The first toggle that is on gives the name; when none is on, the stored name stays as it
        // was.
        if (toggles[i]->get_value())
        {
            PlayerPrefs::SetString(get_key(), toggles[i]->get_name());
            return;
        }
    }
}

void UISavedOption::SaveSelection()
{
    if (UIPopupList::current != nullptr)
        PlayerPrefs::SetString(get_key(), UIPopupList::current->get_value());
}

void UISavedOption::SaveState()
{
    if (UIToggle::current != nullptr)
        PlayerPrefs::SetInt(get_key(), UIToggle::current->get_value() ? 1 : 0);
}

void UISavedOption::SaveProgress()
{
    if (UIProgressBar::current != nullptr)
        PlayerPrefs::SetFloat(get_key(), UIProgressBar::current->get_value());
}

void RegisterSavedOptionClass(ScriptingImagePtr image)
{
    using S = UISavedOption;
    Scripting::ClassBuilder<S> builder(image, "", "UISavedOption", OrvanEngine::MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(builder, keyName);
    // Awake finds these three again, so they are kept out of the serialized data.
    builder.Field("mList", &S::mList, kFieldAttributePrivate | kFieldAttributeNotSerialized);
    builder.Field("mCheck", &S::mCheck, kFieldAttributePrivate | kFieldAttributeNotSerialized);
    builder.Field("mSlider", &S::mSlider, kFieldAttributePrivate | kFieldAttributeNotSerialized);
    ORVAN_SCRIPTING_METHOD(builder, get_key);
    ORVAN_SCRIPTING_METHOD(builder, Awake);
    ORVAN_SCRIPTING_METHOD(builder, OnEnable);
    ORVAN_SCRIPTING_METHOD(builder, OnDisable);
    ORVAN_SCRIPTING_METHOD(builder, SaveSelection);
    ORVAN_SCRIPTING_METHOD(builder, SaveState);
    ORVAN_SCRIPTING_METHOD(builder, SaveProgress);
    builder.Property("key", "get_key");
    builder.Register();
}
