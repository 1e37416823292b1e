/*
 * Keeps a material whose textures are computed from named inputs, and moves it between its stored
 * form, memory and the generating system. Loading binds the output textures and the package, then
 * queues a first generation if the loading behaviour asks for one. Setting an input converts the
 * value and raises flags; generation is queued separately, by RebuildTextures. A clone shares its
 * source's textures until its first rebuild gives it copies. Requests carry a copy of the data
 * out, and ApplyComputedData brings results back without overwriting the material's current input
 * values.
 */
#include "Runtime/Substance/ProceduralMaterial.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceLinkedData.h"
#include "Runtime/Substance/SubstancePackageData.h"
#include "Runtime/Substance/SubstanceRequests.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
// Float to int32 without undefined behaviour: truncated toward zero,
// saturated at the type's ends, NaN as 0 (the kit's own conversion).
std::int32_t SaturateToInt(float value)
{
    return SubstanceKit::TruncateToInt(value);
}

// Rounds as the material does: add 0.5, then truncate (saturated).
std::int32_t RoundComponent(float value)
{
    // Truncation goes toward zero, so 1.5 becomes 2.0 and gives 2, while -1.2 becomes -0.7 and
    // gives 0.
    return SaturateToInt(value + 0.5f);
}

// A link can fix these two inputs as constants. SetInputValue asks here whether a change to an
// input has to undo such a link.
bool IsEngineSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// NaN and both infinities fail the test; a count of zero passes.
bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// Repairs the stored numbers of a read input that are not finite; true when
// one was.
bool RepairStoredNumbers(SubstanceInput& input)
{
    bool repaired = false;
    for (float& scalar : input.value.scalar)
    {
        if (!std::isfinite(scalar))
        {
            scalar = 0.0f;
            repaired = true;
        }
    }
    auto repair = [&](float& value, float fallback) {
        if (!std::isfinite(value))
        {
            value = fallback;
            repaired = true;
        }
    };
    // The replacement bounds are the lowest and highest finite floats, so clamping to them leaves
    // every finite value as it is. A bound that was NaN would make comparisons false and the clamp
    // meaningless.
    repair(input.minimum, -3.4028235e38f);
    repair(input.maximum, 3.4028235e38f);
    repair(input.step, 0.0f);
    return repaired;
}

// The cast is unchecked: the source has to be a ProceduralMaterial. This is the function
// registered below for cloning materials.
Material* CloneForInstance(Material& source)
{
    return static_cast<ProceduralMaterial&>(source).Clone();
}
} // namespace

// Stored forms of the input records -----------------------------------------------------

template <class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    // The names given to the transfer are part of the stored format, brackets included, and the
    // order of the calls is the order of the fields.
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    // In memory the texture is a plain instance ID, but it is stored as an object reference, so a
    // temporary PPtr carries it through. The ID is taken back only when reading, or when a remap
    // is writing its results back; other transfers leave the member untouched.
    PPtr<Texture2D> reference(texture);
    transfer.Transfer(reference, "texture");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        if (transfer.IsWritingBack())
            texture = reference.GetInstanceID();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        texture = reference.GetInstanceID();
    }
}

template <class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

// The order of the calls fixes the stored layout. linkedIdentifier is not stored; the material
// derives it from internalIdentifier after reading.
template <class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    // A set, stored as an array of its values in ascending order.
    std::vector<std::uint32_t> altered(alteredTexturesUID.begin(), alteredTexturesUID.end());
    transfer.Transfer(altered, "alteredTexturesUID");
    if constexpr (TransferFunction::kIsReading)
        alteredTexturesUID = std::set<std::uint32_t>(altered.begin(), altered.end());
    transfer.Transfer(enumValues, "enumValues");
}

// The material ---------------------------------------------------------------------------

ProceduralMaterial::ProceduralMaterial(MemoryLabel label) : Material(label)
{
}

