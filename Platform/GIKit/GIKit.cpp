/*
 * Computes bounced light for clusters of surface and for probes, and writes it to textures and
 * float arrays. Callers put commands into a ring buffer; a worker runs them in order, on its own
 * thread when queuing is on. A solve handles the changed systems first and then the probe sets,
 * which read the systems' bounce results. Results wait in a solution space or probe set behind a
 * mutex and a flag until Update publishes them on the calling thread. The worker's object lists
 * are locked while they are changed or published.
 */
#include "Platform/GIKit/GIKit.h"

#include "Platform/GIKit/GIKitMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace GIKit
{
namespace
{
// Bounce passes stop once no colour channel of any cluster changes by this much.
constexpr float kConvergence = 1e-4f;
// Upper limit on passes; a solve that has not settled by then uses the last result.
constexpr int kMaxBounces = 16;

Float3 Sub(Float3 a, Float3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Float3 a, Float3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Float3 XYZ(const Float4& v)
{
    return {v.x, v.y, v.z};
}
float Luminance(const Float4& c)
{
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}
// Adding 0.5 rounds to the nearest byte: 0.5 becomes 128 and 1.0 stays at 255.
std::uint8_t ToByte(float v)
{
    return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32.
std::size_t Align16(std::size_t size)
{
    return (size + 15) & ~std::size_t(15);
}
}  // namespace

// Outputs and encodings.

void EncodeRGBM(const Float4& colour, std::uint8_t out[4])
{
    const float r = std::max(colour.x, 0.0f) / kRGBMRange;
    const float g = std::max(colour.y, 0.0f) / kRGBMRange;
    const float b = std::max(colour.z, 0.0f) / kRGBMRange;
    // The tiny floor keeps the divisor above zero. Black gets m = 1/255 after rounding and is
    // stored as 0, 0, 0, 1.
    float m = std::clamp(std::max({r, g, b, 1e-6f}), 0.0f, 1.0f);
    // Rounding up keeps m at least as large as the biggest channel, so the ratios stay within 1.
    // For r = 0.5, m is 128/255 and r / m is stored as 254. Above the range m is held at 1 and the
    // colour clips.
    m = std::ceil(m * 255.0f) / 255.0f;
    out[0] = ToByte(r / m);
    out[1] = ToByte(g / m);
    out[2] = ToByte(b / m);
    out[3] = ToByte(m);
}

// Maps each component from -1..1 to 0..255. Alpha marks whether there is a direction at all: a
// zero vector gives 128, 128, 128 with alpha 0.
void EncodeDirection(const Float3& d, std::uint8_t out[4])
{
    out[0] = ToByte(d.x * 0.5f + 0.5f);
    out[1] = ToByte(d.y * 0.5f + 0.5f);
    out[2] = ToByte(d.z * 0.5f + 0.5f);
    out[3] = Dot(d, d) > 0.0f ? 255 : 0;
}

// Adds no reference to the textures although the destructor releases them, so the caller hands its
// references over. Either texture may be null.
SystemSolutionSpace::SystemSolutionSpace(const RadSystemCore& core, IGpuTexture* output0, IGpuTexture* output1)
    : m_Core(core), m_Outputs{output0, output1}
{
}

SystemSolutionSpace::~SystemSolutionSpace()
{
    for (IGpuTexture* texture : m_Outputs)
        if (texture != nullptr)
            texture->Release();
}

// Called at the end of a system's solve, which may be on another thread than WriteOutput; the
// mutex keeps a half-copied solution from being written.
void SystemSolutionSpace::StoreSolution(const std::vector<Float4>& irradiance, const std::vector<Float3>& direction)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Irradiance = irradiance;
    m_Direction = direction;
    m_NewOutput.store(true, std::memory_order_release);
}

void SystemSolutionSpace::WriteOutput()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Cleared under the mutex, so a solution stored after this write sets the flag again and is
    // not lost.
    m_NewOutput.store(false, std::memory_order_relaxed);
    for (int output = 0; output < 2; ++output)
    {
        // Each texture is skipped on its own when it is null or cannot be updated; the other one
        // is still written.
        IGpuTextureUpdater* updater = m_Outputs[output] != nullptr ? m_Outputs[output]->GetUpdater() : nullptr;
        if (updater == nullptr || !updater->IsKind(kTextureKindOutput))
            continue;
        auto* base = static_cast<std::uint8_t*>(updater->GetDestinationPointer());
        const int pitch = updater->GetRowPitch();
        if (base == nullptr)
            continue;
        updater->BeginUpdate();
        // Texels are encoded once per cluster, then copied.
        std::vector<std::array<std::uint8_t, 4>> encoded(m_Irradiance.size());
        for (std::size_t c = 0; c < encoded.size(); ++c)
            if (output == 0)
                EncodeRGBM(m_Irradiance[c], encoded[c].data());
            else
                EncodeDirection(m_Direction[c], encoded[c].data());
        for (std::uint32_t y = 0; y < m_Core.outputHeight; ++y)
        {
            // Destination rows are a pitch apart, which may be more than the texels need, while
            // the cluster map is packed by width.
            std::uint8_t* row = base + std::size_t(y) * pitch;
            const std::int32_t* clusters = m_Core.texelClusters + std::size_t(y) * m_Core.outputWidth;
            for (std::uint32_t x = 0; x < m_Core.outputWidth; ++x)
            {
                const std::int32_t c = clusters[x];
                // A negative or too large index means the texel belongs to no cluster here; it is
                // cleared to zero.
                if (c >= 0 && std::size_t(c) < encoded.size())
                    std::memcpy(row + x * 4, encoded[c].data(), 4);
                else
                    std::memset(row + x * 4, 0, 4);
            }
        }
        updater->EndUpdate();
    }
}

// Lights.

LightFalloffTable::LightFalloffTable()
{
    // The default is a straight ramp from 0 at the end of the range to 1 at the light.
    for (int k = 0; k < 15; ++k)
        samples[k] = float(k) / 14.0f;
}

// Takes distance divided by range. The table is stored from far to near, so the position runs
// backwards: t = 0.25 gives position 10.5, halfway between samples 10 and 11, which is 0.75 with
// the default ramp.
float LightFalloffTable::Evaluate(float t) const
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(t < 1.0f))
        return 0.0f;
    const float position = (1.0f - std::max(t, 0.0f)) * 14.0f;
    // At t = 0 the position is 14; the limit of 13 keeps samples[k + 1] inside the 15 entries, and
    // f = 1 then picks the last one.
    const int k = std::min(int(position), 13);
    const float f = position - float(k);
    return samples[k] + (samples[k + 1] - samples[k]) * f;
}

