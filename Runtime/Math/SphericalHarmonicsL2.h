#pragma once
// Order-2 spherical harmonics of an RGB signal: 27 floats, channel-major
// (coefficients 0-8 red, 9-17 green, 18-26 blue); within a channel the
// constant term, the three linear terms (y, z, x) and the five quadratic
// terms (xy, yz, 3z^2 - 1, xz, x^2 - y^2).

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <type_traits>

struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientsPerChannel = 9;
    static constexpr int kCoefficientCount = 27;

    float m_Coefficients[kCoefficientCount] = {};

    float& GetCoefficient(int channel, int index) { return m_Coefficients[channel * kCoefficientsPerChannel + index]; }
    float GetCoefficient(int channel, int index) const { return m_Coefficients[channel * kCoefficientsPerChannel + index]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds r, g, b to the constant terms (unscaled).
    void AddAmbient(const ColorRGBAf& color);
    // A directional light from the unit direction, convolved with the
    // cosine lobe; the colour is scaled by 16 pi / 17 first.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
};

bool operator==(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b);
inline bool operator!=(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b) { return !(a == b); }

static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float));
static_assert(std::is_standard_layout_v<SphericalHarmonicsL2> && std::is_trivially_copyable_v<SphericalHarmonicsL2>);
