#pragma once
// The records of a procedural material that the processing side works on:
// its inputs (SubstanceInput), the images of its image inputs, one
// ProceduralOutputDesc per output texture, and ProceduralMaterialData, the
// block that a material owns and that every generation request copies.
//
// A ProceduralMaterialData holds one reference on its package data and one
// on its linked data; copies take their own (Copy). The records themselves
// are plain values, written by one thread at a time: the main thread owns a
// material's block, the processing side a request's.

#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Runtime/Core/Utilities/Hash128.h"

#include "Runtime/Substance/SubstanceOutputImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Image;
class ProceduralMaterial;
class SubstanceLinkedData;
class SubstancePackageData;

// Data flags (ProceduralMaterialData::m_Flags).
constexpr std::uint32_t kSubstanceOldGenerateAtLoad = 0x1;
constexpr std::uint32_t kSubstanceAnimated = 0x4;
constexpr std::uint32_t kSubstanceOutputsShared = 0x8;
constexpr std::uint32_t kSubstanceConstantsFused = 0x20;
constexpr std::uint32_t kSubstanceGenerateAfterLink = 0x40;
constexpr std::uint32_t kSubstanceUseStoredLinkedData = 0x80;
constexpr std::uint32_t kSubstanceRebuiltByRebuildAll = 0x200;
constexpr std::uint32_t kSubstanceBroken = 0x800;
constexpr std::uint32_t kSubstanceReadable = 0x1000;
constexpr std::uint32_t kSubstanceLinkedDataUser = 0x8000;
constexpr std::uint32_t kSubstanceOutputsCached = 0x10000;
constexpr std::uint32_t kSubstanceInputsChanged = 0x20000;
constexpr std::uint32_t kSubstanceFrozen = 0x40000;
constexpr std::uint32_t kSubstanceRegenerateAll = 0x80000;

// Input flags (SubstanceInput::flags).
constexpr std::uint32_t kSubstanceInputNeverHint = 0x1;
constexpr std::uint32_t kSubstanceInputValueChanged = 0x2;
constexpr std::uint32_t kSubstanceInputSendAsHint = 0x4;
constexpr std::uint32_t kSubstanceInputDirty = 0x8;
constexpr std::uint32_t kSubstanceInputClamp = 0x10;

// Input property types the material looks at; the others are scalar,
// vector and colour kinds handled by the internal type.
constexpr int kSubstanceInputTypeEnum = 7;
constexpr int kSubstanceInputTypeTexture = 8;
// Internal type of image inputs.
constexpr int kSubstanceInternalTypeImage = 5;

// Output texture flags (ProceduralOutputDesc::textureFlags).
constexpr std::uint32_t kSubstanceTextureHasDevice = 0x2;
constexpr std::uint32_t kSubstanceTextureRebindPending = 0x4;

// Upload states (ProceduralOutputDesc::uploadState).
constexpr int kSubstanceUploadNothing = 0;
constexpr int kSubstanceUploadPlaceholder = 1;
constexpr int kSubstanceUploadBaked = 3;
constexpr int kSubstanceUploadGenerated = 4;

enum class ProceduralLoadingBehavior : int
{
    LoadNothing = 0,
    LoadGenerate = 1,
    LoadBaked = 2,
    BakeAndDiscard = 3,
    LoadCached = 4,
    LoadNothingCached = 5,
};

// Components of an internal type (0 to 10): 1, 2, 3, 4, 1, then none for 5
// to 7, then 2, 3, 4; 0 for anything else.
int SubstanceComponentCount(int internalType);
bool IsSubstanceIntegerType(int internalType);