// Reuses the point light conversion, so the kind has to be set afterwards, over the point kind
// that conversion stores.
LightData ToLightData(const SpotLight& light, const LightRecord& record)
{
    PointLight point;
    point.position = light.position;
    point.colour = light.colour;
    point.range = light.range;
    point.falloff = light.falloff;
    LightData data = ToLightData(point, record);
    data.kind = kSpotLight;
    data.direction = light.direction;
    data.outerAngle = light.outerAngle;
    data.innerAngle = light.innerAngle;
    return data;
}

LightData ToLightData(const PointLight& light, const LightRecord& record)
{
    LightData data;
    data.kind = kPointLight;
    data.position = light.position;
    data.colour = light.colour;
    data.range = light.range;
    // The table is copied, so the light's own table is not needed after this. Without one, the
    // table that data was built with stays.
    if (light.falloff != nullptr)
        data.falloff = *light.falloff;
    data.record = record;
    return data;
}

// Position, range and falloff are left alone, as EvaluateLight does not read them for this kind.
LightData ToLightData(const DirectionalLight& light, const LightRecord& record)
{
    LightData data;
    data.kind = kDirectionalLight;
    data.direction = light.direction;
    data.colour = light.colour;
    data.record = record;
    return data;
}

// Returns the light's colour scaled by the angle of incidence, the distance falloff and the spot
// cone; surfaces facing away get zero.
Float3 EvaluateLight(const LightData& light, Float3 point, Float3 normal)
{
    float scale = 0.0f;
    // The direction points away from the light, hence the minus: a normal of (0, 1, 0) under a
    // light shining along (0, -1, 0) gives 1.
    if (light.kind == kDirectionalLight)
        scale = std::max(0.0f, -Dot(normal, XYZ(light.direction)));
    else
    {
        const Float3 toLight = Sub(XYZ(light.position), point);
        const float distance = std::sqrt(Dot(toLight, toLight));
        // Distance zero would divide by zero below, and from the range outwards nothing arrives.
        if (distance <= 0.0f || distance >= light.range)
            return {};
        const Float3 l{toLight.x / distance, toLight.y / distance, toLight.z / distance};
        scale = std::max(0.0f, Dot(normal, l)) * light.falloff.Evaluate(distance / light.range);
        if (light.kind == kSpotLight)
        {
            // l points towards the light and the light's direction away from it, so the dot
            // product is negated. The angles cover the whole cone, so half of each is compared.
            const float cosAngle = -Dot(l, XYZ(light.direction));
            const float cosOuter = std::cos(light.outerAngle * 0.5f);
            const float cosInner = std::cos(light.innerAngle * 0.5f);
            if (cosAngle <= cosOuter)
                return {};
            // Fades linearly in the cosine between the two cones. When both angles are equal, the
            // test above has already returned for the values that would reach a zero divisor.
            if (cosAngle < cosInner)
                scale *= (cosAngle - cosOuter) / (cosInner - cosOuter);
        }
    }
    return {light.colour.x * scale, light.colour.y * scale, light.colour.z * scale};
}

