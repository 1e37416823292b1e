#include "App/Scripts/SettingsResetNotice.h"

#include "App/Scripts/UIMessageWindow.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <string>

namespace AppScripts
{
    using OrvanEngine::PlayerPrefs;

    void SettingsResetNotice::Start()
    {
        const Scripting::Ref<System::String> key = Scripting::NewString(kDamagedFileKey);
        if (!PlayerPrefs::HasKey(key))
            return;
        const std::string kept = Scripting::ToUTF8(PlayerPrefs::GetString(key));
        // Gone before the window opens: whatever happens next, the person is
        // told once.
        PlayerPrefs::DeleteKey(key);
        PlayerPrefs::Save();
        OrvanEngine::Debug::Log(Scripting::NewString(kShownLine + (kept.empty() ? std::string("nowhere") : kept)));
        if (!OrvanEngine::Object::op_Implicit(messageWindowPrefab) || !OrvanEngine::Object::op_Implicit(windowParent))
            return;
        messageWindow = LoomTools::AddChild(windowParent, messageWindowPrefab)->GetComponent<UIMessageWindow>();
        messageWindow->SetText(Scripting::NewString(kResetText));
    }
}
