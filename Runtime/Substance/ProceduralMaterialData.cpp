/*
 * Keeps the reference counts and decoded images of a substance block right while blocks are copied
 * between a material and its generation requests. Both setters share one replacement order, and
 * Copy and the destructor go through them, so the two raw pointers change only there. Two small
 * lookups classify input values by internal type.
 */
#include "Runtime/Substance/ProceduralMaterialData.h"

#include "Runtime/Substance/SubstanceLinkedData.h"
#include "Runtime/Substance/SubstancePackageData.h"
#include "Runtime/Textures/Image/Image.h"

int SubstanceComponentCount(int internalType)
{
    static constexpr int kCounts[] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kCounts[internalType] : 0;
}

bool IsSubstanceIntegerType(int internalType)
{
    // Type 9 is an integer type with three components; type 2 also has three but is not an integer
    // type.
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

SubstanceInputImage::SubstanceInputImage() = default;

SubstanceInputImage::SubstanceInputImage(const SubstanceInputImage& other) : textureInstanceID(other.textureInstanceID)
{
}

SubstanceInputImage& SubstanceInputImage::operator=(const SubstanceInputImage& other)
{
    // Without this test, assigning an image to itself would free its own decoded pixels.
    if (this != &other)
    {
        ReleaseImage();
        textureInstanceID = other.textureInstanceID;
    }
    return *this;
}

// The moves and the destructor are defaulted here because the header only forward-declares Image,
// and unique_ptr needs the full type to delete it.
SubstanceInputImage::SubstanceInputImage(SubstanceInputImage&&) noexcept = default;
SubstanceInputImage& SubstanceInputImage::operator=(SubstanceInputImage&&) noexcept = default;
SubstanceInputImage::~SubstanceInputImage() = default;

void SubstanceInputImage::ReleaseImage()
{
    image.reset();
    // The record describes pixels held by the image, so it is reset together with it.
    record = SubstanceKit::ImageInput();
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    SetLinkedData(nullptr);
    SetPackageData(nullptr);
}

void ProceduralMaterialData::SetLinkedData(SubstanceLinkedData* linkedData)
{
    // The new reference comes first: setting the pointer already held, at a count of one, would
    // otherwise drop it to zero before it is taken again.
    if (linkedData != nullptr)
        linkedData->AddReference();
    if (m_LinkedData != nullptr)
        m_LinkedData->Release();
    m_LinkedData = linkedData;
}

void ProceduralMaterialData::SetPackageData(SubstancePackageData* packageData)
{
    if (packageData != nullptr)
        packageData->AddRef();
    if (m_PackageData != nullptr)
        m_PackageData->Release();
    m_PackageData = packageData;
}

void ProceduralMaterialData::Copy(ProceduralMaterialData& destination, const ProceduralMaterialData& source)
{
    if (&destination == &source)
        return;
    destination.SetLinkedData(source.m_LinkedData);
    destination.m_MaterialInstanceID = source.m_MaterialInstanceID;
    destination.m_Flags = source.m_Flags;
    destination.m_Inputs = source.m_Inputs;
    // Element copies carry texture ids only, so the destination starts with no decoded images.
    destination.m_InputImages = source.m_InputImages;
    destination.m_Outputs = source.m_Outputs;
    destination.m_PrototypeName = source.m_PrototypeName;
    destination.m_Hash = source.m_Hash;
    destination.m_LoadingBehavior = source.m_LoadingBehavior;
    destination.SetPackageData(source.m_PackageData);
}
