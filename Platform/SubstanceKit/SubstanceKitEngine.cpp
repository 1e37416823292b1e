/*
 * Turns queued output UIDs into finished, encoded images. HandleInit parses a linked binary and
 * seeds the handle's value map with defaults and fused constants; PushInput then overwrites values
 * and PushOutputs queues UIDs, neither computing anything. Compute empties the queue, generates
 * the graph outputs that the queued outputs read, shuffles their channels, and encodes each mip
 * level into memory it hands to the callback. A handle points at its context without owning it, so
 * the context must still exist whenever Compute runs.
 */
#include "Platform/SubstanceKit/SubstanceKitEngine.h"

#include "Platform/SubstanceKit/SubstanceKitEncode.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SubstanceKit
{
// Keeps its own copy of the callbacks, so the caller's struct need not outlive
// CreateEngineContext.
struct EngineContext
{
    EngineCallbacks callbacks;
};

struct EngineHandle
{
    EngineContext* context = nullptr;
    LinkedPackage linked;
    // The inputs the binary leaves free, in graph order.
    struct FreeInput
    {
        // Indices into linked.graphs and into that graph's inputs. They stay valid because linked
        // is not changed after HandleInit.
        std::size_t graph;
        std::size_t input;
    };
    // The position in this list is the index GetInputDesc and PushInput take; fused inputs have
    // none.
    std::vector<FreeInput> inputs;
    // Current values by input UID (fused inputs hold their constants).
    std::map<std::uint32_t, std::array<float, 4>> values;
    // The raw pointers given to PushInput for image inputs. What they point to is not copied, so
    // it must stay valid until Compute has handed it to the image callback.
    std::map<std::uint32_t, const void*> imageRecords;
    // Holds no duplicates and keeps push order. Compute takes the whole list, including outputs
    // that then fail.
    std::vector<std::uint32_t> queued;
    unsigned hints = 0;
    HardwareResources resources;
    // Waits here until ApplyResourceSettings copies it to resources, which is what
    // GetHardwareResources returns.
    HardwareResources pendingResources;
};

namespace
{
// The graph and output that a graph output UID names.
bool FindSource(const EngineHandle& handle, std::uint32_t uid, std::size_t& graph, const OutputDesc*& output)
{
    // The first match wins. The returned output points into handle.linked and lives as long as the
    // handle; on false neither result is written.
    for (std::size_t g = 0; g < handle.linked.graphs.size(); ++g)
    {
        for (const OutputDesc& candidate : handle.linked.graphs[g].outputs)
        {
            if (candidate.uid == uid)
            {
                graph = g;
                output = &candidate;
                return true;
            }
        }
    }
    return false;
}

// One generated graph output at the graph's size.
struct Generated
{
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t[]> rgba;
};

// Whether an output is its first channel's source as generated: each byte
// from its own channel of one source, at the identity levels.
bool IsPassThrough(const ChannelTable& table)
{
    // Levels rule out the shortcut by being switched on at all; their values are not compared with
    // the identity.
    if (table.useLevels != 0)
        return false;
    for (int c = 0; c < 4; ++c)
    {
        // Sources (A,0) (A,1) (A,2) (A,3) pass. With red and blue swapped, channel 0 reads (A,2)
        // and the test fails at once.
        if (table.channels[c].outputUID != table.channels[0].outputUID || table.channels[c].channel != c)
            return false;
    }
    return true;
}

// Whether the declared output of this UID reads the graph output source.
bool UsesSource(const EngineHandle& handle, std::uint32_t declaredUID, std::uint32_t source)
{
    // The search goes on after a declaration that does not read the source. A true result only
    // makes Compute keep the generated pixels instead of writing them straight to the output.
    for (const LinkedOutput& output : handle.linked.outputs)
    {
        if (output.uid != declaredUID)
            continue;
        for (const ChannelSource& channel : output.table.channels)
        {
            if (channel.outputUID == source)
                return true;
        }
    }
    return false;
}

// Fills each byte of the output from its channel's source, through its levels.
void Shuffle(const ChannelTable& table, std::map<std::uint32_t, Generated>& generated, int width, int height,
             std::uint8_t* level)
{
    // Levels as a table of the 256 byte values, per channel.
    std::array<std::array<std::uint8_t, 256>, 4> levels;
    // Pointers into the map stay valid while the loop looks up further entries, as std::map does
    // not move its nodes. The lookup would insert an empty entry for a missing source, so Compute
    // must have generated all four before calling.
    const Generated* from[4];
    bool sameSize = true;
    for (int c = 0; c < 4; ++c)
    {
        const ChannelSource& source = table.channels[c];
        from[c] = &generated[source.outputUID];
        sameSize = sameSize && from[c]->width == width && from[c]->height == height;
        // The float formula runs 256 times per channel instead of once per pixel. With levelLow 1
        // and levelHigh 0 it inverts: byte 51 is 0.2, becomes 0.8 and is stored as 204.
        for (int v = 0; v < 256; ++v)
            levels[std::size_t(c)][std::size_t(v)] =
                table.useLevels != 0
                    ? ColorToByte(source.levelLow + (source.levelHigh - source.levelLow) * (float(v) / 255.0f))
                    : std::uint8_t(v);
    }
    if (sameSize)
    {
        // One pass writing whole pixels.
        const std::size_t count = std::size_t(width) * height;
        const std::uint8_t* in[4];
        // Each pointer starts on the byte of the wanted channel, so steps of 4 stay on that
        // channel.
        for (int c = 0; c < 4; ++c)
            in[c] = from[c]->rgba.get() + table.channels[c].channel;
        if (table.useLevels == 0)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                std::uint8_t* out = level + i * 4;
                out[0] = in[0][i * 4];
                out[1] = in[1][i * 4];
                out[2] = in[2][i * 4];
                out[3] = in[3][i * 4];
            }
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            std::uint8_t* out = level + i * 4;
            out[0] = levels[0][in[0][i * 4]];
            out[1] = levels[1][in[1][i * 4]];
            out[2] = levels[2][in[2][i * 4]];
            out[3] = levels[3][in[3][i * 4]];
        }
        return;
    }
    // Sources differ in size here, so each channel is walked alone with its own scaling.
    for (int c = 0; c < 4; ++c)
    {
        const ChannelSource& source = table.channels[c];
        const Generated& input = *from[c];
        const bool same = input.width == width && input.height == height;
        for (int y = 0; y < height; ++y)
        {
            // Integer scaling that rounds down: 2 source rows over 4 output rows give 0, 0, 1, 1.
            // Since y is below height, sy stays below input.height.
            const std::int64_t sy = same ? y : std::int64_t(y) * input.height / height;
            const std::uint8_t* row = input.rgba.get() + std::size_t(sy) * input.width * 4 + source.channel;
            std::uint8_t* out = level + std::size_t(y) * width * 4 + c;
            for (int x = 0; x < width; ++x)
            {
                const std::int64_t sx = same ? x : std::int64_t(x) * input.width / width;
                // Without levels the table maps each byte to itself, so this line serves both
                // cases.
                out[std::size_t(x) * 4] = levels[std::size_t(c)][row[sx * 4]];
            }
        }
    }
}

