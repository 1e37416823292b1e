#pragma once
// The on-screen keyboard's delegate, as far as the views call it: made at
// launch and told when the interface starts and finishes turning, so that a
// shown keyboard can follow. Main thread.

class KeyboardDelegate
{
public:
    static void Initialize();
    // Null before Initialize.
    static KeyboardDelegate* Instance();
    static void StartReorientation();
    static void FinishReorientation();
    // Drops the instance (end of a host run, tests).
    static void Release();

    bool isReorienting() const { return m_Reorienting; }

private:
    bool m_Reorienting = false;
};