// One body serves reading, writing, type tree building and reference remapping. The remap branch
// visits the references and input values and returns early; the other transfers go through the
// full stored layout, whose order must not change without a new version.
template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);

    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Each ID is wrapped, offered to the remap and replaced only when it is writing back, so a
        // pass that just collects references changes nothing.
        for (std::int32_t& id : m_Textures)
        {
            PPtr<ProceduralTexture> texture(id);
            transfer.Transfer(texture, "data");
            if (transfer.IsWritingBack())
                id = texture.GetInstanceID();
        }
        PPtr<SubstanceArchive> package(m_SubstancePackage);
        transfer.Transfer(package, "m_SubstancePackage");
        if (transfer.IsWritingBack())
            m_SubstancePackage = package.GetInstanceID();
        for (SubstanceInput& input : m_Data.m_Inputs)
            input.value.Transfer(transfer);
        if (transfer.IsWritingBack() && m_Data.m_PrototypeName.empty())
            m_Data.m_PrototypeName = GetName();
        return;
    }
    else
    {
        constexpr bool kReads = TransferFunction::kIsReading;
        constexpr bool kTypeTreeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;
        if constexpr (kTypeTreeRead)
        {
            // Old data has one size for both sides, and no mip switch.
            m_GenerateMipmaps = true;
            if (transfer.IsVersionOrOlder(2))
            {
                // Both sides are set before the reads of m_Width and m_Height below, so that
                // fields which are present still win. An old record with a maximum size of 512
                // gives 512 by 512.
                std::int32_t maximumSize = m_Width;
                transfer.Transfer(maximumSize, "m_MaximumSize");
                m_Width = m_Height = maximumSize;
            }
        }
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        transfer.Align();

        std::vector<PPtr<ProceduralTexture>> textures;
        if constexpr (!kReads)
        {
            for (std::int32_t id : m_Textures)
                textures.emplace_back(id);
        }
        transfer.Transfer(textures, "m_Textures");
        if constexpr (kReads)
        {
            m_Textures.clear();
            for (const PPtr<ProceduralTexture>& texture : textures)
                m_Textures.push_back(texture.GetInstanceID());
        }

        transfer.Transfer(m_Data.m_Flags, "m_Flags");
        if constexpr (kReads)
        {
            // Old data kept the loading behaviour in bit 0 only; a stored
            // behaviour overrides it below.
            m_Data.m_LoadingBehavior = int(m_Data.m_Flags & kSubstanceOldGenerateAtLoad);
            // The old bit has to be read into the loading behaviour before it is cleared here.
            // Pending input changes mean nothing after a load, and regenerating everything is
            // requested because no computed state comes with the record.
            m_Data.m_Flags &= ~(kSubstanceOldGenerateAtLoad | kSubstanceInputsChanged);
            m_Data.m_Flags |= kSubstanceRegenerateAll;
        }
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
            m_Data.m_Flags &= ~kSubstanceInputsChanged;
        transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");

        PPtr<SubstanceArchive> package(m_SubstancePackage);
        transfer.Transfer(package, "m_SubstancePackage");
        if constexpr (kReads)
            m_SubstancePackage = package.GetInstanceID();

        transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
        if constexpr (kReads)
        {
            int repaired = 0;
            for (SubstanceInput& input : m_Data.m_Inputs)
            {
                // Every input starts dirty, so the first generation treats them all as new. The
                // linked identifier starts out equal to the stored one, since no link has changed
                // it yet.
                input.flags = (input.flags & ~kSubstanceInputSendAsHint) | kSubstanceInputDirty;
                input.linkedIdentifier = input.internalIdentifier;
                repaired += RepairStoredNumbers(input) ? 1 : 0;
            }
            // One message gives the count for the whole material instead of one for each input.
            if (repaired > 0)
                ReportLogEntry(Format("ProceduralMaterial '%s': %d stored inputs held numbers that are not finite; "
                                      "they read as 0 or the default bounds",
                                      GetName(), repaired)
                                   .c_str(),
                               0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        }

        transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
        transfer.Align();
        if (kReads && m_Data.m_PrototypeName.empty())
            m_Data.m_PrototypeName = GetName();
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Data.m_Hash, "m_Hash");
    }
}

ORVAN_IMPLEMENT_SERIALIZE(ProceduralMaterial)

ProceduralTexture* ProceduralMaterial::GetOutputTexture(std::size_t index) const
{
    if (index >= m_Textures.size())
        return nullptr;
    // The result is null for an index past the end, for an ID that yields no object and for an
    // object of another class, so callers check it.
    return ObjectCast<ProceduralTexture>(DereferenceInstanceID(m_Textures[index]));
}

