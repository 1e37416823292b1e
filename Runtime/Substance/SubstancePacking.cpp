// The processing side's driving of the kit: linking the pending requests'
// packages into one linked binary with the outputs each material needs, and
// setting up and running one request's computation.

#include "Platform/SubstanceKit/SubstanceKitEngine.h"
#include "Platform/SubstanceKit/SubstanceKitLinker.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Substance/ProceduralMaterialData.h"
#include "Runtime/Substance/SubstanceLinkedData.h"
#include "Runtime/Substance/SubstanceOutputCache.h"
#include "Runtime/Substance/SubstancePackageData.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
using namespace SubstanceKit;

// The request being packed; the linker's collision callback works on it.
// Processing side only, one batch at a time.
ProceduralMaterialData* s_CurrentPackingRequest = nullptr;

// Called by the linker when a UID it is given is already taken; it rewrites only the linked UIDs
// of the current request and leaves the package UIDs alone, since those are the keys the search
// goes by. Kind 0 is an output, any other kind an input. With no current request it does nothing.
void OnUIDCollision(int kind, std::uint32_t previousUID, std::uint32_t newUID)
{
    ProceduralMaterialData* request = s_CurrentPackingRequest;
    if (request == nullptr)
        return;
    if (kind == 0)
    {
        for (ProceduralOutputDesc& output : request->m_Outputs)
        {
            if (output.PackageUID() == previousUID)
                output.SetLinkedUID(newUID);
            // The high half of m_AlphaSourceUID is the package UID and the low half the linked
            // one. With 0x0000000700000007, previous 7 and new 12, the result is
            // 0x000000070000000C, so a later collision on 7 still matches.
            if (std::uint32_t(output.m_AlphaSourceUID >> 32) == previousUID)
                output.m_AlphaSourceUID = (output.m_AlphaSourceUID & ~0xFFFFFFFFull) | newUID;
        }
        return;
    }
    for (SubstanceInput& input : request->m_Inputs)
    {
        if (input.internalIdentifier == previousUID)
        {
            input.linkedIdentifier = newUID;
            return;
        }
    }
}

bool IsEngineSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

void LogError(const std::string& message, std::int32_t instanceID)
{
    // The file and line logged are those of this helper, whoever calls it, so the message text has
    // to tell which step failed.
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// The flag outlasts the batch: PackSubstances passes over a broken request and StartComputation
// returns at once for it.
void MarkBroken(std::vector<ProceduralMaterialData*>& requests)
{
    for (ProceduralMaterialData* request : requests)
        request->m_Flags |= kSubstanceBroken;
}

// A texture format without a case here is computed as raw pixels, so a new compressed format needs
// its own case.
int EngineFormatToKitFormat(int textureFormat)
{
    switch (textureFormat)
    {
    case 10: return kKitFormatDXT1;
    case 12: return kKitFormatDXT5;
    case 32:
    case 33: return kKitFormatPVRTC4;
    case 34: return kKitFormatETC1;
    default: return kKitFormatRaw;
    }
}

ChannelSource Channel(std::uint32_t uid, int channel, float low, float high)
{
    return ChannelSource{uid, channel, low, high};
}

// Links a package's assembly alone to learn its inputs' UIDs (data stored
// without them).
bool LearnInputUIDs(SubstanceSystem& system, ProceduralMaterialData& request)
{
    // Works on a linker context of its own with no collision callback, so this trial link cannot
    // renumber the request being packed. Each step runs only while ok holds, and both linker
    // objects are released at the end on success and failure alike.
    SubstancePackageData* package = request.GetPackageData();
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    bool ok = package != nullptr && CreateLinkerContext(kLinkerVersion, kLinkerTarget, &context) == kKitOk &&
              CreateLinkerHandle(context, &linker) == kKitOk &&
              PushAssemblyMemory(linker, package->GetAssemblyData(), package->GetAssemblySize()) == kKitOk;
    // Every graph output of the package, so the link has something to keep.
    Package parsed;
    std::string error;
    ok = ok && ReadPackage(package->GetAssemblyData(), package->GetAssemblySize(), parsed, error);
    const void* linked = nullptr;
    std::size_t size = 0;
    if (ok)
    {
        ok = SelectOutputs(linker, kSelectStart, 0) == kKitOk;
        for (const Graph& graph : parsed.graphs)
        {
            for (const OutputDesc& output : graph.outputs)
            {
                // Each channel is taken from itself over the full 0 to 1 range, so the shuffle
                // changes nothing and only yields a UID that can be selected.
                ChannelTable table;
                for (int c = 0; c < 4; ++c)
                    table.channels[c] = Channel(output.uid, c, 0, 1);
                std::uint32_t uid = 0;
                ok = ok && ShuffleOutput(linker, &uid, kKitFormatRaw, 1, 2, table) == kKitOk &&
                     SelectOutputs(linker, kSelectKeep, uid) == kKitOk;
            }
        }
        ok = ok && Link(linker, &linked, &size) == kKitOk;
    }
    EngineHandle* handle = nullptr;
    if (ok && HandleInit(&handle, system.GetEngineContext(), linked, size, nullptr) == kKitOk)
    {
        // The stored internalIndex is the input's position in the package linked alone, which is
        // why it can be used directly here. PackSubstances later replaces it with the position in
        // the batch's binary.
        for (SubstanceInput& input : request.m_Inputs)
        {
            InputDescRecord desc;
            if (GetInputDesc(handle, input.internalIndex, &desc) == kKitOk)
                input.internalIdentifier = desc.uid;
        }
        // The handle was built on the linker's result, so it is released before the linker is.
        ReleaseEngineHandle(handle);
    }
    else
    {
        ok = false;
    }
    ReleaseLinkerHandle(linker);
    ReleaseLinkerContext(context);
    return ok;
}
} // namespace

