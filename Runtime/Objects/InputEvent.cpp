/*
 * Gives each input event sole ownership of its command name, a heap string that is duplicated on
 * copy and freed on destruction. Copy construction and assignment take the other fields over by
 * value, and both get their own name through the same duplicating helper.
 */
#include "Runtime/Objects/InputEvent.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const std::size_t length = std::strlen(name);
    // The extra byte holds the terminator, so "Copy" takes 5 bytes. A null name stays null, and a
    // failed allocation also yields null.
    char* copy = static_cast<char*>(LabelledAlloc(length + 1, 1, kMemInput, 0, "", 0));
    if (copy != nullptr)
        std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type),
      modifiers(other.modifiers),
      mousePosition(other.mousePosition),
      delta(other.delta),
      button(other.button),
      clickCount(other.clickCount),
      pressure(other.pressure),
      reserved(other.reserved),
      character(other.character),
      keyCode(other.keyCode),
      displayIndex(other.displayIndex),
      m_CommandName(DuplicateName(other.m_CommandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    modifiers = other.modifiers;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    clickCount = other.clickCount;
    pressure = other.pressure;
    reserved = other.reserved;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    SetCommandName(other.m_CommandName);
    return *this;
}

InputEvent::~InputEvent()
{
    LabelledFree(m_CommandName, kMemInput);
}

void InputEvent::SetCommandName(const char* name)
{
    // Duplicating before freeing lets the argument point into the event's current name.
    char* copy = DuplicateName(name);
    LabelledFree(m_CommandName, kMemInput);
    m_CommandName = copy;
}
