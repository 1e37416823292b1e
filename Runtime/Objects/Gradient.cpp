#include "Runtime/Objects/Gradient.h"

Gradient::Gradient() : m_Keys{}, m_ColorTime{}, m_AlphaTime{}, m_NumColorKeys(2), m_NumAlphaKeys(2)
{
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTime[1] = kEndTime;
    m_AlphaTime[1] = kEndTime;
}

void Gradient::RepairKeyCounts()
{
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTime[0] = 0;
        m_ColorTime[1] = kEndTime;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTime[0] = 0;
        m_AlphaTime[1] = kEndTime;
    }
}
