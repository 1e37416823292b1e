/*
 * Stands in for a real screen: fixed answers go to the base class, and what the base class asks
 * for lands in public vectors that tests compare. A scope guard makes the same screen global and
 * takes it away again.
 */
#pragma once
// A screen of 640 x 480 at 60 Hz that records what it is asked to apply,
// for the screen manager and the quality settings tests.

#include "Runtime/Shaders/Renderers/ScreenManager.h"

#include <vector>

class TestScreen final : public ScreenManager
{
public:
    struct Applied
    {
        int width;
        int height;
        bool fullscreen;
        int refreshRate;
        // Compares all four members, so tests can match whole vectors of applied resolutions at
        // once.
        bool operator==(const Applied&) const = default;
    };

    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    ScreenResolution GetScreenSize() const override { return ScreenResolution{640, 480, 60}; }
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        applied.push_back(Applied{width, height, fullscreen, refreshRate});
        return true;
    }
    void RequestCurrentResolution() override
    {
        ++currentResolutionRequests;
        // Still forwarded after counting, so the request really becomes pending.
        ScreenManager::RequestCurrentResolution();
    }
    bool CanApplyCursorState() const override { return canApplyCursorState; }
    void ApplyCursorState(bool visible) override { cursorStates.push_back(visible); }
    int GetCursorLockState() const override { return cursorLockState; }
    // Only recorded: cursorLockState keeps its value until a test changes it.
    void SetCursorLockState(int state) override { lockStatesSet.push_back(state); }

    void SetFullscreenState(bool fullscreen) { m_Fullscreen = fullscreen; }

    std::vector<Applied> applied;
    std::vector<bool> cursorStates;
    std::vector<int> lockStatesSet;
    int currentResolutionRequests = 0;
    bool canApplyCursorState = true;
    int cursorLockState = 0;
};

// Installs a TestScreen as the global screen manager for a scope.
class ScopedTestScreen
{
public:
    ScopedTestScreen()
    {
        // The creator has to be in place before CreateScreenManager, which calls it.
        SetScreenManagerCreator([]() -> ScreenManager* { return new TestScreen(); });
        CreateScreenManager();
    }
    ~ScopedTestScreen()
    {
        DestroyScreenManager();
        SetScreenManagerCreator(nullptr);
    }
    // The cast holds as long as nothing replaces the global screen within the scope.
    TestScreen& Get() { return *static_cast<TestScreen*>(GetScreenManager()); }
};
