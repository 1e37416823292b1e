#pragma once
// SettingsResetNotice ("Assembly-CSharp.dll"): tells the person, once, that
// the settings file could not be read and the settings were reset. The
// preference store leaves the name of the damaged file's kept copy under
// kDamagedFileKey when it had to set one aside; at start this component
// opens the app's message window over windowParent with kResetText, logs
// one line and removes the key, so the next start says nothing. Without a
// window prefab or parent it only logs (and still removes the key). Main
// thread.

#include "Scripts/EngineApi/Core/EngineObjects.h"

namespace AppScripts
{
    class UIMessageWindow;

    class SettingsResetNotice final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(SettingsResetNotice)
    public:
        // The store's key, as it writes it.
        static constexpr char kDamagedFileKey[] = "NSUserDefaultsDamagedFile";
        static constexpr char kResetText[] = "Some of your settings could not be read\nand were reset.";
        static constexpr char kShownLine[] = "SettingsResetNotice: the settings were reset; the damaged file is kept as ";

        // Engine message.
        void Start();

        // Stored.
        Scripting::Ref<OrvanEngine::GameObject> windowParent;
        Scripting::Ref<OrvanEngine::GameObject> messageWindowPrefab;
        // Run-time: the window opened, if any.
        Scripting::Ref<UIMessageWindow> messageWindow;
    };
}