void ProceduralMaterial::SetPackage(SubstanceArchive* archive)
{
    m_SubstancePackage = archive != nullptr ? archive->GetInstanceID() : 0;
}

// All names are tried before any label, so an input whose name matches wins over an earlier one
// whose label does. The pointer refers into m_Inputs and is good only until that vector is changed
// or replaced.
SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.name == name)
            return &input;
    }
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.label == name)
            return &input;
    }
    return nullptr;
}

bool ProceduralMaterial::IsPlayingBakeAndDiscard() const
{
    return IsPlaying() && m_Data.GetLoadingBehavior() == ProceduralLoadingBehavior::BakeAndDiscard;
}

void ProceduralMaterial::MarkAllInputsDirty()
{
    for (SubstanceInput& input : m_Data.m_Inputs)
        input.flags |= kSubstanceInputDirty;
}

// The order matters: RefreshOutputs may mark the material broken, which the check before queueing
// relies on, and it fills the outputs that ResolveAlphaSources reads. The other loading behaviours
// queue nothing here and wait for a later rebuild.
void ProceduralMaterial::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    m_Data.m_MaterialInstanceID = GetInstanceID();
    RefreshOutputs();
    ResolveAlphaSources();
    SubstanceSystem* system = GetOrCreateSubstanceSystem();
    const ProceduralLoadingBehavior behavior = m_Data.GetLoadingBehavior();
    if ((behavior == ProceduralLoadingBehavior::LoadGenerate || behavior == ProceduralLoadingBehavior::LoadCached) &&
        !m_Data.HasFlag(kSubstanceBroken) && system != nullptr)
    {
        m_PendingGenerations = 1;
        system->QueueSubstance(*this, false);
    }
    if (system != nullptr)
        system->AddAnimatedMaterial(*this);
}

// The engine handle is unregistered and the data dropped before the material disappears, and an
// animated material also leaves the system's list, so that neither keeps its instance ID.
void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    ReleaseSubstanceData();
    if (m_Data.HasFlag(kSubstanceAnimated))
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveAnimatedMaterial(GetInstanceID());
    }
    // Textures that outlive their material must not point at it.
    for (std::size_t i = 0; i < m_Textures.size(); ++i)
    {
        // The ID map lookup finds only objects already in memory, so destroying a material does
        // not load its textures. A clone may list textures owned by its source, hence the check of
        // the owner before clearing it.
        if (auto* texture = ObjectCast<ProceduralTexture>(FindObjectInIDMap(m_Textures[i])))
        {
            if (texture->GetOwningMaterial() == this)
                texture->SetOwningMaterial(nullptr);
        }
    }
}

// Binds the package, the image inputs and the output descriptions to live objects, and clears IDs
// that no longer resolve. It sets the broken flag when there are no textures, when one is missing,
// or when the package is missing and the behaviour needs it. It does not clear that flag again.
void ProceduralMaterial::RefreshOutputs()
{
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= kSubstanceBroken;
        return;
    }
    auto* archive = ObjectCast<SubstanceArchive>(DereferenceInstanceID(m_SubstancePackage));
    if (archive == nullptr)
    {
        m_SubstancePackage = 0;
        // Baked textures can be used without their source package, so BakeAndDiscard goes on with
        // no package data where the other behaviours stop.
        if (m_Data.GetLoadingBehavior() != ProceduralLoadingBehavior::BakeAndDiscard)
        {
            m_Data.m_Flags |= kSubstanceBroken;
            return;
        }
        m_Data.SetPackageData(nullptr);
    }
    else
    {
        m_Data.SetPackageData(archive->GetSharedPackageData());
    }

    // Image slots count image inputs only, in their order in m_Inputs. With inputs float, image,
    // float, image, the two images get slots 0 and 1.
    std::size_t imageIndex = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != kSubstanceInternalTypeImage)
            continue;
        Texture2D* texture = ObjectCast<Texture2D>(DereferenceInstanceID(input.value.texture));
        if (texture == nullptr)
            input.value.texture = 0;
        if (m_Data.m_InputImages.size() <= imageIndex)
            m_Data.m_InputImages.resize(imageIndex + 1);
        m_Data.m_InputImages[imageIndex].textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        ++imageIndex;
    }

    m_Data.m_Outputs.resize(m_Textures.size());
    for (std::size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = GetOutputTexture(i);
        if (texture == nullptr)
        {
            m_Data.m_Outputs[i] = ProceduralOutputDesc();
            m_Textures[i] = 0;
            m_Data.m_Flags |= kSubstanceBroken;
            // The first missing texture ends the loop, since the material is broken from here on;
            // the outputs after it are not filled in.
            break;
        }
        ProceduralOutputDesc& output = m_Data.m_Outputs[i];
        output = texture->GetOutputDesc();
        output.textureInstanceID = texture->GetInstanceID();
        // A nonzero uploaded width is the sign that the texture already has generated content.
        output.generated = texture->GetUploadedParameters().width != 0;
        output.usageMode = texture->GetUsageMode();
        // Only a texture without an owner is claimed, so a clone that shares textures leaves them
        // with the source material.
        if (texture->GetOwningMaterial() == nullptr)
            texture->SetOwningMaterial(this);
    }
}