// The 2x2 box filter of one level into the next (sides halve, at least 1).
std::vector<std::uint8_t> HalfLevel(const std::uint8_t* level, int width, int height)
{
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    std::vector<std::uint8_t> half(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // The clamp matters when a side is already 1: both samples then read the same column
            // or row. An odd side loses its last column or row: width 5 gives 2 pixels, from
            // columns 0-1 and 2-3.
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            for (int c = 0; c < 4; ++c)
            {
                const int sum = level[(std::size_t(y0) * width + x0) * 4 + c] + level[(std::size_t(y0) * width + x1) * 4 + c] +
                                level[(std::size_t(y1) * width + x0) * 4 + c] + level[(std::size_t(y1) * width + x1) * 4 + c];
                // Adding 2 rounds to nearest instead of down: samples 1, 1, 0, 0 sum to 2 and give
                // 1.
                half[(std::size_t(y) * w + x) * 4 + c] = std::uint8_t((sum + 2) / 4);
            }
        }
    }
    return half;
}

// The longer side decides, as the shorter one stays at 1 once it gets there: 256x64 has 9 levels,
// from 256x64 to 1x1.
int FullChain(int width, int height)
{
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}
} // namespace

// allocate and outputCompleted are required because Compute calls them unchecked; inputImage may
// be null, which leaves image inputs empty.
int CreateEngineContext(const EngineCallbacks& callbacks, EngineContext** context)
{
    if (context == nullptr || callbacks.allocate == nullptr || callbacks.outputCompleted == nullptr)
        return kKitInvalidArgument;
    *context = new EngineContext{callbacks};
    return kKitOk;
}

