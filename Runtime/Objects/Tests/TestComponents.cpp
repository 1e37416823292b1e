/*
 * Holds the event log and the hook that the test component classes share, and points the
 * registered classes' factories at those C++ classes. Log and hook are function-local statics, so
 * their contents outlast a test until the installer empties them.
 */
#include "Runtime/Objects/Tests/TestComponents.h"

std::vector<ComponentEvent>& GetComponentEvents()
{
    static std::vector<ComponentEvent> s_Events;
    return s_Events;
}

std::function<void(Orvan::Component&, ComponentEventKind, int mode)>& GetComponentEventHook()
{
    static std::function<void(Orvan::Component&, ComponentEventKind, int mode)> s_Hook;
    return s_Hook;
}

void InstallTestComponentFactories()
{
    GetComponentEvents().clear();
    GetComponentEventHook() = nullptr;

    TestCamera::InstallFactory();
    TestFlareLayer::InstallFactory();
    TestMeshFilter::InstallFactory();
    TestMeshRenderer::InstallFactory();
    TestSpriteRenderer::InstallFactory();
    TestCanvas::InstallFactory();
    TestRecorder::InstallFactory();

    if (RTTI* record = FindRTTIByClassID(TestScriptBehaviour::kClassID))
    {
        // The inherited InstallFactory would bind the base template's Produce and size, giving
        // objects without scriptClass, so this class is bound by hand.
        record->factory = &TestScriptBehaviour::Produce;
        record->size = static_cast<int>(sizeof(TestScriptBehaviour));
    }
}
