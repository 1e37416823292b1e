/*
 * Keeps a block of text, hands it out and carries it with its path through serialization;
 * TextAsset::Transfer serves all transfer kinds.
 */
#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <type_traits>

TextAsset::TextAsset(MemoryLabel label) : NamedObject(label) {}

bool TextAsset::StoreScriptText(const char* text, std::size_t length)
{
    // The length decides, not a terminator, so zero bytes inside the text are kept. A null text
    // gives an empty script whatever the length says.
    m_Script.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
    return true;
}

const std::string& TextAsset::GetDefinedName() const
{
    // Static because the caller receives a reference that has to outlive the call.
    static const std::string s_Empty;
    return s_Empty;
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping deals with references, and strings hold none.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_Script, "m_Script", TransferMetaFlags(0x4000001));
        transfer.Transfer(m_PathName, "m_PathName", kHiddenMetaFlag);
    }
}

ORVAN_IMPLEMENT_SERIALIZE(TextAsset)
template void TextAsset::Transfer(StreamWriteTransfer&);
template void TextAsset::Transfer(StreamReadTransfer&);
template void TextAsset::Transfer(ReferenceRemapTransfer&);
template void TextAsset::Transfer(TypeTreeBuildTransfer&);
template void TextAsset::Transfer(StreamReadSwapTransfer&);
template void TextAsset::Transfer(TypeTreeReadTransfer&);

void RegisterTextAssetClass()
{
    RegisterEngineClassCallbacks(TextAsset::kClassID, &ObjectClass<TextAsset>::RegisterRTTI, nullptr, nullptr,
                                 nullptr);
}
