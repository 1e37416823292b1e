#include "Classes/UI/Keyboard.h"

#include <memory>

namespace
{
std::unique_ptr<KeyboardDelegate> s_Instance;
} // namespace

void KeyboardDelegate::Initialize()
{
    if (s_Instance == nullptr)
        s_Instance = std::make_unique<KeyboardDelegate>();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    return s_Instance.get();
}

// No keyboard is shown yet: turning only marks the delegate.
void KeyboardDelegate::StartReorientation()
{
    if (s_Instance != nullptr)
        s_Instance->m_Reorienting = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Instance != nullptr)
        s_Instance->m_Reorienting = false;
}

void KeyboardDelegate::Release()
{
    s_Instance.reset();
}