// An output names its alpha source by type, and this puts the package UID of the first output of
// that type in the upper 32 bits of m_AlphaSourceUID. With UID 0x11 and lower half 0x5 the result
// is 0x0000001100000005. Outputs with no alpha source, or with the upper half already set, are
// skipped, so running it again is harmless.
void ProceduralMaterial::ResolveAlphaSources()
{
    for (ProceduralOutputDesc& output : m_Data.m_Outputs)
    {
        if (output.AlphaSource == 0 || (output.m_AlphaSourceUID >> 32) != 0)
            continue;
        for (const ProceduralOutputDesc& source : m_Data.m_Outputs)
        {
            if (source.Type == output.AlphaSource)
            {
                output.m_AlphaSourceUID =
                    (std::uint64_t(source.PackageUID()) << 32) | (output.m_AlphaSourceUID & 0xFFFFFFFFull);
                break;
            }
        }
    }
}

void ProceduralMaterial::ReleaseSubstanceData()
{
    // The handle is read from the linked data, so unregistering has to come before the data is let
    // go below.
    if (SubstanceLinkedData* linked = m_Data.GetLinkedData())
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->UnregisterHandleMaterial(linked->m_EngineHandle, GetInstanceID());
    }
    m_Data.SetLinkedData(nullptr);
    m_Data.SetPackageData(nullptr);
    // With the link gone, whatever it had received is gone too: all inputs must be sent and all
    // outputs computed again.
    MarkAllInputsDirty();
    m_Data.m_Flags |= kSubstanceRegenerateAll;
}

// Shared outputs are dealt with first, because generating into them would change the textures of
// the material they came from. UnshareOutputs queues its own work, so nothing more is queued here
// in that case.
void ProceduralMaterial::RebuildTextures()
{
    if (m_Data.HasFlag(kSubstanceOutputsShared))
    {
        UnshareOutputs();
        return;
    }
    if (IsPlayingBakeAndDiscard())
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        ++m_PendingGenerations;
        system->QueueSubstance(*this, false);
    }
}

