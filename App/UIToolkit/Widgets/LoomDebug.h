#pragma once
// The toolkit's on-screen debug output: a rolling log of the 21 most recent
// lines and, when none are logged, the hierarchy path of the object the
// event camera last hit. One instance draws, on an object of its own that
// survives scene loads, made on first need in play mode; outside play mode
// lines go to the engine log and nothing is made. Everything but the
// drawing is class-wide. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Bounds.h"

class LoomDebug : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(LoomDebug)
public:
    using StringList = System::Collections::Generic::List<Scripting::StringRef>;

    // The lines held before the oldest goes: the test comes before the
    // append, so the list grows to one more.
    static constexpr std::int32_t kLineLimit = 20;
    static constexpr char kObjectName[] = "_LoomDebug";
    static constexpr char kValueSeparator[] = ", ";
    static constexpr char kHitPrefix[] = "Last Hit: ";
    // Taken out of the hit's hierarchy path.
    static constexpr char16_t kPathNoise[] = u"\"";

    static bool get_showLastHit() { return mRayDebug; }
    // Only while playing; switching on makes the instance.
    static void set_showLastHit(bool value);
    static void EnsureInstance();
    static void Log(Scripting::StringRef text);
    // The values' texts joined by the separator; a null value raises the
    // null-reference error and logs nothing.
    static void Log(Scripting::ArrayRef<Scripting::Ref<System::Object>> values);
    static void Clear();
    static void DrawBoundsOutline(OrvanEngine::Bounds b);

    // What OnGUI lays out, one label per text: the lines, else the hit
    // label, else nothing.
    static Scripting::ArrayRef<Scripting::StringRef> GetLabelTexts();
    // Engine message of the immediate-mode GUI.
    void OnGUI();

    static Scripting::Ref<StringList> get_lines();
    static void ResetStatics()
    {
        mRayDebug = false;
        mLines = nullptr;
        mInstance = nullptr;
    }

    inline static bool mRayDebug = false;
    inline static Scripting::Ref<StringList> mLines;
    inline static Scripting::Ref<LoomDebug> mInstance;
};