// Averages the cube's texels over the hemisphere around the normal, weighted by cosine and solid
// angle. Dividing by the summed weights means a cube of one colour returns that colour. The
// resolution must be above zero, which UpdateEnvironment sees to.
Float3 EvaluateEnvironment(const std::vector<float>& cube, int resolution, Float3 normal)
{
    // Face bases in the order +X, -X, +Y, -Y, +Z, -Z: direction = major + u
    // right + v up, with u and v from -1 to 1 over the face.
    static const float kFaces[6][9] = {
        {1, 0, 0, 0, 0, -1, 0, -1, 0}, {-1, 0, 0, 0, 0, 1, 0, -1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, 1},
        {0, -1, 0, 1, 0, 0, 0, 0, -1}, {0, 0, 1, 1, 0, 0, 0, -1, 0},  {0, 0, -1, -1, 0, 0, 0, -1, 0},
    };
    Float3 sum;
    float weights = 0.0f;
    const float step = 2.0f / float(resolution);
    for (int face = 0; face < 6; ++face)
    {
        const float* b = kFaces[face];
        for (int y = 0; y < resolution; ++y)
            for (int x = 0; x < resolution; ++x)
            {
                // Samples the texel centres: with a resolution of 2 the step is 1 and u takes -0.5
                // and 0.5.
                const float u = -1.0f + (float(x) + 0.5f) * step;
                const float v = -1.0f + (float(y) + 0.5f) * step;
                Float3 d{b[0] + u * b[3] + v * b[6], b[1] + u * b[4] + v * b[7], b[2] + u * b[5] + v * b[8]};
                const float length2 = Dot(d, d);
                const float length = std::sqrt(length2);
                d = {d.x / length, d.y / length, d.z / length};
                const float cosine = Dot(normal, d);
                if (cosine <= 0.0f)
                    continue;
                // Uses the length from before normalising. At a face's centre the factor is 1, at
                // a corner with length2 = 3 about 0.19. The texel's area is the same everywhere
                // and cancels in the final division.
                const float w = cosine / (length2 * length);  // solid angle of the texel
                // Four floats per texel, ordered by face, row and column; the fourth is not used.
                const float* texel = &cube[((std::size_t(face) * resolution + y) * resolution + x) * 4];
                sum.x += texel[0] * w;
                sum.y += texel[1] * w;
                sum.z += texel[2] * w;
                weights += w;
            }
    }
    if (weights <= 0.0f)
        return {};
    return {sum.x / weights, sum.y / weights, sum.z / weights};
}

// Systems.

BaseSystem::BaseSystem(const InputWorkspace& workspace, const void* visibility)
    : m_Workspace(workspace), m_Visibility(visibility)
{
}

BaseSystem::~BaseSystem() = default;

void BaseSystem::SetEnvironment(const Guid& environment)
{
    // Setting the same environment again does not cause another solve.
    if (environment != m_Environment)
        m_Changed = true;
    m_Environment = environment;
}

void BaseSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    // The structure is copied but the buffers it points to are read during Solve, so they must
    // stay valid for as long as they are set here.
    m_Albedo = data;
    m_Changed = true;
}

bool BaseSystem::OutputStep()
{
    if (m_SolutionSpace == nullptr || !m_SolutionSpace->HasNewOutput())
        return false;
    m_SolutionSpace->WriteOutput();
    return true;
}