// Inputs of a playing BakeAndDiscard material are refused with a warning. An unknown name or a
// broken material is ignored silently, and a value with any component not finite is refused with
// an error, even if the input uses fewer than four components.
void ProceduralMaterial::SetInputByName(const std::string& name, const float value[4])
{
    if (IsPlayingBakeAndDiscard())
    {
        ReportLogEntry(
            Format("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName())
                .c_str(),
            0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || m_Data.HasFlag(kSubstanceBroken))
        return;
    if (!AllFinite(value, 4))
    {
        ReportLogEntry(Format("ProceduralMaterial %s: the value given to input '%s' is not a finite number and is "
                              "ignored",
                              GetName(), input->name.c_str())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    SubstanceValue converted;
    std::copy(value, value + 4, converted.scalar);
    SetInputValue(*input, converted);
}

// Converts the value to what the input's type allows, stores it and raises the flags for the next
// generation. It queues nothing itself; the caller follows with RebuildTextures when the textures
// should change.
void ProceduralMaterial::SetInputValue(SubstanceInput& input, const SubstanceValue& given)
{
    SubstanceValue value = given;
    const int count = SubstanceComponentCount(input.internalType);
    if (input.type == kSubstanceInputTypeEnum && !input.enumValues.empty())
    {
        // An enum takes only listed values: the number is truncated and looked up, and an unknown
        // one is replaced by the first item. With items 1, 2 and 4, a given 3 becomes 1.
        const std::int32_t chosen = SaturateToInt(value.scalar[0]);
        const bool known = std::any_of(input.enumValues.begin(), input.enumValues.end(),
                                       [&](const SubstanceEnumItem& item) { return item.value == chosen; });
        if (!known)
            value.scalar[0] = float(input.enumValues.front().value);
    }
    else if (IsSubstanceIntegerType(input.internalType))
    {
        const bool clamps = (input.flags & kSubstanceInputClamp) != 0;
        const std::int32_t lowest = SaturateToInt(input.minimum);
        const std::int32_t highest = SaturateToInt(input.maximum);
        for (int c = 0; c < count; ++c)
        {
            // Rounding comes before clamping, so the result is a whole number within the truncated
            // bounds. With bounds 0 and 10, 10.7 rounds to 11 and is stored as 10, and -3 is
            // stored as 0.
            std::int32_t rounded = RoundComponent(value.scalar[c]);
            if (clamps)
                rounded = rounded < lowest ? lowest : std::min(rounded, highest);
            value.scalar[c] = float(rounded);
        }
    }
    else if ((input.flags & kSubstanceInputClamp) != 0)
    {
        for (int c = 0; c < count; ++c)
            value.scalar[c] = value.scalar[c] < input.minimum ? input.minimum : std::min(value.scalar[c], input.maximum);
    }

    if (input.type == kSubstanceInputTypeTexture)
    {
        if (input.value.texture != value.texture)
            input.value.texture = value.texture;
    }
    else
    {
        // Only the components the type uses are compared and copied. Setting the same numbers
        // again returns before any flag is raised and so causes no new work; a texture input is
        // marked as changed even when its ID stays the same.
        if (std::equal(value.scalar, value.scalar + count, input.value.scalar))
            return;
        std::copy(value.scalar, value.scalar + count, input.value.scalar);
    }

    input.flags |= kSubstanceInputValueChanged;
    const ProceduralLoadingBehavior behavior = m_Data.GetLoadingBehavior();
    if (behavior == ProceduralLoadingBehavior::LoadCached || behavior == ProceduralLoadingBehavior::LoadNothingCached)
    {
        // For the two cached behaviours a changed input marks every input dirty and every output
        // for regeneration, not just those tied to this input.
        m_Data.m_Flags |= kSubstanceInputsChanged | kSubstanceRegenerateAll;
        MarkAllInputsDirty();
    }
    if (m_Data.HasFlag(kSubstanceConstantsFused) && IsEngineSizeOrSeed(input.name))
    {
        // The next link must leave the size and seed free again.
        m_Data.m_Flags &= ~kSubstanceConstantsFused;
        ReleaseSubstanceData();
        // ReleaseSubstanceData also drops the package data, which the next link needs, so it is
        // taken from the archive again.
        if (auto* archive = ObjectCast<SubstanceArchive>(DereferenceInstanceID(m_SubstancePackage)))
            m_Data.SetPackageData(archive->GetSharedPackageData());
    }
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // An update is due once more than the rate, in milliseconds, has passed, or when time has run
    // backwards, as after a restart of the clock. With a rate of 50 and a last update at 2.0, the
    // next comes after 2.05. A NaN time fails both comparisons and is ignored.
    if (!(time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = time;
    const float value[4] = {time, 0.0f, 0.0f, 0.0f};
    SetInputByName("$time", value);
    RebuildTextures();
}

void ProceduralMaterial::CheckFrozen(const char* apiName) const
{
    if (m_Data.HasFlag(kSubstanceFrozen))
        RaiseInvalidOperationException(
            "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
            GetName(), apiName);
}

// The clone copies inputs, settings and package data but lists the same texture IDs as its source.
// It holds no linked data of its own, and its textures become its own only when RebuildTextures
// reaches UnshareOutputs. Null is returned if the object cannot be made.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    auto* clone = static_cast<ProceduralMaterial*>(Produce(kClassID, 0, kMemMaterial, ObjectCreationMode::Default));
    if (clone == nullptr)
        return nullptr;
    clone->Reset();
    // The material part only: the clone binds its outputs below and queues
    // nothing until its first generation.
    clone->Material::FinishLoad(AwakeFromLoadMode::Created);
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.m_PrototypeName = m_Data.m_PrototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.m_Inputs = m_Data.m_Inputs;
    // Sharing is switched on so that the first rebuild makes copies, and the fused state is
    // dropped because it describes the source's link, not one the clone has.
    clone->m_Data.m_Flags = (m_Data.m_Flags & ~(kSubstanceOutputsShared | kSubstanceConstantsFused |
                                                 kSubstanceUseStoredLinkedData)) |
                            kSubstanceOutputsShared | kSubstanceUseStoredLinkedData;
    clone->m_Data.SetPackageData(m_Data.GetPackageData());
    clone->m_Data.m_LoadingBehavior = m_Data.m_LoadingBehavior;
    clone->m_Data.m_Hash = m_Data.m_Hash;
    clone->m_Data.m_MaterialInstanceID = clone->GetInstanceID();
    for (std::size_t i = 0; i < m_Textures.size(); ++i)
    {
        if (ProceduralTexture* texture = GetOutputTexture(i))
            texture->SetName((std::string(texture->GetName()) + " (Clone)").c_str());
    }
    if (!m_Data.HasFlag(kSubstanceFrozen))
        clone->RefreshOutputs();
    return clone;
}

// Replaces each shared texture with a copy owned by this material and then queues a link. The flag
// is cleared first, so a later RebuildTextures takes the normal path; in playing BakeAndDiscard
// mode that is all that happens and the textures stay shared.
void ProceduralMaterial::UnshareOutputs()
{
    m_Data.m_Flags &= ~kSubstanceOutputsShared;
    if (IsPlayingBakeAndDiscard())
        return;
    for (std::size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* source = GetOutputTexture(i);
        ProceduralTexture* copy = source != nullptr ? ProceduralTexture::CreateCopy(*source, this) : nullptr;
        // A failed copy leaves ID 0, which RefreshOutputs below turns into the broken flag.
        m_Textures[i] = copy != nullptr ? copy->GetInstanceID() : 0;
    }
    MarkAllInputsDirty();
    m_Data.m_Flags |= kSubstanceRegenerateAll;
    RefreshOutputs();
    const ProceduralLoadingBehavior behavior = m_Data.GetLoadingBehavior();
    // These behaviours do not generate on their own, so the flag asks for it once the link is
    // done.
    if (behavior == ProceduralLoadingBehavior::LoadNothing || behavior == ProceduralLoadingBehavior::LoadNothingCached)
        m_Data.m_Flags |= kSubstanceGenerateAfterLink;
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        if (!system->QueueLink(*this))
            ++m_PendingGenerations;
    }
}

// Goes over all procedural materials, optionally unloading their textures from the device and
// optionally producing them again. The system is drained before, so no running work touches
// textures being unloaded, and after, so the results are complete on return.
void ProceduralMaterial::RebuildAll(bool unload, bool reload)
{
    dynamic_array<int> ids(kMemTempAlloc);
    FindInstanceIDsOfClassID(kClassID, ids, ObjectOrder::ByInstanceID);
    if (ids.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr)
        system->WaitForAll();
    for (int id : ids)
    {
        auto* material = ObjectCast<ProceduralMaterial>(FindObjectInIDMap(id));
        // The IDs were gathered beforehand, so an object may be gone by the time its turn comes.
        if (material == nullptr)
            continue;
        bool vetoed = false;
        if (unload)
        {
            for (std::size_t i = 0; i < material->m_Textures.size(); ++i)
            {
                ProceduralTexture* texture = material->GetOutputTexture(i);
                if (texture == nullptr)
                    continue;
                const int state = texture->GetUploadState();
                if (state == kSubstanceUploadBaked || state == kSubstanceUploadGenerated)
                {
                    texture->ResetUploadedParameters();
                    texture->UnloadFromGfxDevice(false);
                }
                else
                {
                    // A texture in any other upload state is left alone, and one such texture
                    // keeps the whole material from being reloaded, although its other textures
                    // have been unloaded.
                    vetoed = true;
                }
            }
        }
        material->m_Data.m_Flags |= kSubstanceRebuiltByRebuildAll;
        if (!reload || vetoed)
            continue;
        if (material->m_Data.GetLoadingBehavior() == ProceduralLoadingBehavior::BakeAndDiscard)
        {
            // The upload emptied the baked pixels: the reload brings them
            // back from the file when it has to.
            for (std::size_t i = 0; i < material->m_Textures.size(); ++i)
            {
                if (ProceduralTexture* texture = material->GetOutputTexture(i))
                    texture->ReloadToDevice();
            }
            continue;
        }
        material->MarkAllInputsDirty();
        material->m_Data.m_Flags |= kSubstanceRegenerateAll | kSubstanceRebuiltByRebuildAll;
        material->RebuildTextures();
    }
    if (system != nullptr)
        system->WaitForAll();
}

// Takes over the computed data, except for what may have moved on while the request was being
// worked on: the input values here, and the upload state and flags of each texture. Inputs are
// paired by position, up to the shorter of the two lists.
void ProceduralMaterial::ApplyComputedData(const ProceduralMaterialData& request)
{
    const std::vector<SubstanceInput> ownInputs = m_Data.m_Inputs;
    ProceduralMaterialData::Copy(m_Data, request);
    for (std::size_t i = 0; i < ownInputs.size() && i < m_Data.m_Inputs.size(); ++i)
        m_Data.m_Inputs[i].value = ownInputs[i].value;
    for (ProceduralOutputDesc& output : m_Data.m_Outputs)
    {
        // Only textures still in memory receive results; one destroyed in the meantime is skipped,
        // not loaded again.
        auto* texture = ObjectCast<ProceduralTexture>(FindObjectInIDMap(output.textureInstanceID));
        if (texture == nullptr)
            continue;
        ProceduralOutputDesc& own = texture->GetOutputDesc();
        const int uploadState = own.uploadState;
        const std::uint32_t textureFlags = own.textureFlags;
        own = output;
        own.uploadState = uploadState;
        own.textureFlags = textureFlags;
        own.generated = output.generated = texture->GetUploadedParameters().width != 0;
    }
}

void ProceduralMaterialData::CopyForRequest(ProceduralMaterialData& request, const ProceduralMaterial& material)
{
    Copy(request, material.GetSubstanceData());
    const std::vector<std::int32_t>& textures = material.GetTextureIDs();
    for (ProceduralOutputDesc& output : request.m_Outputs)
    {
        // In a request this flag means that the texture is still listed by the material and
        // resolves to an object, not that it has uploaded content as in RefreshOutputs.
        const bool listed = std::find(textures.begin(), textures.end(), output.textureInstanceID) != textures.end();
        output.generated = listed && output.textureInstanceID != 0 &&
                           ObjectCast<ProceduralTexture>(DereferenceInstanceID(output.textureInstanceID)) != nullptr;
    }
}

// The caller owns the result and gives it back through DestroySubstanceRequest. Null means that
// the memory could not be had.
ProceduralMaterialData* CreateSubstanceRequest(const ProceduralMaterial& material)
{
    void* memory = LabelledAlloc(sizeof(ProceduralMaterialData), 16, kMemSubstance, kAllocReturnNullOnFailure,
                                 __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    auto* request = new (memory) ProceduralMaterialData();
    ProceduralMaterialData::CopyForRequest(*request, material);
    return request;
}

void DestroySubstanceRequest(ProceduralMaterialData* request)
{
    if (request == nullptr)
        return;
    // The object was built with placement new in labelled memory, so its destructor is called by
    // hand and the memory freed under the same label; plain delete would not match the allocation.
    request->~ProceduralMaterialData();
    LabelledFree(request, kMemSubstance);
}

namespace
{
// The service made for the first procedural material ends with the class.
void CleanupProceduralMaterialClass()
{
    DestroySubstanceSystem();
}
} // namespace

void RegisterProceduralMaterialClass()
{
    RegisterEngineClassCallbacks(ProceduralMaterial::kClassID, &ObjectClass<ProceduralMaterial>::RegisterRTTI,
                                 nullptr, nullptr, &CleanupProceduralMaterialClass);
    // Code that clones through the base Material class reaches ProceduralMaterial::Clone by this
    // function.
    SetMaterialCloneFunction(&CloneForInstance);
}