// No handle made from this context may compute afterwards, since Compute reads the callbacks
// through it. Null is accepted.
void ReleaseEngineContext(EngineContext* context)
{
    delete context;
}

// Writes *handle only on success. When the binary cannot be read, the half-built handle is deleted
// and the reader's error text is dropped, leaving the caller just the code.
int HandleInit(EngineHandle** handle, EngineContext* context, const void* linked, std::size_t size, void* reserved)
{
    (void)reserved;
    if (handle == nullptr || context == nullptr || linked == nullptr)
        return kKitInvalidArgument;
    auto* made = new EngineHandle();
    std::string error;
    if (!ReadLinkedBinary(static_cast<const std::uint8_t*>(linked), size, made->linked, error))
    {
        delete made;
        return kKitBadLinkedData;
    }
    made->context = context;
    for (std::size_t g = 0; g < made->linked.graphs.size(); ++g)
    {
        const LinkedGraph& graph = made->linked.graphs[g];
        for (std::size_t i = 0; i < graph.inputs.size(); ++i)
        {
            const LinkedInput& input = graph.inputs[i];
            std::array<float, 4> value;
            for (int c = 0; c < 4; ++c)
                value[c] = input.fused ? float(input.fusedValue[c]) : input.desc.defaultValue[c];
            // Values are keyed by UID alone, so inputs of several graphs with the same UID share
            // one value, and the last graph read sets its start value. Each free one still gets
            // its own index.
            made->values[input.desc.uid] = value;
            if (!input.fused)
                made->inputs.push_back(EngineHandle::FreeInput{g, i});
        }
    }
    *handle = made;
    return kKitOk;
}

// Also ends the life of the names that GetInputDesc returned.
void ReleaseEngineHandle(EngineHandle* handle)
{
    delete handle;
}

int GetInputDesc(EngineHandle* handle, unsigned index, InputDescRecord* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kKitInvalidArgument;
    if (index >= handle->inputs.size())
        return kKitBadIndex;
    const EngineHandle::FreeInput& free = handle->inputs[index];
    const InputDesc& input = handle->linked.graphs[free.graph].inputs[free.input].desc;
    desc->uid = input.uid;
    desc->type = input.type;
    // Points into the handle's own string, so it is valid until the handle is released.
    desc->name = input.name.c_str();
    return kKitOk;
}

