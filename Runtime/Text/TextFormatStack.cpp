/*
 * Starts a format stack with one bottom record holding the caller's style, value and size.
 */
#include "Runtime/Text/TextFormatStack.h"

TextFormatStack CreateTextFormatStack(int value, int size, int style)
{
    TextFormatStack stack(kMemDynamicArray);
    TextFormat& base = stack.push_back();
    base.m_Style = style;
    base.m_Value = value;
    base.m_Size = size;
    return stack;
}
