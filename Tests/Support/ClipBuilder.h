#pragma once
// Runtime clips made in code, for tests and benches of clip loading,
// sampling and the animator: float values, transform channels and the
// animator's root slots, each in the streamed (piecewise linear cubics),
// dense (samples at a rate) or constant encoding, with the binding of each
// channel. Build writes the clip's muscle clip constant and bindings.
//
//   ClipBuilder builder;
//   builder.AddPosition(ClipBuilder::Encoding::Streamed, CRC32("Hips"), {{0, {0, 0, 0}}, {1, {1, 0, 0}}});
//   builder.AddRootSlot(ClipBuilder::Encoding::Constant, 13, {{0, 1}});
//   builder.Build(clip);

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Player/AnimationBinding.h"

#include <cstdint>
#include <utility>
#include <vector>

class AnimationClip;

class ClipBuilder
{
public:
    enum class Encoding
    {
        Streamed,
        Dense,
        Constant,
    };
    // (time, value) in increasing time; a constant curve takes the first value.
    using Keys = std::vector<std::pair<float, float>>;

    // Samples per second of the dense curves.
    ClipBuilder& SetDenseRate(float rate);
    ClipBuilder& SetTiming(float start, float stop, bool loopTime);

    // One curve of any binding.
    ClipBuilder& AddFloat(Encoding encoding, const GenericBinding& binding, Keys keys);
    // Three or four curves bound to the transform channel at the path hash.
    ClipBuilder& AddPosition(Encoding encoding, std::uint32_t path, const std::vector<std::pair<float, Vector3f>>& keys);
    ClipBuilder& AddRotation(Encoding encoding, std::uint32_t path,
                             const std::vector<std::pair<float, Quaternionf>>& keys);
    ClipBuilder& AddScale(Encoding encoding, std::uint32_t path, const std::vector<std::pair<float, Vector3f>>& keys);
    // An animator value (root motion slots 0 to 13, muscles above).
    ClipBuilder& AddRootSlot(Encoding encoding, std::uint32_t slot, Keys keys);

    // Replaces the clip's runtime data and generic bindings.
    void Build(AnimationClip& clip) const;

private:
    struct Channel
    {
        Encoding encoding;
        GenericBinding binding;
        std::vector<Keys> curves;
    };
    ClipBuilder& AddChannel(Encoding encoding, const GenericBinding& binding, std::vector<Keys> curves);

    std::vector<Channel> m_Channels;
    float m_DenseRate = 30.0f;
    float m_Start = 0.0f;
    float m_Stop = 1.0f;
    bool m_LoopTime = false;
};
