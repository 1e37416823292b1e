// Serialized files holding a GUI skin, as the data builder writes the
// built-in one: every behaviour of the file bound to the skin's class and
// read through the safe reader its type tree chooses, then the skin applied
// (slots named, style lookup rebuilt) and styles looked up by name, the
// slots', a custom's, a name in other letter case and one no style has.
// Nothing may read or write outside its buffers, allocate from an unchecked
// count, or loop without bound; every slot holds a style after applying.
//
// The seed corpus (`make fuzz` makes it with the data builder) holds the
// builder's "orvan default resources" of a skin with its textures.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/InputEvent.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Tests/Support/UiTestScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

UiTestScene* s_Scene = nullptr;
// A missing style's warning names the event it was asked in.
InputEvent s_Event;

void ApplyAndLookUp(OrvanEngine::GUISkin& skin)
{
    using OrvanEngine::GUISkin;
    skin.Apply();
    for (int slot = 0; slot < GUISkin::kSlotCount; ++slot)
        Check(skin.GetSlot(slot) != nullptr);
    static const char* const kNames[] = {"button", "LABEL", "Window", "Scrollbar H Knob", "no such style", ""};
    for (const char* name : kNames)
        Check(skin.GetStyle(Scripting::NewString(name)) != nullptr);
    const auto customs = skin.get_customStyles();
    if (customs != nullptr)
        for (std::int32_t i = 0; i < customs.Length() && i < 4; ++i)
            if (customs[i] != nullptr && customs[i]->get_name() != nullptr)
                skin.FindStyle(customs[i]->get_name());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_guiskin"))
        return 1;
    // Damaged data is reported; the console would only slow fuzzing.
    SetConsoleStream(nullptr);
    s_Scene = new UiTestScene({.createHierarchy = false});
    CreateGUIContext(0);
    SetNativeEvent(*GetGUIContext(0), &s_Event);
    OrvanEngine::Event::Internal_MakeMasterEventCurrent(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int result = -1;
    const SerializedFilePtr file = OpenBytes(std::vector<std::uint8_t>(data, data + size), &result);
    if (result == kSerializedFileOK)
    {
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            if (info.classID != kMonoBehaviourClassID)
                continue;
            auto* behaviour = static_cast<MonoBehaviour*>(
                Produce(kMonoBehaviourClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
            behaviour->SetupScript(OrvanEngine::GUISkin::s_ScriptingClass, nullptr);
            const TypeTree* tree = nullptr;
            bool safeRead = false;
            file->ReadObject(info.localID, 0, false, &tree, &safeRead, *behaviour);
            if (auto* skin = static_cast<OrvanEngine::GUISkin*>(ScriptingWrapperOf(behaviour)))
                ApplyAndLookUp(*skin);
            DestroyObjectHighLevel(behaviour);
        }
    }
    CollectScriptingGarbage();
    return 0;
}
