#pragma once
// Declaring and defining the six transfer operations of an engine class
// from its one transfer routine.
//
//   class AudioClip : public NamedObject
//   {
//       ORVAN_OBJECT_CLASS(AudioClip, NamedObject, 83, "AudioClip", false)
//       ORVAN_DECLARE_SERIALIZE(AudioClip)
//       ...
//   };
//   template <class TransferFunction>
//   void AudioClip::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);
//       transfer.Transfer(m_Frequency, "m_Frequency");
//       ...
//   }
//   ORVAN_IMPLEMENT_SERIALIZE(AudioClip)   // in the .cpp, after the routine
//
// Each operation declares the object as the root field "Base" of the
// class's type name and runs the routine under it; the .cpp includes
// TransferFunctions.h for the six visitors.

#define ORVAN_DECLARE_SERIALIZE(ClassName)                                     \
public:                                                                        \
    template <class TransferFunction>                                          \
    void Transfer(TransferFunction& transfer);                                 \
    void TransferStreamedWrite(StreamWriteTransfer& transfer) override;        \
    void TransferStreamedRead(StreamReadTransfer& transfer) override;          \
    void TransferRemap(ReferenceRemapTransfer& transfer) override;             \
    void TransferTypeTree(TypeTreeBuildTransfer& transfer) override;           \
    void TransferStreamedSwapRead(StreamReadSwapTransfer& transfer) override;  \
    void TransferSafeRead(TypeTreeReadTransfer& transfer) override;            \
                                                                               \
private:

#define ORVAN_IMPLEMENT_SERIALIZE(ClassName)                                                         \
    void ClassName::TransferStreamedWrite(StreamWriteTransfer& transfer) { transfer.Transfer(*this, "Base"); } \
    void ClassName::TransferStreamedRead(StreamReadTransfer& transfer) { transfer.Transfer(*this, "Base"); }   \
    void ClassName::TransferRemap(ReferenceRemapTransfer& transfer) { transfer.Transfer(*this, "Base"); }      \
    void ClassName::TransferTypeTree(TypeTreeBuildTransfer& transfer) { transfer.Transfer(*this, "Base"); }   \
    void ClassName::TransferStreamedSwapRead(StreamReadSwapTransfer& transfer)                      \
    {                                                                                               \
        transfer.Transfer(*this, "Base");                                                           \
    }                                                                                               \
    void ClassName::TransferSafeRead(TypeTreeReadTransfer& transfer) { transfer.Transfer(*this, "Base"); }
