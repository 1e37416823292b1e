/*
 * Implements the handler scripts the interaction tests call by name and registers their classes
 * with the scripting runtime. Handlers that record do so through HandlerBase::Record, which
 * appends to one list shared by the whole program, and tests compare that list line by line.
 * Registration has to happen before a component of these types is created, and a base class is
 * registered before the class derived from it. The one-shot counter is shared in the same way and
 * keeps its value until someone changes it.
 */
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"

#include "App/UIToolkit/Interaction/UIButton.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"

#include <sstream>

using Scripting::Ref;

// Built on first use and returned by reference, so a test clears the same list the handlers append
// to.
std::vector<std::string>& HandlerBase::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void HandlerScript::Named()
{
    Record("Named " + Scripting::ToUTF8(get_gameObject()->get_name()));
}

// The handler's own object comes first and the pressed object second, as in "Pressed First Target
// true".
void HandlerScript::Pressed(Scripting::Ref<OrvanEngine::GameObject> go, bool state)
{
    Record("Pressed " + Scripting::ToUTF8(get_gameObject()->get_name()) + " " + Scripting::ToUTF8(go->get_name()) +
           (state ? " true" : " false"));
}

void HandlerBase::Record(const std::string& line)
{
    std::string text = line;
    // While a button is running its click, the line gains that button's name, so a test can see
    // which one was current. The test must pass before the button is dereferenced.
    if (OrvanEngine::Object::op_Implicit(UIButton::clickingButton))
        text += " from " + Scripting::ToUTF8(UIButton::clickingButton->get_gameObject()->get_name());
    Calls().push_back(text);
}

void HandlerScript::RemoveSelf()
{
    Record("RemoveSelf");
    // Builds a fresh delegate with the same target and name; Remove finds the running entry
    // because it compares those, not the pointer.
    EventDelegate::Remove(list, EventDelegate::New(Ref<OrvanEngine::MonoBehaviour>(this), Scripting::NewString("RemoveSelf")));
}

void HandlerScript::Take(float value)
{
    // Stream output keeps the number short: 0.25 gives "Take 0.25", where std::to_string would
    // give "0.250000".
    std::ostringstream text;
    text << "Take " << value;
    Record(text.str());
}

// Records the value before raising it, so the written-back result shows in the next call's line.
void HandlerScript::Bump(std::int32_t& value)
{
    Record("Bump " + std::to_string(value));
    ++value;
}

// The tween field must be set beforehand, as it is dereferenced without a check.
void HandlerScript::Reverse()
{
    Record("Reverse");
    tween->PlayReverse();
}

// Leaves no line in the call list; the message text is what tests look for in the log.
void HandlerScript::Throw()
{
    ThrowScriptingException(NewScriptingException(System::Exception::s_ScriptingClass, "handler failed"));
}

void RegisterHandlerScripts(ScriptingImagePtr image)
{    Scripting::ClassBuilder<BoundScript> bound(image, "TestScripts", "BoundScript",
                                               OrvanEngine::MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(bound, whole);
    ORVAN_SCRIPTING_FIELD(bound, ratio);
    ORVAN_SCRIPTING_FIELD(bound, text);
    ORVAN_SCRIPTING_FIELD(bound, link);
    ORVAN_SCRIPTING_METHOD(bound, get_ratio);
    ORVAN_SCRIPTING_METHOD(bound, set_ratio);
    ORVAN_SCRIPTING_METHOD(bound, set_writeOnly);
    bound.Property("amount", "get_ratio", "set_ratio").Property("writeOnly", "", "set_writeOnly");
    bound.Register();


    Scripting::ClassBuilder<HandlerBase> base(image, "TestScripts", "HandlerBase",
                                              OrvanEngine::MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_METHOD(base, Twice);
    ORVAN_SCRIPTING_METHOD(base, Inherited);
    base.Register();

    // Reads HandlerBase's class pointer, so this builder has to come after base.Register().
    Scripting::ClassBuilder<HandlerScript> script(image, "TestScripts", "HandlerScript", HandlerBase::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(script, level);
    ORVAN_SCRIPTING_FIELD(script, list);
    ORVAN_SCRIPTING_FIELD(script, tween);
    ORVAN_SCRIPTING_METHOD(script, Count);
    ORVAN_SCRIPTING_METHOD(script, Named);
    ORVAN_SCRIPTING_METHOD(script, Refuse);
    ORVAN_SCRIPTING_METHOD(script, Pressed);
    ORVAN_SCRIPTING_METHOD(script, RemoveSelf);
    // Two different methods go in under one name on purpose of the ambiguity lookup: neither can
    // be picked by name alone.
    script.Method<&HandlerScript::TwiceA>("Twice");
    script.Method<&HandlerScript::TwiceB>("Twice");
    ORVAN_SCRIPTING_METHOD(script, Returns);
    ORVAN_SCRIPTING_METHOD(script, Take).ParameterNames({"value"});
    ORVAN_SCRIPTING_METHOD(script, Bump).ParameterNames({"value"});
    ORVAN_SCRIPTING_METHOD(script, Reverse);
    ORVAN_SCRIPTING_METHOD(script, Throw);
    ORVAN_SCRIPTING_METHOD(script, get_level);
    script.Property("level", "get_level");
    script.Register();

    Scripting::ClassBuilder<RecordingTween> tween(image, "TestScripts", "RecordingTween", TweenBase::s_ScriptingClass);
    // ".ctor" is the runtime's name for an instance constructor, so creating the component from
    // the scripting side runs the tween base's Construct.
    tween.Method<&RecordingTween::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
    ORVAN_SCRIPTING_FIELD(tween, lastFactor);
    ORVAN_SCRIPTING_FIELD(tween, lastFinished);
    ORVAN_SCRIPTING_FIELD(tween, samples);
    tween.Register();
}

// The count is not reset between tests by this function; a caller resets it through the reference
// or compares with an earlier reading.
std::int32_t& PlayedOneShots()
{
    static std::int32_t count = 0;
    return count;
}

Scripting::Ref<OrvanEngine::AudioClip> NewClip()
{
    Object* clip = Produce(AudioClip::kClassID, 0, kMemAudio, ObjectCreationMode::Default);
    // The object is fetched through its instance ID and cast without a check, which holds because
    // it was produced under AudioClip's own class ID.
    return Scripting::Ref<OrvanEngine::AudioClip>(static_cast<OrvanEngine::AudioClip*>(
        static_cast<System::Object*>(InstanceIDToScriptingObject(clip->GetInstanceID()))));
}
