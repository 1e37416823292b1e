#pragma once
// The process-wide copy buffer: one text, empty at start, that the
// immediate-mode GUI's copy and paste use as their clipboard. It is not
// connected to the system pasteboard. Any thread (internally locked).

#include <string>
#include <string_view>

std::string GetCopyBuffer();
void SetCopyBuffer(std::string_view text);