struct SubstanceValue
{
    float scalar[4] = {};
    std::int32_t texture = 0; // instance id of a Texture2D; 0 none

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    std::int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    std::int32_t type = 0;
    SubstanceValue value;
    std::int32_t internalType = 0;
    std::uint32_t internalIndex = 0;
    std::uint32_t internalIdentifier = 0;
    std::uint32_t linkedIdentifier = 0; // not stored
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    std::uint32_t flags = kSubstanceInputDirty;
    std::set<std::uint32_t> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One image input: its texture, the kit's record of its pixels and, once
// decoded for a computation, the image they live in. Copies take the
// texture id only: a decoded image belongs to the block that decoded it.
struct SubstanceInputImage
{
    std::int32_t textureInstanceID = 0;
    SubstanceKit::ImageInput record;
    std::unique_ptr<Image> image;

    SubstanceInputImage();
    SubstanceInputImage(const SubstanceInputImage& other);
    SubstanceInputImage& operator=(const SubstanceInputImage& other);
    SubstanceInputImage(SubstanceInputImage&&) noexcept;
    SubstanceInputImage& operator=(SubstanceInputImage&&) noexcept;
    ~SubstanceInputImage();
    void ReleaseImage();
};

struct ProceduralOutputDesc
{
    std::int32_t textureInstanceID = 0;
    std::int32_t Type = 0;
    std::uint32_t textureFlags = 0;
    std::int32_t AlphaSource = 0;
    std::uint32_t shuffleSourceUID = 0;
    std::int32_t textureFormat = 0;
    std::int32_t Format = 0;
    bool AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    std::int32_t m_Mipmaps = 0;
    std::uint64_t m_SubstanceTextureUID = 0;
    std::uint64_t m_AlphaSourceUID = 0;
    std::int32_t uploadState = kSubstanceUploadNothing;
    bool generated = false;
    std::int32_t usageMode = 0;

    // The output's UID in the package (high half) and after linking (low).
    std::uint32_t PackageUID() const { return std::uint32_t(m_SubstanceTextureUID >> 32); }
    std::uint32_t LinkedUID() const { return std::uint32_t(m_SubstanceTextureUID); }
    void SetLinkedUID(std::uint32_t uid) { m_SubstanceTextureUID = (m_SubstanceTextureUID & ~0xFFFFFFFFull) | uid; }
};

class ProceduralMaterialData
{
public:
    ProceduralMaterialData() = default;
    // Copy is the only assignment: it keeps the reference counts right.
    ProceduralMaterialData(const ProceduralMaterialData&) = delete;
    ProceduralMaterialData& operator=(const ProceduralMaterialData&) = delete;
    ~ProceduralMaterialData();

    // The whole block, taking the new references before dropping the old.
    static void Copy(ProceduralMaterialData& destination, const ProceduralMaterialData& source);
    // Fills a request from the material: the whole block, then each
    // output's `generated` = whether its texture is alive.
    static void CopyForRequest(ProceduralMaterialData& request, const ProceduralMaterial& material);
    // Processing side: pushes the request's inputs and the outputs to
    // compute into its linked package and computes them (or takes them from
    // the output cache). True when outputs were produced.
    static bool StartComputation(ProceduralMaterialData& request,
                                 std::map<std::int32_t, SubstanceOutputImage>& computedOutputs);

    void SetLinkedData(SubstanceLinkedData* linkedData);
    void SetPackageData(SubstancePackageData* packageData);
    SubstanceLinkedData* GetLinkedData() const { return m_LinkedData; }
    SubstancePackageData* GetPackageData() const { return m_PackageData; }
    ProceduralLoadingBehavior GetLoadingBehavior() const
    {
        return static_cast<ProceduralLoadingBehavior>(m_LoadingBehavior);
    }
    bool HasFlag(std::uint32_t flag) const { return (m_Flags & flag) != 0; }

    std::int32_t m_MaterialInstanceID = 0;
    std::string m_PrototypeName;
    std::uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceInputImage> m_InputImages;
    std::vector<ProceduralOutputDesc> m_Outputs;
    Hash128 m_Hash;
    std::int32_t m_LoadingBehavior = int(ProceduralLoadingBehavior::LoadGenerate);

private:
    SubstanceLinkedData* m_LinkedData = nullptr;
    SubstancePackageData* m_PackageData = nullptr;
};
