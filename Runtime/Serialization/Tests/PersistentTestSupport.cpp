#include "Runtime/Serialization/Tests/PersistentTestSupport.h"

template <class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Number, "m_Number");
    transfer.Transfer(m_Real, "m_Real");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Other, "m_Other");
    if constexpr (TransferFunction::kIsReading)
    {
        if (GetReadHook())
            GetReadHook()();
    }
}
ORVAN_IMPLEMENT_SERIALIZE(TestAsset)