// Works in three steps: light leaving each cluster from lights and emission, repeated bounces
// between clusters, then a last gather that gives each cluster's irradiance and main direction for
// the textures.
void BaseSystem::Solve(const UpdateManagerWorker& worker)
{
    if (m_SolutionSpace == nullptr)
        return;
    const RadSystemCore& core = m_SolutionSpace->GetCore();
    const std::uint32_t n = core.clusterCount;
    // The two early returns leave the changed flag set, so the system is tried again at the next
    // solve.
    if (m_Workspace.clusterCount != n)
        return;
    m_Changed = false;

    const float* albedo = nullptr;
    std::size_t albedoStride = 4;
    // A separate albedo buffer wins over the materials. It has 4 floats per cluster, while
    // materials have 6, albedo first and emission from the fourth on. Data for another cluster
    // count is ignored, and without albedo the cluster reflects nothing.
    if (m_Albedo.albedo != nullptr && m_Albedo.albedo->clusterCount == n)
        albedo = m_Albedo.albedo->colours;
    else if (m_Materials != nullptr && m_Materials->clusterCount == n)
        albedo = m_Materials->colours, albedoStride = 6;
    const float* emission = nullptr;
    std::size_t emissionStride = 4;
    if (m_Albedo.emission != nullptr && m_Albedo.emission->clusterCount == n)
        emission = m_Albedo.emission->colours;
    else if (m_Materials != nullptr && m_Materials->clusterCount == n)
        emission = m_Materials->colours + 3, emissionStride = 6;

    std::vector<Float4> a(n), input(n);
    m_InputLighting.assign(n, Float4{});
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // Six floats per cluster: the centre, then the normal.
        const float* g = m_Workspace.centresAndNormals + i * 6;
        const Float3 centre{g[0], g[1], g[2]};
        const Float3 normal{g[3], g[4], g[5]};
        Float3 direct;
        for (const auto& [id, light] : worker.GetLights())
        {
            const Float3 e = EvaluateLight(light, centre, normal);
            direct.x += e.x, direct.y += e.y, direct.z += e.z;
        }
        if (albedo != nullptr)
            a[i] = {albedo[i * albedoStride], albedo[i * albedoStride + 1], albedo[i * albedoStride + 2], 1.0f};
        Float4 e;
        if (emission != nullptr)
            e = {emission[i * emissionStride], emission[i * emissionStride + 1], emission[i * emissionStride + 2], 0.0f};
        input[i] = {a[i].x * direct.x + e.x, a[i].y * direct.y + e.y, a[i].z * direct.z + e.z, 1.0f};
        // Kept for CopyInputLightingBuffer, which hands out this state from before the bounces.
        m_InputLighting[i] = input[i];
    }

    // Jacobi iteration of B = I + s a F B.
    const float s = worker.GetProperties().bounceScale;
    // Each pass reads only the previous pass's values, so the order of clusters does not matter.
    // With two clusters, albedo and form factor 0.5, s = 1 and inputs 1 and 0, the first pass
    // gives 1 and 0.25, the second 1.0625 and 0.25.
    std::vector<Float4> bounce = input, next(n), gathered(n);
    for (int pass = 0; pass < kMaxBounces; ++pass)
    {
        float change = 0.0f;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float* row = core.formFactors + std::size_t(i) * n;
            Float4 g;
            for (std::uint32_t j = 0; j < n; ++j)
                g.x += row[j] * bounce[j].x, g.y += row[j] * bounce[j].y, g.z += row[j] * bounce[j].z;
            next[i] = {input[i].x + s * a[i].x * g.x, input[i].y + s * a[i].y * g.y, input[i].z + s * a[i].z * g.z, 1.0f};
            change = std::max({change, std::fabs(next[i].x - bounce[i].x), std::fabs(next[i].y - bounce[i].y),
                               std::fabs(next[i].z - bounce[i].z)});
        }
        bounce.swap(next);
        if (change < kConvergence)
            break;
    }
    // Read by the probe sets of this system, which is why they are solved after it.
    m_Bounce = bounce;

    int resolution = 0;
    const std::vector<float>* environment = worker.FindEnvironment(m_Environment, resolution);
    const float scale = worker.GetProperties().indirectOutputScale;
    std::vector<Float4> irradiance(n);
    std::vector<Float3> direction(n);
    // This gather leaves out the cluster's own albedo, its emission and the direct light on it:
    // the output is what arrives from clusters and the environment.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float* row = core.formFactors + std::size_t(i) * n;
        const float* gi = m_Workspace.centresAndNormals + i * 6;
        Float4 g;
        Float3 dir;
        for (std::uint32_t j = 0; j < n; ++j)
        {
            // Skipping zero factors also avoids the division by a zero distance for a cluster
            // paired with itself, provided its own factor is zero.
            if (row[j] == 0.0f)
                continue;
            g.x += row[j] * bounce[j].x, g.y += row[j] * bounce[j].y, g.z += row[j] * bounce[j].z;
            const float* gj = m_Workspace.centresAndNormals + j * 6;
            Float3 d{gj[0] - gi[0], gj[1] - gi[1], gj[2] - gi[2]};
            const float length = std::sqrt(Dot(d, d));
            // Dividing by the length makes d a unit vector, so each cluster pulls the direction in
            // proportion to the brightness it sends.
            const float w = row[j] * Luminance(bounce[j]) / length;
            dir.x += d.x * w, dir.y += d.y * w, dir.z += d.z * w;
        }
        if (environment != nullptr)
        {
            const Float3 e = EvaluateEnvironment(*environment, resolution, {gi[3], gi[4], gi[5]});
            g.x += e.x, g.y += e.y, g.z += e.z;
            const float w = 0.2126f * e.x + 0.7152f * e.y + 0.0722f * e.z;
            // Environment light has no single source point here, so it pulls the direction along
            // the normal.
            dir.x += gi[3] * w, dir.y += gi[4] * w, dir.z += gi[5] * w;
        }
        irradiance[i] = {g.x * scale, g.y * scale, g.z * scale, 1.0f};
        const float length = std::sqrt(Dot(dir, dir));
        // The direction stays zero when nothing arrives or the pulls cancel out; EncodeDirection
        // then writes alpha 0.
        direction[i] = length > 0.0f ? Float3{dir.x / length, dir.y / length, dir.z / length} : Float3{};
    }
    m_SolutionSpace->StoreSolution(irradiance, direction);
}

// Probe sets.

BaseProbeSet::BaseProbeSet(const RadProbeSetCore& core, const Float3* positions, int coefficientCount, float* output)
    : m_Core(core), m_Positions(positions), m_CoefficientCount(std::clamp(coefficientCount, 0, 9)), m_Output(output)
{
}

void BaseProbeSet::Solve(const UpdateManagerWorker& worker)
{
    const BaseSystem* system = worker.FindSystem(m_Core.system);
    // The bounce is empty until the system has been solved. Returning before the flag is cleared
    // makes the set try again later.
    if (system == nullptr || system->GetBounce().size() != m_Core.clusterCount)
        return;
    m_Changed = false;
    const std::vector<Float4>& bounce = system->GetBounce();
    std::vector<float> solved(std::size_t(m_Core.probeCount) * 3 * m_CoefficientCount, 0.0f);
    for (std::uint32_t p = 0; p < m_Core.probeCount; ++p)
        for (std::uint32_t c = 0; c < m_Core.clusterCount; ++c)
        {
            const float* row = m_Core.rows + (std::size_t(p) * m_Core.clusterCount + c) * 9;
            // Each probe holds all red coefficients, then green, then blue. With 4 coefficients,
            // green coefficient 2 of probe 1 lands at 12 + 4 + 2 = 18. The input rows keep 9 per
            // cluster, which is why the constructor limits the count to 9.
            float* out = solved.data() + std::size_t(p) * 3 * m_CoefficientCount;
            for (int k = 0; k < m_CoefficientCount; ++k)
            {
                out[k] += bounce[c].x * row[k];
                out[m_CoefficientCount + k] += bounce[c].y * row[k];
                out[2 * m_CoefficientCount + k] += bounce[c].z * row[k];
            }
        }
    // The sums are built outside the lock, which is held just for the swap.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Solved.swap(solved);
    m_NewOutput.store(true, std::memory_order_release);
}

