/*
 * Lays out two test assets for serialization through one Transfer body each; on reading, the first
 * then runs a hook and the second fetches its bulk bytes.
 */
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
        // An empty std::function would throw if called, hence the test.
        if (GetReadHook())
            GetReadHook()();
    }
}
ORVAN_IMPLEMENT_SERIALIZE(TestAsset)

template <class TransferFunction>
void TestStreamedAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StreamData, "m_StreamData");
    if constexpr (TransferFunction::kIsReading)
    {
        // Must follow the read of m_StreamData: a size of 16 makes 16 zero bytes for the next call
        // to fill.
        m_Bytes.assign(m_StreamData.size, 0);
        m_BytesFound = ReadResourceImageBytes(transfer, 0, m_StreamData.offset, m_StreamData.size, m_Bytes.data());
    }
}
ORVAN_IMPLEMENT_SERIALIZE(TestStreamedAsset)