// Declares in the linker, for each output, a new output whose four channels are picked from the
// graph's outputs, and makes that the output's linked UID. Stops at the first failure and returns
// the kit's code; outputs handled before it keep their new UIDs. The linked UIDs must have been
// reset and the assembly pushed beforehand.
int ShuffleOutputs(LinkerHandle* linker, std::vector<ProceduralOutputDesc>& outputs, std::vector<SubstanceInput>& inputs)
{
    for (ProceduralOutputDesc& output : outputs)
    {
        // The UID before the shuffle is kept here because SetLinkedUID below overwrites it with
        // that of the declared output.
        output.shuffleSourceUID = output.LinkedUID();
        const std::uint32_t self = output.LinkedUID();
        ChannelTable table;
        ChannelSource red, green, blue, alpha;
        if (output.usageMode == 3)
        {
            // Low 1 and high 0 reverse a channel, so 0.25 becomes 0.75. All three colours take the
            // reversed channel 1 and alpha takes channel 0 unchanged. The ranges count only with
            // useLevels set.
            red = green = blue = Channel(self, 1, 1, 0);
            alpha = Channel(self, 0, 0, 1);
            table.useLevels = 1;
        }
        else if (output.usageMode == 4)
        {
            // Channels stay in place and only green is reversed; useLevels is needed for that one
            // channel.
            red = Channel(self, 0, 0, 1);
            green = Channel(self, 1, 1, 0);
            blue = Channel(self, 2, 0, 1);
            alpha = Channel(self, 3, 0, 1);
            table.useLevels = 1;
        }
        else
        {
            red = Channel(self, 0, 0, 1);
            green = Channel(self, 1, 0, 1);
            blue = Channel(self, 2, 0, 1);
            const std::uint32_t alphaLinked = std::uint32_t(output.m_AlphaSourceUID);
            // The low half holds the alpha source's UID as it was before any shuffle, so it does
            // not matter whether that output comes earlier or later in the list. Without an alpha
            // source, or with a zero UID, the output supplies its own alpha.
            const std::uint32_t alphaSource = output.AlphaSource != 0 && alphaLinked != 0 ? alphaLinked : self;
            // A grayscale source has its value in channel 0; any other gives its fourth channel.
            alpha = Channel(alphaSource, output.AlphaSourceIsGrayscale ? 0 : 3, 0, 1);
            if (output.m_AlphaSourceIsInverted)
            {
                alpha.levelLow = 1;
                alpha.levelHigh = 0;
                table.useLevels = 1;
            }
        }
        // ARGB textures take their bytes alpha first.
        if (output.textureFormat == 5)
        {
            table.channels[0] = alpha;
            table.channels[1] = red;
            table.channels[2] = green;
            table.channels[3] = blue;
        }
        else
        {
            table.channels[0] = red;
            table.channels[1] = green;
            table.channels[2] = blue;
            table.channels[3] = alpha;
        }
        std::uint32_t declared = 0;
        const int result =
            ShuffleOutput(linker, &declared, EngineFormatToKitFormat(output.textureFormat), output.m_Mipmaps, 2, table);
        if (result != kKitOk)
            return result;
        // From here on the linked UID names the shuffled output, which is what PackSubstances
        // selects and ApplyOutputs pushes.
        output.SetLinkedUID(declared);
        if (output.AlphaSource != 0)
        {
            const std::uint32_t alphaPackageUID = std::uint32_t(output.m_AlphaSourceUID >> 32);
            for (SubstanceInput& input : inputs)
            {
                // An input that alters the alpha source now alters this output too, or its alpha
                // would go stale. If an input alters output 7 and output 9 takes its alpha from 7,
                // the input's set grows from {7} to {7, 9}. The set holds package UIDs, so packing
                // again adds nothing new.
                if (input.alteredTexturesUID.count(alphaPackageUID) != 0)
                    input.alteredTexturesUID.insert(output.PackageUID());
            }
        }
    }
    return kKitOk;
}

