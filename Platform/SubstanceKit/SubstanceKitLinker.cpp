/*
 * Collects graphs from pushed packages in a handle, declares outputs that mix channels of those
 * graphs' outputs, and writes the selected ones with their graphs as one block of bytes. The steps
 * share the handle's state and depend on order: a push fills the graph list and the set of taken
 * UIDs, a declaration may read only outputs already pushed, a selection may name only declared
 * outputs, and Link needs a selection that is not empty. The reader and writer of the byte form
 * must agree field by field. The reader checks all it reads before handing it over, while the
 * writer checks nothing.
 */
#include "Platform/SubstanceKit/SubstanceKitLinker.h"

#include "Platform/SubstanceKit/SubstanceKitInternal.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace SubstanceKit
{
struct LinkerContext
{
    UIDCollisionCallback collision = nullptr;
};

// All the state of one linking job. Graphs and declarations only accumulate; the selection alone
// can be emptied and built again.
struct LinkerHandle
{
    // Borrowed, not owned: releasing the handle leaves it alone. PushAssemblyMemory follows it on
    // a collision, so the context has to outlive the pushes.
    LinkerContext* context = nullptr;
    std::vector<LinkedGraph> graphs;
    std::vector<LinkedOutput> declared;
    // UIDs of declared outputs in the order they were kept, without duplicates. Link writes the
    // outputs in this order.
    std::vector<std::uint32_t> selected;
    // Covers graph inputs, graph outputs and declared outputs together, because ValidateLinked
    // refuses a UID shared between any two of them.
    std::set<std::uint32_t> usedUIDs;
    // The bytes Link last handed out. The next Link replaces them, so a pointer from an earlier
    // call is then stale.
    std::vector<std::uint8_t> linked;

    // The set is sorted, so its last element is the largest UID taken. With 3 and 10 taken the
    // result is 11, and the next call gives 12. An empty set starts at 1, since 0 is not a valid
    // UID. The new UID is marked as taken at once.
    std::uint32_t NewUID()
    {
        const std::uint32_t uid = usedUIDs.empty() ? 1 : *usedUIDs.rbegin() + 1;
        usedUIDs.insert(uid);
        return uid;
    }
    // Looks at graph outputs only, so a declared output cannot serve as the source of another one.
    bool HasGraphOutput(std::uint32_t uid) const
    {
        for (const LinkedGraph& graph : graphs)
        {
            for (const OutputDesc& output : graph.outputs)
            {
                if (output.uid == uid)
                    return true;
            }
        }
        return false;
    }
};

namespace
{
// Exact size of one output record: UID, format and mip count (12 bytes), four channel sources of
// 16 bytes each, and the levels flag, 80 bytes in all. It is 64 bits wide so that a count times
// this size cannot overflow.
constexpr std::uint64_t kLinkedOutputBytes = 4 + 4 + 4 + 4 * (4 + 4 + 4 + 4) + 4;
constexpr int kMaxMipmaps = 16;

// The levels must be finite even when useLevels is 0. Their order is free: a low above the high
// passes.
bool ValidTable(const ChannelTable& table)
{
    for (const ChannelSource& source : table.channels)
    {
        if (source.channel < 0 || source.channel > 3 || !std::isfinite(source.levelLow) ||
            !std::isfinite(source.levelHigh))
            return false;
    }
    return table.useLevels <= 1;
}

bool ValidateLinked(const LinkedPackage& linked, std::string& error)
{
    // Filled from all graphs before any linked output is looked at, so an output may read from any
    // graph in the binary.
    std::set<std::uint32_t> graphOutputs;
    std::set<std::uint32_t> uids;
    for (const LinkedGraph& graph : linked.graphs)
    {
        Package one;
        // Each graph is checked as a package of its own. ValidatePackage refuses two graphs of one
        // name, yet a graph pushed twice yields two copies with the same name, which must pass
        // here.
        one.graphs.push_back(ToPlainGraph(graph));
        if (!ValidatePackage(one, error))
            return false;
        for (const LinkedInput& input : graph.inputs)
        {
            // Repeats within one graph were already refused by ValidatePackage, so a failed insert
            // here means that another graph holds the UID.
            if (!uids.insert(input.desc.uid).second)
            {
                error = "UID " + std::to_string(input.desc.uid) + " is used by two graphs";
                return false;
            }
        }
        for (const OutputDesc& output : graph.outputs)
        {
            if (!uids.insert(output.uid).second)
            {
                error = "UID " + std::to_string(output.uid) + " is used by two graphs";
                return false;
            }
            graphOutputs.insert(output.uid);
        }
    }
    for (const LinkedOutput& output : linked.outputs)
    {
        if (output.uid == 0 || !uids.insert(output.uid).second)
        {
            error = "linked output UID " + std::to_string(output.uid) + " is 0 or used twice";
            return false;
        }
        if (!IsKitFormat(output.kitFormat) || output.mipmaps < 0 || output.mipmaps > kMaxMipmaps ||
            !ValidTable(output.table))
        {
            error = "linked output " + std::to_string(output.uid) + " has a bad format, mip count or channel table";
            return false;
        }
        for (const ChannelSource& source : output.table.channels)
        {
            if (graphOutputs.count(source.outputUID) == 0)
            {
                error = "linked output " + std::to_string(output.uid) + " reads output " +
                        std::to_string(source.outputUID) + ", which no graph has";
                return false;
            }
        }
    }
    return true;
}

// Renames a UID inside one graph copy, operands included.
void RenameInput(LinkedGraph& graph, std::uint32_t from, std::uint32_t to)
{
    for (LinkedInput& input : graph.inputs)
    {
        if (input.desc.uid == from)
            input.desc.uid = to;
    }
    for (OutputDesc& output : graph.outputs)
    {
        for (Operand& operand : output.operands)
        {
            // The inputUID of a constant operand refers to nothing and is not checked by
            // ValidatePackage, so it stays as it is.
            if (operand.fromInput && operand.inputUID == from)
                operand.inputUID = to;
        }
    }
}
} // namespace

// Lets linked graphs go through the package form's WriteGraph and ValidatePackage, so both forms
// share one graph record and one set of rules.
Graph ToPlainGraph(const LinkedGraph& linked)
{
    Graph graph;
    graph.prototypeName = linked.prototypeName;
    for (const LinkedInput& input : linked.inputs)
        graph.inputs.push_back(input.desc);
    graph.outputs = linked.outputs;
    return graph;
}

// The codes have gaps, so this compares against each one instead of a range: 7 passes, 6 and 8 do
// not.
bool IsKitFormat(int format)
{
    return format == kKitFormatRaw || format == kKitFormatDXT1 || format == kKitFormatPVRTC4 ||
           format == kKitFormatETC1 || format == kKitFormatDXT5;
}

// Everything is read into a local package and moved to the caller's only after the last check, so
// on failure linked keeps its old content and error says why.
bool ReadLinkedBinary(const std::uint8_t* data, std::size_t size, LinkedPackage& linked, std::string& error)
{
    error.clear();
    Reader reader(data, data != nullptr ? size : 0);
    std::uint32_t magic = 0, version = 0, graphCount = 0;
    if (!reader.U32(magic) || !reader.U32(version) || !reader.U32(graphCount))
    {
        error = "linked binary ends early";
        return false;
    }
    if (magic != kLinkedMagic || version != kLinkedVersion)
    {
        error = "not a linked binary of this kit";
        return false;
    }
    // 12 bytes is the smallest graph record: an empty name's length and two zero counts. Checking
    // before the resize keeps a tiny binary from asking for a huge allocation: a count of 100
    // needs at least 1200 bytes still unread.
    if (graphCount > kMaxLinkedGraphs || graphCount * std::uint64_t(12) > reader.Remaining())
    {
        error = "graph count " + std::to_string(graphCount) + " does not fit the binary";
        return false;
    }
    LinkedPackage read;
    read.graphs.resize(graphCount);
    for (LinkedGraph& graph : read.graphs)
    {
        Graph plain;
        if (!ReadGraph(reader, plain, error))
        {
            // ReadGraph sets a text for bad content but leaves it empty when the bytes simply run
            // out.
            if (error.empty())
                error = "linked binary ends early";
            return false;
        }
        graph.prototypeName = plain.prototypeName;
        graph.outputs = plain.outputs;
        graph.inputs.resize(plain.inputs.size());
        for (std::size_t i = 0; i < plain.inputs.size(); ++i)
        {
            LinkedInput& input = graph.inputs[i];
            input.desc = plain.inputs[i];
            // The fusing data follows the whole graph record, as one flag and four integers per
            // input in input order.
            std::uint32_t fused = 0;
            if (!reader.U32(fused))
            {
                error = "linked binary ends early";
                return false;
            }
            for (std::int32_t& value : input.fusedValue)
            {
                if (!reader.I32(value))
                {
                    error = "linked binary ends early";
                    return false;
                }
            }
            if (fused > 1)
            {
                error = "input '" + input.desc.name + "' has a bad fused flag";
                return false;
            }
            input.fused = fused == 1;
        }
    }
    std::uint32_t outputCount = 0;
    if (!reader.U32(outputCount) || outputCount > kMaxLinkedOutputs ||
        outputCount * kLinkedOutputBytes > reader.Remaining())
    {
        error = "linked output count does not fit the binary";
        return false;
    }
    read.outputs.resize(outputCount);
    for (LinkedOutput& output : read.outputs)
    {
        // Once ok is false the && chains read nothing more, so a single test after the whole
        // record is enough.
        bool ok = reader.U32(output.uid) && reader.I32(output.kitFormat) && reader.I32(output.mipmaps);
        for (ChannelSource& source : output.table.channels)
        {
            ok = ok && reader.U32(source.outputUID) && reader.I32(source.channel) && reader.F32(source.levelLow) &&
                 reader.F32(source.levelHigh);
        }
        ok = ok && reader.U32(output.table.useLevels);
        if (!ok)
        {
            error = "linked binary ends early";
            return false;
        }
    }
    if (!reader.AtEnd())
    {
        error = "bytes after the last linked output";
        return false;
    }
    if (!ValidateLinked(read, error))
        return false;
    linked = std::move(read);
    return true;
}

// Must write the fields in the order ReadLinkedBinary takes them. Signed values go out as their
// bit pattern, so -1 becomes four FF bytes and I32 gives -1 back. The rules of ValidateLinked are
// not applied here; they are met when the bytes are read.
std::vector<std::uint8_t> WriteLinkedBinary(const LinkedPackage& linked)
{
    std::vector<std::uint8_t> bytes;
    PutU32(bytes, kLinkedMagic);
    PutU32(bytes, kLinkedVersion);
    PutU32(bytes, static_cast<std::uint32_t>(linked.graphs.size()));
    for (const LinkedGraph& graph : linked.graphs)
    {
        WriteGraph(bytes, ToPlainGraph(graph));
        for (const LinkedInput& input : graph.inputs)
        {
            PutU32(bytes, input.fused ? 1 : 0);
            for (std::int32_t value : input.fusedValue)
                PutU32(bytes, static_cast<std::uint32_t>(value));
        }
    }
    PutU32(bytes, static_cast<std::uint32_t>(linked.outputs.size()));
    for (const LinkedOutput& output : linked.outputs)
    {
        PutU32(bytes, output.uid);
        PutU32(bytes, static_cast<std::uint32_t>(output.kitFormat));
        PutU32(bytes, static_cast<std::uint32_t>(output.mipmaps));
        for (const ChannelSource& source : output.table.channels)
        {
            PutU32(bytes, source.outputUID);
            PutU32(bytes, static_cast<std::uint32_t>(source.channel));
            PutF32(bytes, source.levelLow);
            PutF32(bytes, source.levelHigh);
        }
        PutU32(bytes, output.table.useLevels);
    }
    return bytes;
}

// Version and target must match exactly. On failure *context is not touched; on success the caller
// owns the context and frees it with ReleaseLinkerContext.
int CreateLinkerContext(unsigned version, unsigned target, LinkerContext** context)
{
    if (context == nullptr)
        return kKitInvalidArgument;
    if (version != kLinkerVersion || target != kLinkerTarget)
        return kKitBadVersion;
    *context = new LinkerContext();
    return kKitOk;
}

int SetLinkerCallback(LinkerContext* context, int kind, UIDCollisionCallback callback)
{
    if (context == nullptr || kind != kCallbackUIDCollision)
        return kKitInvalidArgument;
    // Null is allowed and turns the reports off; colliding UIDs are still renamed.
    context->collision = callback;
    return kKitOk;
}

int CreateLinkerHandle(LinkerContext* context, LinkerHandle** handle)
{
    if (context == nullptr || handle == nullptr)
        return kKitInvalidArgument;
    *handle = new LinkerHandle();
    (*handle)->context = context;
    return kKitOk;
}

// The package is read and checked in full before the handle changes, so a bad one adds no graph.
// Example: a graph with input 1 and output 2 is pushed twice. For the second copy output 2 becomes
// 3, input 1 becomes 4, and operands that named 1 now name 4. The reason for a refusal is not
// passed on, only kKitBadPackage.
int PushAssemblyMemory(LinkerHandle* handle, const void* data, std::size_t size)
{
    if (handle == nullptr || data == nullptr)
        return kKitInvalidArgument;
    Package package;
    std::string error;
    if (!ReadPackage(static_cast<const std::uint8_t*>(data), size, package, error))
        return kKitBadPackage;
    for (const Graph& graph : package.graphs)
    {
        LinkedGraph copy;
        copy.prototypeName = graph.prototypeName;
        copy.outputs = graph.outputs;
        for (const InputDesc& input : graph.inputs)
            copy.inputs.push_back(LinkedInput{input, false, {}});
        // A graph already in the handle: its copy gets fresh UIDs, told to
        // the caller one by one, outputs first.
        for (OutputDesc& output : copy.outputs)
        {
            if (handle->usedUIDs.count(output.uid) == 0)
                continue;
            const std::uint32_t fresh = handle->NewUID();
            if (handle->context->collision != nullptr)
                handle->context->collision(0, output.uid, fresh);
            // Operands refer to inputs only, so a renamed output needs no further change in the
            // copy, unlike an input, which goes through RenameInput.
            output.uid = fresh;
        }
        for (std::size_t i = 0; i < copy.inputs.size(); ++i)
        {
            const std::uint32_t uid = copy.inputs[i].desc.uid;
            if (handle->usedUIDs.count(uid) == 0)
                continue;
            const std::uint32_t fresh = handle->NewUID();
            if (handle->context->collision != nullptr)
                handle->context->collision(1, uid, fresh);
            RenameInput(copy, uid, fresh);
        }
        for (const LinkedInput& input : copy.inputs)
            handle->usedUIDs.insert(input.desc.uid);
        for (const OutputDesc& output : copy.outputs)
            handle->usedUIDs.insert(output.uid);
        handle->graphs.push_back(std::move(copy));
    }
    return kKitOk;
}

// *newUID is written only on success. All four channels must name an output of a pushed graph, by
// its UID after any renaming. The declaration reaches a binary only once SelectOutputs keeps it.
int ShuffleOutput(LinkerHandle* handle, std::uint32_t* newUID, int kitFormat, int mipmaps, int options,
                  const ChannelTable& table)
{
    (void)options;
    if (handle == nullptr || newUID == nullptr)
        return kKitInvalidArgument;
    if (!IsKitFormat(kitFormat) || mipmaps < 0 || mipmaps > kMaxMipmaps)
        return kKitBadFormat;
    if (!ValidTable(table))
        return kKitInvalidArgument;
    for (const ChannelSource& source : table.channels)
    {
        if (!handle->HasGraphOutput(source.outputUID))
            return kKitUnknownUID;
    }
    LinkedOutput output;
    // Taken from the same set as the graphs' UIDs, so a graph pushed later that uses this number
    // is renamed.
    output.uid = handle->NewUID();
    output.kitFormat = kitFormat;
    output.mipmaps = mipmaps;
    output.table = table;
    handle->declared.push_back(output);
    *newUID = output.uid;
    return kKitOk;
}

// value must point to four integers; all four are copied whatever the input's type. A second call
// replaces the constant, and no function here undoes the fusing.
int SetConstantInput(LinkerHandle* handle, std::uint32_t inputUID, const std::int32_t value[4])
{
    if (handle == nullptr || value == nullptr)
        return kKitInvalidArgument;
    for (LinkedGraph& graph : handle->graphs)
    {
        for (LinkedInput& input : graph.inputs)
        {
            if (input.desc.uid != inputUID)
                continue;
            input.fused = true;
            std::copy(value, value + 4, input.fusedValue);
            return kKitOk;
        }
    }
    return kKitUnknownUID;
}

// kSelectStart empties the selection and ignores uid. kSelectKeep adds one declared output; the
// UID of a graph output is unknown here.
int SelectOutputs(LinkerHandle* handle, int mode, std::uint32_t uid)
{
    if (handle == nullptr)
        return kKitInvalidArgument;
    if (mode == kSelectStart)
    {
        handle->selected.clear();
        return kKitOk;
    }
    if (mode != kSelectKeep)
        return kKitInvalidArgument;
    for (const LinkedOutput& output : handle->declared)
    {
        if (output.uid == uid)
        {
            // Keeping an output twice succeeds but lists it once. Listed twice, it would be
            // written twice, and ReadLinkedBinary would refuse the repeated UID.
            if (std::find(handle->selected.begin(), handle->selected.end(), uid) == handle->selected.end())
                handle->selected.push_back(uid);
            return kKitOk;
        }
    }
    return kKitUnknownUID;
}

// Graphs, declarations and selection are left as they are, so the caller may select anew and link
// again.
int Link(LinkerHandle* handle, const void** data, std::size_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kKitInvalidArgument;
    if (handle->selected.empty())
        return kKitNothingSelected;
    LinkedPackage linked;
    std::set<std::uint32_t> sources;
    for (std::uint32_t uid : handle->selected)
    {
        for (const LinkedOutput& output : handle->declared)
        {
            if (output.uid != uid)
                continue;
            linked.outputs.push_back(output);
            for (const ChannelSource& source : output.table.channels)
                sources.insert(source.outputUID);
        }
    }
    // Only the graphs the selection reads.
    for (const LinkedGraph& graph : handle->graphs)
    {
        // One output that is read brings in the whole graph, with all its inputs and outputs.
        // Graphs keep the order they were pushed in.
        const bool read = std::any_of(graph.outputs.begin(), graph.outputs.end(),
                                      [&](const OutputDesc& output) { return sources.count(output.uid) != 0; });
        if (read)
            linked.graphs.push_back(graph);
    }
    handle->linked = WriteLinkedBinary(linked);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kKitOk;
}

// Also frees the bytes that Link handed out, so they must be used or copied before this. The
// context remains the caller's to release.
void ReleaseLinkerHandle(LinkerHandle* handle)
{
    delete handle;
}

void ReleaseLinkerContext(LinkerContext* context)
{
    delete context;
}
} // namespace SubstanceKit