int PushOutputs(EngineHandle* handle, unsigned flags, const std::uint32_t* uids, unsigned count, void* reserved)
{
    (void)reserved;
    if (handle == nullptr || (uids == nullptr && count != 0) || (flags & kPushOutputs) == 0)
        return kKitInvalidArgument;
    // All UIDs are checked before one is queued, so a call with an unknown UID leaves the queue as
    // it was.
    for (unsigned i = 0; i < count; ++i)
    {
        const bool known = std::any_of(handle->linked.outputs.begin(), handle->linked.outputs.end(),
                                       [&](const LinkedOutput& output) { return output.uid == uids[i]; });
        if (!known)
            return kKitUnknownUID;
    }
    // A hint is validated like a real push, then counted once per call, however many UIDs it
    // lists.
    if ((flags & kPushHint) != 0)
    {
        ++handle->hints;
        return kKitOk;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        // An output queued twice is computed once, at its first position.
        if (std::find(handle->queued.begin(), handle->queued.end(), uids[i]) == handle->queued.end())
            handle->queued.push_back(uids[i]);
    }
    return kKitOk;
}

int PushInput(EngineHandle* handle, unsigned flags, unsigned index, int type, const void* value, void* reserved)
{
    (void)reserved;
    if (handle == nullptr)
        return kKitInvalidArgument;
    if (index >= handle->inputs.size())
        return kKitBadIndex;
    const EngineHandle::FreeInput& free = handle->inputs[index];
    const InputDesc& input = handle->linked.graphs[free.graph].inputs[free.input].desc;
    // The type must match exactly; there is no conversion between types, and hints are held to
    // this too.
    if (type != int(input.type))
        return kKitInvalidArgument;
    // Returns before value is looked at, so a hint may pass null.
    if ((flags & kPushHint) != 0)
    {
        ++handle->hints;
        return kKitOk;
    }
    if (value == nullptr)
        return kKitInvalidArgument;
    if (input.type == ValueType::Image)
    {
        // A later push for the same input replaces the record; the image itself is fetched in
        // Compute.
        handle->imageRecords[input.uid] = value;
        return kKitOk;
    }
    std::array<float, 4>& stored = handle->values[input.uid];
    const int count = ComponentCount(input.type);
    // Only the type's own components are written; the rest keep what HandleInit stored. Integers
    // are held as floats, which is exact up to 16777216 in magnitude.
    for (int c = 0; c < count; ++c)
    {
        stored[c] = IsIntegerType(input.type) ? float(static_cast<const std::int32_t*>(value)[c])
                                              : static_cast<const float*>(value)[c];
    }
    return kKitOk;
}

int SetHardwareResources(EngineHandle* handle, const HardwareResources& resources)
{
    if (handle == nullptr)
        return kKitInvalidArgument;
    handle->pendingResources = resources;
    return kKitOk;
}

int ApplyResourceSettings(EngineHandle* handle, int reserved)
{
    (void)reserved;
    if (handle == nullptr)
        return kKitInvalidArgument;
    handle->resources = handle->pendingResources;
    return kKitOk;
}

const HardwareResources* GetHardwareResources(const EngineHandle* handle)
{
    return handle != nullptr ? &handle->resources : nullptr;
}

unsigned GetHintCount(const EngineHandle* handle)
{
    return handle != nullptr ? handle->hints : 0;
}