// Runs in stages: push and shuffle each request, select the outputs to keep, link or reuse a
// stored binary, create the engine handle, then find each input's index in it. A failure that
// concerns one request marks it broken and the others go on; a failure of a shared stage marks the
// whole batch.
void SubstanceSystem::PackSubstances(std::vector<ProceduralMaterialData*>& requests)
{
    if (requests.empty())
        return;
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    if (CreateLinkerContext(kLinkerVersion, kLinkerTarget, &context) != kKitOk ||
        SetLinkerCallback(context, kCallbackUIDCollision, &OnUIDCollision) != kKitOk ||
        CreateLinkerHandle(context, &linker) != kKitOk)
    {
        LogError("Failed to initialize substance linker", 0);
        MarkBroken(requests);
        ReleaseLinkerContext(context);
        return;
    }

    std::vector<ProceduralMaterialData*> batch;
    for (ProceduralMaterialData* request : requests)
    {
        // Requests passed over here get no linked data, and StartComputation treats missing data
        // as nothing to do.
        if (request->HasFlag(kSubstanceBroken) ||
            request->GetLoadingBehavior() == ProceduralLoadingBehavior::BakeAndDiscard)
            continue;
        SubstancePackageData* package = request->GetPackageData();
        if (package == nullptr)
        {
            request->m_Flags |= kSubstanceBroken;
            continue;
        }
        // Has to be set before the push and the shuffle, as the collision callback changes this
        // request's UIDs during linker calls.
        s_CurrentPackingRequest = request;
        // An earlier packing left the UIDs of its shuffled outputs here; each packing has to start
        // again from the package's own.
        for (ProceduralOutputDesc& output : request->m_Outputs)
            output.SetLinkedUID(output.PackageUID());
        // The first input stands for all: a zero identifier there means the data was stored
        // without UIDs, and LearnInputUIDs fills in every input.
        if (!request->m_Inputs.empty() && request->m_Inputs[0].internalIdentifier == 0 &&
            !LearnInputUIDs(*this, *request))
        {
            LogError("Failed to initialize substance linker", request->m_MaterialInstanceID);
            request->m_Flags |= kSubstanceBroken;
            continue;
        }
        // Must come before the push, which may renumber linkedIdentifier through the callback;
        // internalIdentifier stays as the key for that search.
        for (SubstanceInput& input : request->m_Inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralOutputDesc& output : request->m_Outputs)
        {
            const std::uint32_t alphaPackageUID = std::uint32_t(output.m_AlphaSourceUID >> 32);
            output.m_AlphaSourceUID = (output.m_AlphaSourceUID & ~0xFFFFFFFFull) | alphaPackageUID;
        }

        // Each instance of a graph in the batch needs its own copy.
        if (!package->m_PushedInBatch || package->m_BatchPrototypeNames.count(request->m_PrototypeName) != 0)
        {
            // For requests on graphs A, A and B of one package the assembly is pushed twice. The
            // second A collides with the first and gets new UIDs through the callback, while B is
            // new to the batch and uses the first copy under the package's own UIDs.
            if (PushAssemblyMemory(linker, package->GetAssemblyData(), package->GetAssemblySize()) != kKitOk)
            {
                LogError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                         request->m_MaterialInstanceID);
                request->m_Flags |= kSubstanceBroken;
                continue;
            }
            package->m_PushedInBatch = true;
        }
        package->m_BatchPrototypeNames.insert(request->m_PrototypeName);

        // A request that fails here never joins the batch, so what it has already pushed or
        // declared in the linker is not selected for it.
        if (const int result = ShuffleOutputs(linker, request->m_Outputs, request->m_Inputs); result != kKitOk)
        {
            LogError(Format("Failed to pack substance (ShuffleOutputs, %d)", result), request->m_MaterialInstanceID);
            request->m_Flags |= kSubstanceBroken;
            continue;
        }
        // The size and seed become constants of the linked binary, so they can no longer be pushed
        // as inputs. This is why the index search below tolerates their absence and ApplyInputs
        // does not push them.
        if (request->HasFlag(kSubstanceConstantsFused))
        {
            for (const SubstanceInput& input : request->m_Inputs)
            {
                if (!IsEngineSizeOrSeed(input.name))
                    continue;
                std::int32_t value[4];
                for (int c = 0; c < 4; ++c)
                    value[c] = TruncateToInt(input.value.scalar[c]);
                if (SetConstantInput(linker, input.linkedIdentifier, value) != kKitOk)
                    break;
            }
        }
        batch.push_back(request);
    }
    s_CurrentPackingRequest = nullptr;

    if (!batch.empty() && SelectOutputs(linker, kSelectStart, 0) != kKitOk)
    {
        LogError("Failed to pack substances (substanceLinkerHandleSelectOutputs)", 0);
        MarkBroken(batch);
        batch.clear();
    }
    // Runs backwards because a failing request is erased on the way: with three entries, erasing
    // index 1 moves only the last one, already handled, and the loop goes on to index 0.
    for (std::size_t i = batch.size(); i-- > 0;)
    {
        ProceduralMaterialData* request = batch[i];
        for (const ProceduralOutputDesc& output : request->m_Outputs)
        {
            if (const int result = SelectOutputs(linker, kSelectKeep, output.LinkedUID()); result != kKitOk)
            {
                LogError(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", result),
                         request->m_MaterialInstanceID);
                request->m_Flags |= kSubstanceBroken;
                batch.erase(batch.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }

    // Walks all requests and not just the batch, since a request dropped along the way may have
    // marked its package as pushed; a mark left behind would make the next batch skip a needed
    // push. It also releases the linker, so the linked bytes must be copied before it runs.
    auto finishBatch = [&] {
        for (ProceduralMaterialData* request : requests)
        {
            if (SubstancePackageData* package = request->GetPackageData())
            {
                package->m_PushedInBatch = false;
                package->m_BatchPrototypeNames.clear();
            }
        }
        ReleaseLinkerHandle(linker);
        ReleaseLinkerContext(context);
    };
    if (batch.empty())
    {
        finishBatch();
        return;
    }

    ProceduralMaterialData* first = batch.front();
    // The package's store is keyed by one prototype name, so only a binary linked for a single
    // request can go there; one linked for several holds the outputs of them all.
    const bool storedAlone = batch.size() == 1 && first->HasFlag(kSubstanceUseStoredLinkedData);
    SubstancePackageData* firstPackage = first->GetPackageData();
    const void* binary = nullptr;
    std::size_t binarySize = 0;
    bool ownedByPackage = false;
    bool failed = false;
    // Only the link itself is saved. The push and shuffle above are still needed, because inputs
    // and outputs are looked up in the stored binary by the linked UIDs they produce.
    if (storedAlone && firstPackage->HasLinkedData(first->m_PrototypeName))
    {
        binary = firstPackage->GetLinkedData(first->m_PrototypeName);
        binarySize = firstPackage->GetLinkedDataSize(first->m_PrototypeName);
        ownedByPackage = true;
    }
    else
    {
        const void* linked = nullptr;
        std::size_t linkedSize = 0;
        // The result belongs to the linker, so each path below copies it, either into the
        // package's store or into a block of the batch's own.
        if (Link(linker, &linked, &linkedSize) != kKitOk)
        {
            LogError("Failed to pack substances (substanceLinkerHandleLink)", first->m_MaterialInstanceID);
            failed = true;
        }
        else if (storedAlone && firstPackage->SaveLinkedData(first->m_PrototypeName, linked, linkedSize))
        {
            binary = firstPackage->GetLinkedData(first->m_PrototypeName);
            binarySize = linkedSize;
            ownedByPackage = true;
        }
        else
        {
            if (storedAlone)
                ReportLogEntry(Format("Failed to save SBSBIN data for material %s", first->m_PrototypeName.c_str())
                                   .c_str(),
                               0, __FILE__, __LINE__, kLogModeWarning, first->m_MaterialInstanceID);
            // Reached for a batch of several requests, or when the store could not take a lone
            // one's binary; the request can still run from a private copy.
            void* copy = LabelledAlloc(linkedSize, 32, kMemSubstance, kAllocReturnNullOnFailure, __FILE__, __LINE__);
            if (copy == nullptr)
            {
                LogError("Could not allocate memory for Substance linked data", first->m_MaterialInstanceID);
                failed = true;
            }
            else
            {
                std::memcpy(copy, linked, linkedSize);
                binary = copy;
                binarySize = linkedSize;
            }
        }
    }
    // Called before the failure test so that the linker and the packages' batch state are cleaned
    // up on both paths.
    finishBatch();
    if (failed)
    {
        MarkBroken(batch);
        return;
    }
    SubstanceLinkedData* linkedData = SubstanceLinkedData::Create(binary, binarySize, ownedByPackage);
    if (linkedData == nullptr)
    {
        LogError("Could not allocate memory for Substance data (PackSubstances)", first->m_MaterialInstanceID);
        // With no record to take it over, the private copy is still this function's to free. A
        // binary in the package's store stays there for later use.
        if (!ownedByPackage)
            LabelledFree(const_cast<void*>(binary), kMemSubstance);
        MarkBroken(batch);
        return;
    }
    if (HandleInit(&linkedData->m_EngineHandle, m_EngineContext, binary, binarySize, nullptr) != kKitOk)
    {
        // Cleared so that the release below does not find a handle that was never set up.
        linkedData->m_EngineHandle = nullptr;
        LogError("Failed to pack substances (substanceHandleInit)", first->m_MaterialInstanceID);
        MarkBroken(batch);
        linkedData->Release();
        return;
    }
    for (ProceduralMaterialData* request : batch)
    {
        bool missing = false;
        for (SubstanceInput& input : request->m_Inputs)
        {
            // Linking may place a request's inputs anywhere among those of the batch, so the index
            // is searched by UID. With engine inputs 5, 9 and 12, a linkedIdentifier of 12 gives
            // index 2. The search ends at the first index without a description, and -1 means not
            // found.
            input.internalIndex = std::uint32_t(-1);
            InputDescRecord desc;
            for (unsigned index = 0; GetInputDesc(linkedData->m_EngineHandle, index, &desc) == kKitOk; ++index)
            {
                if (desc.uid == input.linkedIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            }
            // Only a size or seed fused into the binary may be absent; its index stays -1 and must
            // never reach PushInput.
            const bool fused = request->HasFlag(kSubstanceConstantsFused) && IsEngineSizeOrSeed(input.name);
            if (input.internalIndex == std::uint32_t(-1) && !fused)
                missing = true;
        }
        // A request lacking an input takes no share in the linked data, while the rest of the
        // batch still does.
        if (missing)
        {
            LogError("Failed to pack substances (SubstanceInputDesc)", request->m_MaterialInstanceID);
            request->m_Flags |= kSubstanceBroken;
            continue;
        }
        linkedData->m_Users.fetch_add(1);
        request->m_Flags |= kSubstanceLinkedDataUser;
        request->SetLinkedData(linkedData);
    }
    // The packer's own reference: the record goes here when no request
    // took it.
    linkedData->Release();
}

namespace
{
// Runs twice for a computation. The first pass pushes the real values and gathers the outputs they
// alter; the hint pass pushes no values, only which inputs are likely to change, and clears the
// flags. The flags must survive the first pass, because the second reads them again.
void ApplyInputs(SubstanceSystem& system, ProceduralMaterialData& request, bool& changed, bool hintPass,
                 std::set<std::uint32_t>& alteredOutputs)
{
    EngineHandle* handle = request.GetLinkedData()->m_EngineHandle;
    const bool fusedConstants = request.HasFlag(kSubstanceConstantsFused);
    std::size_t imageIndex = 0;
    for (SubstanceInput& input : request.m_Inputs)
    {
        const bool isImage = input.internalType == kSubstanceInternalTypeImage;
        // Images are matched by order: the second image input uses m_InputImages[1] however many
        // other inputs lie between. The counter moves on before any input is skipped, or later
        // inputs would get the wrong image.
        SubstanceInputImage* image =
            isImage && imageIndex < request.m_InputImages.size() ? &request.m_InputImages[imageIndex] : nullptr;
        if (isImage)
            ++imageIndex;
        // A fused input is not pushed, but a dirty one still goes through the rest, so that its
        // outputs are recomputed and its flags cleared.
        const bool skipped = fusedConstants && IsEngineSizeOrSeed(input.name);
        if (skipped && (input.flags & kSubstanceInputDirty) == 0)
            continue;
        if ((input.flags & kSubstanceInputDirty) != 0)
            changed = true;
        if (hintPass)
        {
            // Once changed is true, the inputs that follow are hinted as well, whatever their own
            // flags, unless marked never to be hinted.
            if ((input.flags & (kSubstanceInputValueChanged | kSubstanceInputSendAsHint)) != 0 || changed)
            {
                if ((input.flags & kSubstanceInputNeverHint) == 0 && !skipped &&
                    PushInput(handle, kPushHint, input.internalIndex, input.internalType, nullptr, nullptr) != kKitOk)
                    system.ReportError("Failed to apply substance input as hint", request.m_MaterialInstanceID, 0);
                changed = true;
                input.flags &= ~kSubstanceInputValueChanged;
            }
            if ((input.flags & kSubstanceInputDirty) != 0)
            {
                changed = true;
                input.flags &= ~kSubstanceInputDirty;
            }
            continue;
        }
        // Image inputs are pushed every time without looking at their flags, so the outputs they
        // alter are gathered every time too.
        const bool send = (input.flags & (kSubstanceInputDirty | kSubstanceInputValueChanged)) != 0 || isImage;
        if (!send)
            continue;
        if (!skipped)
        {
            int result = kKitOk;
            const int type = input.internalType;
            if (type >= 0 && type <= 3)
            {
                result = PushInput(handle, 0, input.internalIndex, type, input.value.scalar, nullptr);
            }
            else if (type == 4 || (type >= 8 && type <= 10))
            {
                // Integer types share the scalar array with the others, so the values are
                // converted before the kit reads them. All four are converted whatever the type's
                // width.
                std::int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = TruncateToInt(input.value.scalar[c]);
                result = PushInput(handle, 0, input.internalIndex, type, values, nullptr);
            }
            else if (isImage)
            {
                // A missing image, like an unsupported type below, leaves result at kKitOk, so it
                // is reported once and not again as a failed push.
                if (image == nullptr)
                    system.ReportError("Failed to apply substance input image", request.m_MaterialInstanceID, 0);
                else
                    result = PushInput(handle, 0, input.internalIndex, type, image, nullptr);
            }
            else
            {
                system.ReportError("Unsupported substance input type", request.m_MaterialInstanceID, 0);
            }
            if (result != kKitOk)
                system.ReportError("Failed to apply substance input", request.m_MaterialInstanceID, 0);
        }
        // Also reached for a fused input and after a failed push: the outputs are still recomputed
        // with whatever the engine holds.
        alteredOutputs.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

// Pushes the outputs that have a texture, are altered and did not come from the cache. Selection
// goes by package UID, but the kit is given linked UIDs, and the system's record map is refilled
// on each pass to lead from those back to the outputs.
void ApplyOutputs(SubstanceSystem& system, ProceduralMaterialData& request, bool& changed, bool hintPass,
                  std::set<std::uint32_t>& alteredOutputs, const std::set<std::uint32_t>& cachedOutputs)
{
    if (!hintPass)
    {
        for (const ProceduralOutputDesc& output : request.m_Outputs)
        {
            // An output never generated has to be computed even if no input changed. The hint pass
            // needs no such test, as it receives the same set.
            if (output.textureInstanceID != 0 && !output.generated)
            {
                alteredOutputs.insert(output.PackageUID());
                changed = true;
            }
        }
    }
    std::map<std::uint32_t, ProceduralOutputDesc*>& records = system.GetOutputRecordsByUID();
    records.clear();
    std::vector<std::uint32_t> collected;
    for (ProceduralOutputDesc& output : request.m_Outputs)
    {
        if (output.textureInstanceID == 0 || alteredOutputs.count(output.PackageUID()) == 0 ||
            cachedOutputs.count(output.PackageUID()) != 0)
            continue;
        records[output.LinkedUID()] = &output;
        collected.push_back(output.LinkedUID());
    }
    // Changes that reach no wanted texture do not count. The hint pass may set changed again from
    // a dirty input, but with the set emptied its own call ends here too and resets it.
    if (collected.empty())
    {
        alteredOutputs.clear();
        changed = false;
        return;
    }
    const unsigned flags = hintPass ? kPushOutputs | kPushHint : kPushOutputs;
    if (const int result = PushOutputs(request.GetLinkedData()->m_EngineHandle, flags, collected.data(),
                                       unsigned(collected.size()), nullptr);
        result != kKitOk)
        system.ReportError("Failed to apply substance texture outputs", request.m_MaterialInstanceID,
                           std::uint32_t(result));
}
} // namespace

// Returns true when the request is broken or has no engine handle, when the cache supplied every
// output, or after a computation whose results were offered to the cache. Returns false when
// nothing had changed.
bool ProceduralMaterialData::StartComputation(ProceduralMaterialData& request,
                                              std::map<std::int32_t, SubstanceOutputImage>& computedOutputs)
{
    if (request.HasFlag(kSubstanceBroken) || request.GetLinkedData() == nullptr ||
        request.GetLinkedData()->m_EngineHandle == nullptr)
        return true;
    SubstanceSystem& system = *GetSubstanceSystem();
    std::set<std::uint32_t> cachedOutputs;
    // A partial load gives false but leaves the UIDs it read in cachedOutputs, and ApplyOutputs
    // then leaves those out, so only the remaining outputs are computed.
    if (LoadFromCache(request, cachedOutputs))
    {
        for (SubstanceInput& input : request.m_Inputs)
            input.flags &= ~kSubstanceInputDirty;
        request.m_Flags &= ~kSubstanceRegenerateAll;
        return true;
    }
    system.ActivateBudget(request.GetLinkedData());
    std::set<std::uint32_t> alteredOutputs;
    bool changed = false;
    // Read before it is cleared, so that one request to regenerate serves a single computation.
    const bool regenerateAll = request.HasFlag(kSubstanceRegenerateAll);
    request.m_Flags &= ~kSubstanceRegenerateAll;
    const bool readable = request.HasFlag(kSubstanceReadable);

    ApplyInputs(system, request, changed, false, alteredOutputs);
    if (regenerateAll || readable)
    {
        // Adds every output whatever the inputs did; ApplyOutputs still drops those without a
        // texture or already read from the cache.
        for (const ProceduralOutputDesc& output : request.m_Outputs)
            alteredOutputs.insert(output.PackageUID());
    }
    // Outputs come after the inputs because ApplyInputs fills the set they are chosen from, and
    // the real pass comes before the hints because the hint pass clears the input flags.
    ApplyOutputs(system, request, changed, false, alteredOutputs, cachedOutputs);
    ApplyInputs(system, request, changed, true, alteredOutputs);
    ApplyOutputs(system, request, changed, true, alteredOutputs, cachedOutputs);
    // Set only now, since ApplyOutputs puts changed back to false when it collects nothing.
    if (regenerateAll || readable)
        changed = true;

    EngineHandle* handle = request.GetLinkedData()->m_EngineHandle;
    if (readable || changed)
    {
        // A failure here is reported but does not stop the computation.
        if (const int result = ApplyResourceSettings(handle, 0); result != kKitOk)
            system.ReportError("Failed to start substance computation", request.m_MaterialInstanceID,
                               std::uint32_t(result));
        system.CountKitCompute();
        Compute(handle);
        // Has to follow Compute, as it stores the computed outputs; cachedOutputs tells it which
        // ones were read from the cache.
        SaveToCache(request, computedOutputs, cachedOutputs);
        return true;
    }
    // The engine still runs on what was pushed, but the run is not counted and nothing goes to the
    // cache.
    Compute(handle);
    return false;
}
