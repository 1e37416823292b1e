#include "Runtime/Core/Utilities/CopyBuffer.h"

#include <mutex>

namespace
{
struct CopyBufferState
{
    std::mutex lock;
    std::string text;
};

CopyBufferState& GetState()
{
    static CopyBufferState s_State;
    return s_State;
}
} // namespace

std::string GetCopyBuffer()
{
    CopyBufferState& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.text;
}

void SetCopyBuffer(std::string_view text)
{
    CopyBufferState& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.text.assign(text);
}