bool BaseProbeSet::WriteOutput()
{
    if (!m_NewOutput.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_NewOutput.store(false, std::memory_order_relaxed);
    // The caller's array must have room for three channels of coefficients for every probe.
    if (m_Output != nullptr)
        std::copy(m_Solved.begin(), m_Solved.end(), m_Output);
    m_OutputWritten.store(true);
    return true;
}

// Threads.

void RunThreadTask(const ThreadTask& task)
{
    // Takes work items until none is left or a stop is asked for; an item already begun runs to
    // its end.
    while ((task.stop == nullptr || !task.stop->ShouldStop()) && task.worker->ExecuteNext(int(task.threadIndex)))
    {
    }
}

void Event::Signal()
{
    // Notified under the lock: a flush's waiter destroys its event as soon
    // as it wakes.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = true;
    m_Condition.notify_one();
}

void Event::Wait()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Condition.wait(lock, [this] { return m_Signalled; });
    // One wait uses up the signal. A signal sent before the wait is remembered, but several sent
    // in a row count as one.
    m_Signalled = false;
}

// Command ring.

struct CommandRing::Header
{
    std::size_t total = 0;  // 0: the rest of the buffer is skipped
};

// The capacity must be a multiple of 16. Record sizes are too, so any space left at the end of the
// buffer can hold a header.
CommandRing::CommandRing(std::size_t capacity) : m_Buffer(static_cast<std::uint8_t*>(std::aligned_alloc(16, capacity))), m_Capacity(capacity)
{
}

CommandRing::~CommandRing()
{
    while (!IsEmpty())
    {
        // Commands that never ran are destroyed unrun.
        std::size_t tail = m_Capacity - m_Read;
        auto* header = reinterpret_cast<Header*>(m_Buffer + m_Read);
        if (header->total == 0)
        {
            m_Used -= tail;
            m_Read = 0;
            continue;
        }
        // Running the destructor lets the command give up whatever it holds.
        reinterpret_cast<Command*>(m_Buffer + m_Read + Align16(sizeof(Header)))->~Command();
        m_Used -= header->total;
        m_Read = (m_Read + header->total) % m_Capacity;
        --m_Pending;
    }
    std::free(m_Buffer);
}

// Returns space in which the caller builds a command, to be followed by Commit. Until then the
// record is not counted as pending and the reader does not see it. Just one reservation can be
// open at a time, as there is one m_Reserved. A 40-byte command takes 16 + 48 = 64 bytes.
void* CommandRing::Reserve(std::size_t size)
{
    const std::size_t total = Align16(sizeof(Header)) + Align16(size);
    if (total > m_Capacity)
        std::abort();
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        const std::size_t tail = m_Capacity - m_Write;
        // A record must not wrap around the end. With 32 bytes left and 64 needed, the rest is
        // marked as skipped, counted as used, and writing goes on at the start.
        if (tail < total)
        {
            if (m_Capacity - m_Used >= tail)
            {
                reinterpret_cast<Header*>(m_Buffer + m_Write)->total = 0;
                m_Used += tail;
                m_Write = 0;
                continue;
            }
        }
        else if (m_Capacity - m_Used >= total)
        {
            reinterpret_cast<Header*>(m_Buffer + m_Write)->total = total;
            m_Reserved = total;
            return m_Buffer + m_Write + Align16(sizeof(Header));
        }
        // Sleeps until a command has been run and its space freed, then checks position and space
        // afresh.
        m_SpaceFreed.wait(lock);
    }
}

void CommandRing::Commit()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The remainder brings the position back to 0 when a record ends exactly at the end of the
    // buffer.
    m_Write = (m_Write + m_Reserved) % m_Capacity;
    m_Used += m_Reserved;
    m_Reserved = 0;
    ++m_Pending;
}

bool CommandRing::IsEmpty()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending == 0;
}

// Runs the oldest command and returns false when none is pending, so callers can loop on it to
// drain the ring.
bool CommandRing::ExecuteNext(UpdateManagerWorker& worker)
{
    Command* command = nullptr;
    std::size_t total = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Pending == 0)
            return false;
        auto* header = reinterpret_cast<Header*>(m_Buffer + m_Read);
        if (header->total == 0)
        {
            // Gives back the skipped bytes at the end; the next record then starts at the
            // beginning of the buffer.
            m_Used -= m_Capacity - m_Read;
            m_Read = 0;
            header = reinterpret_cast<Header*>(m_Buffer);
        }
        total = header->total;
        command = reinterpret_cast<Command*>(m_Buffer + m_Read + Align16(sizeof(Header)));
    }
    // The producer never writes into a committed command, so it runs unlocked.
    command->Execute(worker);
    command->~Command();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The space is freed only after the command has run and been destroyed, so Reserve cannot
        // hand it out while it is in use. Counting it as pending until now also keeps IsEmpty
        // false during the run.
        m_Read = (m_Read + total) % m_Capacity;
        m_Used -= total;
        --m_Pending;
    }
    m_SpaceFreed.notify_one();
    return true;
}

// Worker.

