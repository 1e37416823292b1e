#pragma once
// Gradient: a colour ramp of up to 8 colour keys and 8 alpha keys with times
// in 1/65535 steps (0 = start, 65535 = end). Key i holds the rgb of colour
// key i and the alpha of alpha key i. Only storage and its repair after
// reading live here; evaluation belongs to its users.
//
// A plain value type; any thread may hold one.

#include "Runtime/Math/ColorRGBA.h"

#include <cstdint>

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    static constexpr std::uint16_t kEndTime = 65535;

    // Two white opaque keys at 0 and 65535 for colour and alpha.
    Gradient();

    // Run after every read: a ramp needs two colour and two alpha keys, so a
    // single key is doubled to the end.
    void RepairKeyCounts();

    // Stored by script fields under this type name; every read repairs the
    // key counts.
    static const char* GetTypeString() { return "GradientNEW"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBA32 m_Keys[kMaxKeys];
    std::uint16_t m_ColorTime[kMaxKeys];
    std::uint16_t m_AlphaTime[kMaxKeys];
    std::uint8_t m_NumColorKeys;
    std::uint8_t m_NumAlphaKeys;
};
