#pragma once
// A component with a field of every kind animation tells apart, which
// records its FinishLoad calls; for the binding tests. Register it with
// RegisterAnimatedProbe before the object model starts.

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>
#include <vector>

class AnimatedProbe : public Orvan::Component
{
    ORVAN_OBJECT_CLASS(AnimatedProbe, Orvan::Component, 321, "AnimatedProbe", false)
    ORVAN_DECLARE_SERIALIZE(AnimatedProbe)

public:
    void FinishLoad(AwakeFromLoadMode mode) override;

    ColorRGBAf m_Color{0.f, 0.f, 0.f, 0.f};
    bool m_Visible = false;
    std::uint8_t m_Flag = 0; // shown as a boolean
    std::uint8_t m_Byte = 0;
    std::int32_t m_Count = 0;
    float m_Locked = 0.f; // not animatable
    float m_Weight = 0.f;

protected:
    explicit AnimatedProbe(MemoryLabel label) : Orvan::Component(label) {}
    ~AnimatedProbe() override = default;
};

struct ProbeFinishLoad
{
    int instanceID;
    AwakeFromLoadMode mode;
};
// Every probe's FinishLoad, in call order.
std::vector<ProbeFinishLoad>& GetProbeFinishLoads();
void RegisterAnimatedProbe();