namespace
{
template <class T>
T* FindSorted(const std::vector<std::pair<Guid, T*>>& list, const Guid& guid)
{
    auto it = std::lower_bound(list.begin(), list.end(), guid, [](const auto& entry, const Guid& g) { return entry.first < g; });
    return it != list.end() && it->first == guid ? it->second : nullptr;
}

// Keeps two lists in step: one sorted by id for lookup, one in the order of adding for iteration.
// Null or an id already present changes neither and returns false.
template <class T>
bool InsertSorted(std::vector<std::pair<Guid, T*>>& list, std::vector<T*>& order, T* object)
{
    if (object == nullptr)
        return false;
    const Guid guid = object->GetGuid();
    auto it = std::lower_bound(list.begin(), list.end(), guid, [](const auto& entry, const Guid& g) { return entry.first < g; });
    if (it != list.end() && it->first == guid)
        return false;
    list.insert(it, {guid, object});
    order.push_back(object);
    return true;
}

// Takes the object out of both lists and deletes it unless the command asked to keep it. An
// unknown id is ignored.
template <class T>
void RemoveSorted(std::vector<std::pair<Guid, T*>>& list, std::vector<T*>& order, const RemoveInfo& info)
{
    auto it = std::lower_bound(list.begin(), list.end(), info.guid, [](const auto& entry, const Guid& g) { return entry.first < g; });
    if (it == list.end() || it->first != info.guid)
        return;
    T* object = it->second;
    list.erase(it);
    order.erase(std::find(order.begin(), order.end(), object));
    if (!info.keepObject)
        Delete(object);
}

// Hands out changed systems one at a time to every thread of the group.
class SolveSystems : public ThreadWorker
{
public:
    SolveSystems(const UpdateManagerWorker& worker, std::vector<BaseSystem*> systems) : m_Worker(worker), m_Systems(std::move(systems)) {}
    bool ExecuteNext(int) override
    {
        // The atomic counter gives every index to one thread. With 3 systems and 2 threads,
        // indices 0 to 2 are solved and the draws of 3 and 4 end the two threads.
        const std::size_t index = m_Next.fetch_add(1);
        if (index >= m_Systems.size())
            return false;
        m_Systems[index]->Solve(m_Worker);
        return true;
    }

private:
    const UpdateManagerWorker& m_Worker;
    std::vector<BaseSystem*> m_Systems;
    std::atomic<std::size_t> m_Next{0};
};

// A multiple of 16, as the ring's allocation requires.
constexpr std::size_t kRingCapacity = 64 * 1024;
}  // namespace

UpdateManagerWorker::UpdateManagerWorker(IThreadGroup* group, bool queuesCommands)
    : m_Ring(kRingCapacity), m_Group(group), m_QueuesCommands(queuesCommands)
{
}

UpdateManagerWorker::~UpdateManagerWorker()
{
    // Whatever is still listed belongs to the worker; objects removed with keepObject are no
    // longer here.
    for (BaseSystem* system : m_SystemList)
        Delete(system);
    for (BaseProbeSet* probeSet : m_ProbeSetList)
        Delete(probeSet);
}

void UpdateManagerWorker::AddSystem(BaseSystem* const& system)
{
    // PublishOutputs walks the same lists on the caller's thread, so changes to them need this
    // lock.
    std::lock_guard<std::mutex> lock(m_ObjectsMutex);
    if (InsertSorted(m_Systems, m_SystemList, system))
        system->MarkChanged();
}

void UpdateManagerWorker::AddProbeSet(BaseProbeSet* const& probeSet)
{
    std::lock_guard<std::mutex> lock(m_ObjectsMutex);
    if (InsertSorted(m_ProbeSets, m_ProbeSetList, probeSet))
        probeSet->MarkChanged();
}

void UpdateManagerWorker::RemoveSystem(const RemoveInfo& info)
{
    std::lock_guard<std::mutex> lock(m_ObjectsMutex);
    RemoveSorted(m_Systems, m_SystemList, info);
}

void UpdateManagerWorker::RemoveProbeSet(const RemoveInfo& info)
{
    std::lock_guard<std::mutex> lock(m_ObjectsMutex);
    RemoveSorted(m_ProbeSets, m_ProbeSetList, info);
}

void UpdateManagerWorker::ReleaseSolutionSpaces(const ReleaseSystemSolutionSpacesInfo& info)
{
    std::lock_guard<std::mutex> lock(m_ObjectsMutex);
    for (int i = 0; i < info.count; ++i)
    {
        SystemSolutionSpace* space = info.spaces[i];
        if (space == nullptr)
            continue;
        // Systems let go of the space before it is deleted; without one, their Solve and
        // OutputStep do nothing.
        for (BaseSystem* system : m_SystemList)
            if (system->GetSolutionSpace() == space)
                system->SetSolutionSpace(nullptr);
        Delete(space);
    }
}

void UpdateManagerWorker::RemoveLight(const Guid& light)
{
    // Lights reach every system, so all are solved again, but not when the id was unknown.
    if (m_Lights.erase(light) != 0)
        MarkAllChanged();
}

void UpdateManagerWorker::UpdateLight(const Guid& id, const LightData& light)
{
    m_Lights[id] = light;
    MarkAllChanged();
}

void UpdateManagerWorker::UpdateEnvironment(const UpdateEnvironmentInfo& info)
{
    if (info.buffer == nullptr || info.resolution <= 0)
        return;
    Environment& environment = m_Environments[info.guid];
    environment.resolution = info.resolution;
    // Copies six faces of four floats per texel, so a resolution of 16 reads 6144 floats. The
    // caller's buffer is no longer needed after this.
    environment.texels.assign(info.buffer, info.buffer + std::size_t(info.resolution) * info.resolution * 6 * 4);
}

void UpdateManagerWorker::RemoveEnvironment(const Guid& environment)
{
    m_Environments.erase(environment);
}

