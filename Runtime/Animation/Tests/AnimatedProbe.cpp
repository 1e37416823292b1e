/*
 * Serializes a component whose fields differ in type and meta flags, and logs each FinishLoad with
 * its mode into one shared list.
 */
#include "Runtime/Animation/Tests/AnimatedProbe.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"

template <class TransferFunction>
void AnimatedProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Visible, "m_Visible");
    transfer.Transfer(m_Flag, "m_Flag", 0x100);
    transfer.Transfer(m_Byte, "m_Byte");
    // Three one-byte fields precede this, so one pad byte puts the count back on a four-byte
    // boundary.
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Locked, "m_Locked", 0x800000);
    transfer.Transfer(m_Weight, "m_Weight");
}
ORVAN_IMPLEMENT_SERIALIZE(AnimatedProbe)

void AnimatedProbe::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    GetProbeFinishLoads().push_back({GetInstanceID(), mode});
}

std::vector<ProbeFinishLoad>& GetProbeFinishLoads()
{
    // Nothing here empties the list, so entries of an earlier test stay until a caller clears
    // them.
    static std::vector<ProbeFinishLoad> s_Calls;
    return s_Calls;
}

void RegisterAnimatedProbe()
{
    RegisterClassCallbacks(AnimatedProbe::kClassID, &ObjectClass<AnimatedProbe>::RegisterRTTI, nullptr, nullptr,
                           nullptr);
}