// A failing output does not stop the others. The result is the code of the last failure, or kKitOk
// if there was none.
int Compute(EngineHandle* handle)
{
    if (handle == nullptr)
        return kKitInvalidArgument;
    // Taken out before a callback can run, so outputs pushed from inside a callback wait for the
    // next Compute. The clear gives the moved-from vector a definite empty state.
    const std::vector<std::uint32_t> queued = std::move(handle->queued);
    handle->queued.clear();
    const EngineCallbacks& callbacks = handle->context->callbacks;
    // Each graph output is generated once per computation, and each image
    // input fetched once.
    std::map<std::uint32_t, Generated> generated;
    // Keeps what the image callback filled in, including its pixel pointer. Those pixels must stay
    // valid until Compute returns, as a later output may read them again.
    std::map<std::uint32_t, ImageInput> images;
    // The graph, its input values and size for one graph output.
    struct Source
    {
        Graph graph;
        const OutputDesc* output = nullptr;
        InputValues values;
        int width = 0;
        int height = 0;
    };
    // Gathers all that Generate needs for one graph output; false means that no graph has this
    // UID.
    const auto prepare = [&](std::uint32_t outputUID, Source& source) {
        std::size_t graphIndex = 0;
        if (!FindSource(*handle, outputUID, graphIndex, source.output))
            return false;
        const LinkedGraph& linkedGraph = handle->linked.graphs[graphIndex];
        source.graph = ToPlainGraph(linkedGraph);
        for (const LinkedInput& input : linkedGraph.inputs)
        {
            // Every value is copied, not just the operands, because GetOutputSize looks for the
            // size input among them.
            source.values.values[input.desc.uid] = handle->values[input.desc.uid];
            // Only the images this output reads are fetched.
            const bool read = std::any_of(std::begin(source.output->operands), std::end(source.output->operands),
                                          [&](const Operand& operand) {
                                              return operand.fromInput && operand.inputUID == input.desc.uid;
                                          });
            if (input.desc.type != ValueType::Image || !read)
                continue;
            auto image = images.find(input.desc.uid);
            if (image == images.end())
            {
                ImageInput fetched;
                auto record = handle->imageRecords.find(input.desc.uid);
                // Without a callback or a pushed record the image stays empty. A callback that
                // returns false may have filled part of it, hence the reset. The empty result is
                // stored too, so a failed fetch is not tried again in this computation.
                if (callbacks.inputImage != nullptr && record != handle->imageRecords.end() &&
                    !callbacks.inputImage(handle, input.desc.uid, record->second, &fetched, callbacks.user))
                    fetched = ImageInput();
                image = images.emplace(input.desc.uid, fetched).first;
            }
            source.values.images[input.desc.uid] = image->second;
        }
        GetOutputSize(source.graph, source.values, source.width, source.height);
        return true;
    };
    int result = kKitOk;
    for (std::size_t q = 0; q < queued.size(); ++q)
    {
        const std::uint32_t uid = queued[q];
        const LinkedOutput* declared = nullptr;
        for (const LinkedOutput& output : handle->linked.outputs)
        {
            if (output.uid == uid)
                declared = &output;
        }
        if (declared == nullptr)
            continue;
        const std::uint32_t firstSource = declared->table.channels[0].outputUID;
        const bool raw = declared->kitFormat == kKitFormatRaw;
        const bool passThrough = IsPassThrough(declared->table);
        // A RAW output that is one graph output unchanged, needed by no other
        // output of this computation, is generated straight into the memory
        // handed over: the same bytes without the copies.
        const bool direct = raw && passThrough && generated.count(firstSource) == 0 &&
                            std::none_of(queued.begin() + std::ptrdiff_t(q) + 1, queued.end(),
                                         [&](std::uint32_t later) { return UsesSource(*handle, later, firstSource); });
        int width = 0;
        int height = 0;
        Source straight;
        // A direct output leaves no entry in generated, and its pixels go to the receiver. That is
        // why the test above looks through the rest of the queue for another reader.
        if (direct)
        {
            // Generate fails only on an unknown generator (the sizes are
            // bounded): checked before the memory it cannot hand back.
            if (!prepare(firstSource, straight) || std::uint32_t(straight.output->generator) >= kGeneratorKindCount)
            {
                result = kKitBadLinkedData;
                continue;
            }
            width = straight.width;
            height = straight.height;
        }
        else
        {
            // Stops at the first source that fails. Sources finished before it stay in generated,
            // where later outputs can use them.
            bool ok = true;
            for (const ChannelSource& channel : declared->table.channels)
            {
                // Already made, either for an earlier output or for an earlier channel of this
                // one.
                if (generated.count(channel.outputUID) != 0)
                    continue;
                Source source;
                if (!prepare(channel.outputUID, source))
                {
                    ok = false;
                    break;
                }
                Generated made;
                made.width = source.width;
                made.height = source.height;
                // Every generator writes each byte: no need to clear it first.
                made.rgba.reset(new std::uint8_t[std::size_t(made.width) * made.height * 4]);
                if (!Generate(source.graph, *source.output, source.values, made.width, made.height, made.rgba.get()))
                {
                    ok = false;
                    break;
                }
                generated.emplace(channel.outputUID, std::move(made));
            }
            if (!ok)
            {
                result = kKitBadLinkedData;
                continue;
            }
            // The declared output takes the size of its first channel's source;
            // sources of other sizes are sampled at the nearest pixel.
            const Generated& first = generated[firstSource];
            width = first.width;
            height = first.height;
        }

        const int full = FullChain(width, height);
        // 0 asks for the full chain and larger requests are cut to it: 12 levels of a 256x256
        // image become 9.
        const int mipCount = declared->mipmaps == 0 ? full : std::min(declared->mipmaps, full);
        std::size_t total = 0;
        // Halves the sides just as the encoding loop does, so the offsets there end exactly at
        // total. A RAW 4x2 image has levels of 8, 2 and 1 pixels, 44 bytes in all.
        for (int m = 0, w = width, h = height; m < mipCount; ++m, w = std::max(1, w / 2), h = std::max(1, h / 2))
            total += EncodedSize(declared->kitFormat, w, h);
        auto* pixels = static_cast<std::uint8_t*>(callbacks.allocate(total, 16));
        // This output is dropped without a callback and the loop goes on to the next.
        if (pixels == nullptr)
        {
            result = kKitOutOfMemory;
            continue;
        }

        // Level 0 as RGBA8. A RAW level 0 is its own encoding, so it is
        // written in place.
        const std::uint8_t* top = nullptr;
        std::unique_ptr<std::uint8_t[]> shuffled;
        if (direct)
        {
            Generate(straight.graph, *straight.output, straight.values, width, height, pixels);
            top = pixels;
        }
        else if (passThrough)
        {
            // No shuffle is needed: the generated pixels are read where they are, and encoding
            // writes them to the output.
            top = generated[firstSource].rgba.get();
        }
        else
        {
            std::uint8_t* target = pixels;
            // Other formats need level 0 as plain RGBA8 in scratch memory, since pixels has room
            // only for the encoded data.
            if (!raw)
            {
                shuffled.reset(new std::uint8_t[std::size_t(width) * height * 4]);
                target = shuffled.get();
            }
            Shuffle(declared->table, generated, width, height, target);
            top = target;
        }

        std::size_t at = 0;
        int w = width;
        int h = height;
        std::vector<std::uint8_t> level;
        const std::uint8_t* current = top;
        for (int m = 0; m < mipCount; ++m)
        {
            // The addresses are equal only for a RAW level 0 written in place, which would
            // otherwise be copied onto itself. With an unsupported format the image is still
            // delivered, and only the result tells of it.
            if (current != pixels + at && !EncodeImage(declared->kitFormat, current, w, h, pixels + at))
                result = kKitBadFormat;
            at += EncodedSize(declared->kitFormat, w, h);
            if (m + 1 < mipCount)
            {
                // Each level is filtered from the unencoded one before it, so encoding losses do
                // not build up. From the second pass current points into level; HalfLevel finishes
                // a new vector before the assignment frees the old pixels.
                level = HalfLevel(current, w, h);
                current = level.data();
                w = std::max(1, w / 2);
                h = std::max(1, h / 2);
            }
        }
        OutputImage image;
        image.pixels = pixels;
        image.width = std::uint16_t(width);
        image.height = std::uint16_t(height);
        image.format = std::uint8_t(declared->kitFormat);
        image.mipCount = std::uint8_t(mipCount);
        image.byteSize = total;
        // Compute does not touch pixels after this call.
        callbacks.outputCompleted(handle, uid, image, callbacks.user);
    }
    return result;
}
} // namespace SubstanceKit