// The pointer leads into the stored map entry and holds until that environment is updated or
// removed. The resolution is left untouched when nothing is found.
const std::vector<float>* UpdateManagerWorker::FindEnvironment(const Guid& guid, int& resolution) const
{
    auto it = m_Environments.find(guid);
    if (it == m_Environments.end())
        return nullptr;
    resolution = it->second.resolution;
    return &it->second.texels;
}

void UpdateManagerWorker::MarkAllChanged()
{
    for (BaseSystem* system : m_SystemList)
        system->MarkChanged();
    for (BaseProbeSet* probeSet : m_ProbeSetList)
        probeSet->MarkChanged();
}

void UpdateManagerWorker::SetUpdateCounters(const int& counter)
{
    for (BaseSystem* system : m_SystemList)
        system->SetUpdateCounter(counter);
    for (BaseProbeSet* probeSet : m_ProbeSetList)
        probeSet->SetUpdateCounter(counter);
}

void UpdateManagerWorker::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    m_Properties = properties;
    MarkAllChanged();
}

void UpdateManagerWorker::CopyInputLightingBuffer(const CopyInputLightingBufferInfo& info)
{
    if (info.destination == nullptr)
        return;
    *info.destination = nullptr;
    const BaseSystem* system = FindSystem(info.system);
    if (system == nullptr)
        return;
    const std::vector<Float4>& lighting = system->GetInputLighting();
    // Asks for at least one element, so a system not solved yet still yields a block, with a count
    // of 0. The destination stays null if the system is unknown or allocation fails. The block
    // passes to the caller, who has to free it.
    auto* copy = static_cast<float*>(Allocate(std::max<std::size_t>(lighting.size(), 1) * sizeof(Float4), 16));
    if (copy == nullptr)
        return;
    // A system not solved yet has no input lighting.
    if (!lighting.empty())
        std::memcpy(copy, lighting.data(), lighting.size() * sizeof(Float4));
    *info.destination = copy;
    if (info.clusterCount != nullptr)
        *info.clusterCount = std::uint32_t(lighting.size());
}

BaseSystem* UpdateManagerWorker::FindSystem(const Guid& guid) const
{
    return FindSorted(m_Systems, guid);
}

BaseProbeSet* UpdateManagerWorker::FindProbeSet(const Guid& guid) const
{
    return FindSorted(m_ProbeSets, guid);
}

// Solves the changed systems, spread over the thread group if it has threads, and afterwards the
// probe sets.
void UpdateManagerWorker::Solve()
{
    std::vector<BaseSystem*> changed;
    for (BaseSystem* system : m_SystemList)
        if (system->IsChanged())
            changed.push_back(system);
    if (!changed.empty())
    {
        SolveSystems work(*this, std::move(changed));
        const int threads = m_Group != nullptr ? m_Group->GetThreadCount() : 0;
        if (threads > 0)
        {
            std::vector<ThreadTask> tasks(threads);
            for (int i = 0; i < threads; ++i)
                tasks[i] = {&work, nullptr, i};
            // The tasks and the work object are locals, so this call must not return before all
            // threads are done with them.
            m_Group->RunOnAllThreads(tasks.data());
        }
        else
            RunThreadTask({&work, nullptr, 0});
        // Probe sets build on the systems' bounce, so one solved system is enough to mark all of
        // them.
        for (BaseProbeSet* probeSet : m_ProbeSetList)
            probeSet->MarkChanged();
    }
    for (BaseProbeSet* probeSet : m_ProbeSetList)
        if (probeSet->IsChanged())
            probeSet->Solve(*this);
}

void UpdateManagerWorker::QueuedSolve()
{
    Solve();
    // Lowered after the solve, so IsBusy stays true both while it is queued and while it runs.
    m_PendingSolves.fetch_sub(1);
}

void UpdateManagerWorker::Run()
{
    for (;;)
    {
        // Several signals may have merged into one, so each wake drains the whole ring. The quit
        // flag is tested after that, so commands queued before the request still run.
        m_Wake.Wait();
        while (m_Ring.ExecuteNext(*this))
        {
        }
        if (m_Quit.load())
            return;
    }
}

void UpdateManagerWorker::RequestQuit()
{
    // Set before the signal, so the woken thread is sure to see it.
    m_Quit.store(true);
    m_Wake.Signal();
}

// Update manager.

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Worker(New<UpdateManagerWorker>(properties.threadGroup, properties.queueCommands))
{
    if (properties.threadGroup != nullptr)
        properties.threadGroup->Start();
    // The thread works on the worker alone and holds no pointer to the manager. Without queuing no
    // thread is started and commands run on the caller's thread.
    if (m_Worker != nullptr && m_Worker->QueuesCommands())
        m_Thread = std::thread([worker = m_Worker] { worker->Run(); });
    m_Group = properties.threadGroup;
}

void MultithreadCpuUpdateManager::Release()
{
    // Destroys the object and frees its memory by hand, so it must have come from the matching
    // allocator and must not be touched afterwards.
    this->~MultithreadCpuUpdateManager();
    Free(this);
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The order matters: the thread is joined before the worker it uses is deleted, and the group
    // is stopped last.
    ShutdownWorker();
    Delete(m_Worker);
    if (m_Group != nullptr)
        m_Group->Stop();
}

void MultithreadCpuUpdateManager::ShutdownWorker()
{
    // Not joinable means there was no thread or it has already been joined, so a second call does
    // nothing.
    if (!m_Thread.joinable())
        return;
    Flush();
    m_Worker->RequestQuit();
    m_Thread.join();
}

