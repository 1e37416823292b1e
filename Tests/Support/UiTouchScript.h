#pragma once
// Fingers for the UI toolkit's scene tests: touches written per frame in
// screen pixels (origin bottom left), delivered through the host's touch
// notifications to the engine's touch input, whose frame snapshot the
// scripts then read. A game view the size of the screen makes one point one
// pixel. The clock is the scene's: Frame moves it by the given seconds.
// One script at a time; main thread.

#include "Platform/Host/TouchScript.h"

#include <memory>
#include <vector>

class UiTestScene;
class UIView;

class UiTouchScript
{
public:
    explicit UiTouchScript(UiTestScene& scene);
    ~UiTouchScript();
    UiTouchScript(const UiTouchScript&) = delete;
    UiTouchScript& operator=(const UiTouchScript&) = delete;

    // Rows for the next frame; id names one finger for its whole life.
    void Down(int id, float x, float y, int tapCount = 1);
    void Move(int id, float x, float y);
    void Up(int id, float x, float y, int tapCount = 1);
    void Cancel(int id, float x, float y);
    // Rows added from now on are indirect touches (a trackpad's) or, with
    // false, direct ones again.
    void SetIndirect(bool indirect) { m_Indirect = indirect; }

    // Delivers the rows, takes the engine's touch snapshot and runs one
    // frame after the clock moved by seconds.
    void Frame(double seconds = 1.0 / 60.0);
    // Takes a snapshot no frame reads: the scripts miss that state of the
    // fingers (as when the frame that saw a touch begin was skipped).
    void SkipSnapshot();

private:
    void Add(int id, int phase, float x, float y, int tapCount);
    void Deliver();

    UiTestScene& m_Scene;
    std::shared_ptr<UIView> m_View;
    TouchScript m_Fingers;
    std::vector<TouchRow> m_Rows;
    double m_Time = 1.0;
    int m_Height;
    bool m_Indirect = false;
};
