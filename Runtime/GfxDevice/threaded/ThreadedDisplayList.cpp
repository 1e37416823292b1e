/*
 * Keeps a recorded run of commands and replays it with fresh shader values. Call first gathers the
 * values into one packed array, then either writes them with the list into the client's stream, or
 * patches the bytes in place and has the worker object play them at once. The packed array carries
 * no offsets or tags, so ComputePatchValues and ApplyPatchValues must walk the patches in the same
 * order and take each size from PatchBytes. Afterwards the client takes over the state that the
 * recording left behind.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include "Runtime/GfxDevice/GpuProgramPropertySource.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint32_t kElementBytes[PreparedValueRecorder::kKindCount] = {4, 16, 64, 4, 4};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Bytes of one patch's values in the recorded form: a texture patch covers
// the id in the third word of its binding.
std::uint32_t PatchBytes(int kind, const PreparedValuePatch& patch)
{
    // A negative count becomes 0 here, since the bare cast would make it huge. A vector patch with
    // count 3 covers 3 * 16 = 48 bytes.
    const std::uint32_t count = patch.count > 0 ? static_cast<std::uint32_t>(patch.count) : 0u;
    return kind <= PreparedValueRecorder::kMatrices ? count * kElementBytes[kind] : 4u;
}

std::uint32_t PatchTarget(int kind, const PreparedValuePatch& patch)
{
    // A texture patch at offset 100 is written at 108, so the first two words of the binding keep
    // their recorded contents.
    return kind == PreparedValueRecorder::kTextures ? patch.offset + 8u : patch.offset;
}
} // namespace

ThreadedDisplayList::ThreadedDisplayList(const void* data, std::uint32_t size, const RecordingContext& context)
    : m_StencilRefBits(context.stencilRefBits)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Null data leaves the list empty whatever size says.
    if (bytes != nullptr)
        m_Data.assign(bytes, bytes + size);
    for (int kind = 0; kind < PreparedValueRecorder::kKindCount; ++kind)
        m_Patches.patches[kind] = context.patches.patches[kind];
    std::copy(std::begin(context.stageActive), std::end(context.stageActive), std::begin(m_StageActive));
}

void ThreadedDisplayList::ComputePatchValues(const GpuProgramPropertySource* source,
                                             dynamic_array<std::uint8_t>& out) const
{
    out.clear();
    for (int kind = 0; kind < PreparedValueRecorder::kKindCount; ++kind)
    {
        for (const PreparedValuePatch& patch : m_Patches.patches[kind])
        {
            const std::uint32_t bytes = PatchBytes(kind, patch);
            const std::size_t start = out.size();
            // The zero fill is the default for whatever the source lacks. The values pointer is
            // taken after the resize because growing may move the storage.
            out.resize_initialized(start + bytes, 0);
            std::uint8_t* values = out.data() + start;
            if (kind == PreparedValueRecorder::kTextures)
            {
                const TextureID texture = source != nullptr ? source->LookupTexture(patch.name, 6).texture : 0;
                std::memcpy(values, &texture, 4);
                continue;
            }
            if (kind == PreparedValueRecorder::kBuffers)
            {
                const std::uint32_t value = source != nullptr ? source->LookupBuffer(patch.name).value : 0;
                std::memcpy(values, &value, 4);
                continue;
            }
            PropertyValues found;
            if (source != nullptr)
                found = kind == PreparedValueRecorder::kFloats    ? source->LookupFloats(patch.name)
                        : kind == PreparedValueRecorder::kVectors ? source->LookupVectors(patch.name)
                                                                  : source->LookupMatrices(patch.name);
            const std::uint32_t elements = patch.count > 0 ? static_cast<std::uint32_t>(patch.count) : 0u;
            // Copies no more than both sides have: a patch of 4 vectors with 2 found takes 32
            // bytes and leaves the other 32 zero. A negative found count is raised to 0 before the
            // cast to unsigned.
            const std::uint32_t supplied =
                found.values != nullptr && IsPropertyFound(found.location)
                    ? std::min(elements, static_cast<std::uint32_t>(std::max(found.count, 0)))
                    : 0u;
            if (supplied != 0)
                std::memcpy(values, found.values, supplied * kElementBytes[kind]);
            // Zero matrices are no usable default, so the missing ones become identity: with 1 of
            // 3 supplied, the loop writes at bytes 64 and 128.
            if (kind == PreparedValueRecorder::kMatrices)
                for (std::uint32_t i = supplied; i < elements; ++i)
                    std::memcpy(values + i * 64u, kIdentity, 64);
        }
    }
}

void ThreadedDisplayList::ApplyPatchValues(const std::uint8_t* values, std::uint32_t size)
{
    std::uint32_t position = 0;
    for (int kind = 0; kind < PreparedValueRecorder::kKindCount; ++kind)
    {
        for (const PreparedValuePatch& patch : m_Patches.patches[kind])
        {
            const std::uint32_t bytes = PatchBytes(kind, patch);
            // Held in 64 bits so that adding bytes in the check below cannot wrap. A failed check
            // ends the whole pass, and patches already written stay written.
            const std::uint64_t target = PatchTarget(kind, patch);
            // Patches never point outside the recorded bytes or past the values given.
            if (values == nullptr || position + bytes > size || target + bytes > m_Data.size())
                return;
            std::memcpy(m_Data.data() + target, values + position, bytes);
            // Steps over what this patch used: after a patch of 2 floats, the next one reads from
            // position 8.
            position += bytes;
        }
    }
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const GpuProgramPropertySource* patchSource)
{
    dynamic_array<std::uint8_t> values(kMemTempAlloc);
    ComputePatchValues(patchSource, values);
    if (client.IsSerializing())
    {
        // A call streamed to the worker holds the list until the worker has
        // played it. A call recorded into another list holds nothing: the
        // worker takes its own reference each time it plays one, since a
        // recorded list may be played many times.
        if (!client.IsRecording())
            AddRef();
        // The values travel with the call and m_Data stays untouched here, because the worker may
        // still be replaying these bytes for an earlier call.
        client.WriteDisplayListCall(*this, values.data(), static_cast<std::uint32_t>(values.size()));
    }
    else if (GfxDeviceWorker* worker = client.GetWorker(); worker != nullptr && client.GetRealDevice() != nullptr)
    {
        // Patching must come before playing, as the replay reads the values out of the recorded
        // bytes. They stay there until the next call overwrites them.
        ApplyPatchValues(values.data(), static_cast<std::uint32_t>(values.size()));
        worker->PlayDisplayList(*this);
    }
    // Runs on each path, even when there was no worker or real device to play the list.
    client.RestoreContextFromList(m_StageActive, m_StencilRefBits);
}