void MultithreadCpuUpdateManager::Flush()
{
    if (m_Worker->QueuesCommands() && m_Thread.joinable())
    {
        // Commands run in order, so the event is signalled once everything queued earlier has run.
        // It lives on this stack frame, which is why the wait must come before the return.
        Event done;
        Enqueue(*m_Worker, FlushCommand(&done));
        done.Wait();
        return;
    }
    while (m_Worker->GetRing().ExecuteNext(*m_Worker))
    {
    }
}

bool MultithreadCpuUpdateManager::IsBusy() const
{
    return m_Worker->GetPendingSolves() > 0;
}

void MultithreadCpuUpdateManager::PublishOutputs()
{
    // Held throughout, so a remove or release command on the worker thread cannot delete an object
    // while its output is written.
    std::lock_guard<std::mutex> lock(m_Worker->GetObjectsMutex());
    for (BaseSystem* system : m_Worker->GetSystems())
        system->OutputStep();
    for (BaseProbeSet* probeSet : m_Worker->GetProbeSets())
        probeSet->WriteOutput();
}

// With queuing, results appear in a later call than the one that started their solve: each call
// publishes what is finished and then queues the next solve.
void MultithreadCpuUpdateManager::Update()
{
    if (!m_Worker->QueuesCommands())
    {
        m_Worker->Solve();
        PublishOutputs();
        return;
    }
    // While a solve is queued or running the previous results are not
    // final yet: skip this frame's work.
    if (IsBusy())
        return;
    PublishOutputs();
    // Counted before it is queued; otherwise the worker could finish and lower the count first.
    m_Worker->AddPendingSolve();
    Enqueue(*m_Worker, WorkerFunctionCommand(&UpdateManagerWorker::QueuedSolve));
}

SystemSolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture** textures, int format)
{
    // The first texture is required, the second, which takes the directions, may be null.
    if (core == nullptr || textures == nullptr || textures[0] == nullptr || format != kOutputFormatRGBM)
        return nullptr;
    return New<SystemSolutionSpace>(*core, textures[0], textures[1]);
}

BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void* visibility, int)
{
    if (workspace == nullptr)
        return nullptr;
    return CreateSystem(*workspace, visibility);
}

BaseSystem* MultithreadCpuUpdateManager::CreateSystem(const InputWorkspace& workspace, const void* visibility)
{
    return New<BaseSystem>(workspace, visibility);
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int, const Float3* positions, int coefficientCount, float* output)
{
    if (core == nullptr)
        return nullptr;
    return New<BaseProbeSet>(*core, positions, coefficientCount, output);
}

void MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<UpdateManagerWorkerProperties>(&UpdateManagerWorker::SetWorkerProperties, properties));
}

bool MultithreadCpuUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    if (system == nullptr)
        return false;
    // True means the command was queued. The worker takes the system over when the command runs,
    // and ignores it if its id is already listed.
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<BaseSystem*>(&UpdateManagerWorker::AddSystem, system));
    return true;
}

bool MultithreadCpuUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<BaseProbeSet*>(&UpdateManagerWorker::AddProbeSet, probeSet));
    return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveSystem(const Guid& guid, bool keepObject)
{
    // Unless keepObject is set, the worker deletes the system when the command runs, so the
    // caller's pointer is not to be used from here on.
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<RemoveInfo>(&UpdateManagerWorker::RemoveSystem, RemoveInfo{guid, keepObject}));
}

void MultithreadCpuUpdateManager::EnqueueRemoveProbeSet(const Guid& guid, bool keepObject)
{
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<RemoveInfo>(&UpdateManagerWorker::RemoveProbeSet, RemoveInfo{guid, keepObject}));
}

void MultithreadCpuUpdateManager::EnqueueReleaseSolutionSpaces(SystemSolutionSpace** spaces, int count)
{
    // Only the pointer to the array is passed on, so the array must stay valid until the command
    // has run, for instance until a Flush returns.
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<ReleaseSystemSolutionSpacesInfo>(&UpdateManagerWorker::ReleaseSolutionSpaces,
                                                                                       ReleaseSystemSolutionSpacesInfo{spaces, count}));
}

void MultithreadCpuUpdateManager::EnqueueRemoveLight(const Guid& light)
{
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<Guid>(&UpdateManagerWorker::RemoveLight, light));
}

void MultithreadCpuUpdateManager::EnqueueUpdateEnvironment(const Guid& environment, int resolution, const float* buffer)
{
    // The texels are copied when the command runs and not here, so the buffer has to live until
    // then.
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<UpdateEnvironmentInfo>(&UpdateManagerWorker::UpdateEnvironment,
                                                                             UpdateEnvironmentInfo{environment, resolution, buffer}));
}

void MultithreadCpuUpdateManager::EnqueueRemoveEnvironment(const Guid& environment)
{
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<Guid>(&UpdateManagerWorker::RemoveEnvironment, environment));
}

void MultithreadCpuUpdateManager::EnqueueMarkAllChanged()
{
    Enqueue(*m_Worker, WorkerFunctionCommand(&UpdateManagerWorker::MarkAllChanged));
}

void MultithreadCpuUpdateManager::EnqueueSetUpdateCounters(int counter)
{
    Enqueue(*m_Worker, WorkerFunctionParameterCommand<int>(&UpdateManagerWorker::SetUpdateCounters, counter));
}
}  // namespace GIKit
