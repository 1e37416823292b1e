/*
 * Accumulates lighting into nine coefficients per colour channel. Each kind of add sums onto the
 * current contents, so contributions can come in any order, apart from rounding, until Clear
 * starts over.
 */
#include "Runtime/Math/SphericalHarmonicsL2.h"

void SphericalHarmonicsL2::Clear()
{
    for (float& c : m_Coefficients)
        c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kCoefficientCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    // Each element is read before it is written, so adding an object to itself with weight w
    // scales it by 1 + w.
    for (int i = 0; i < kCoefficientCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    // The indices are the constant terms of red, green and blue; alpha is ignored.
    m_Coefficients[0] += color.r;
    m_Coefficients[9] += color.g;
    m_Coefficients[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;

    // Each term: the basis function at the direction times the cosine-lobe
    // convolution and normalisation factor of its band.
    float k[kCoefficientsPerChannel];
    // Paired minus signs cancel, so k[1] is about 0.159 * y. direction is not normalised here: a
    // longer vector would inflate the linear and quadratic terms but not the constant one.
    k[0] = 0.2820948f * 0.28209478f;
    k[1] = (-0.48860252f * y) * -0.32573497f;
    k[2] = (0.48860252f * z) * 0.32573497f;
    k[3] = (-0.48860252f * x) * -0.32573497f;
    k[4] = (1.0925485f * x * y) * 0.2731371f;
    k[5] = (-1.0925485f * y * z) * -0.2731371f;
    k[6] = (0.9461747f * (z * z - 0.33333334f)) * 0.07884789f;
    k[7] = (-1.0925485f * x * z) * -0.2731371f;
    k[8] = (x * x - y * y) * 0.54627424f * 0.13656855f;

    // 16 pi / 17.
    constexpr float kLightScale = 2.956793f;
    // k[0] is 1 / (4 pi), so white adds 4/17, about 0.235, to each constant term.
    const float channels[3] = {color.r * kLightScale, color.g * kLightScale, color.b * kLightScale};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kCoefficientsPerChannel; ++i)
            m_Coefficients[c * kCoefficientsPerChannel + i] += channels[c] * k[i];
}

bool operator==(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
{
    // Exact comparison: 0 equals -0, and a NaN coefficient makes an object unequal even to itself.
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        if (a.m_Coefficients[i] != b.m_Coefficients[i])
            return false;
    return true;
}
