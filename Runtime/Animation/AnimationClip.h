#pragma once
// Motion (class id 207): the abstract asset base of everything an animator
// state plays, linked with its users (controllers, animators) so they hear
// of changes. AnimationClip (74): the clip asset. It keeps the editor-style
// curve lists that the legacy Animation component samples and, beside
// them, the runtime muscle clip that the animator evaluates, held in the
// clip's own chained allocator; both are stored (version 6).
//
// Loading: a transfer fills the clip, then FinishLoad tells the users
// ("OnDidModifyMotion"), forgets the cached time range and calls the
// clip-changed hook. Main thread; the runtime data is read by evaluation
// jobs while no transfer runs.

#include "Runtime/Animation/AnimationClipBindings.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/ObjectUserList.h"
#include "Runtime/Serialization/TransferBase.h"

#include <string>
#include <utility>
#include <vector>

class AnimationState;
class CompressedAnimationCurve;
class MonoScript;
namespace rotavex
{
struct ClipMuscleConstant;
}

// Transfer option: a compressed clip neither declares, writes nor reads its
// compressed rotation curves (set by the reference collector and some
// script-field writers, which have no use for them).
constexpr TransferInstructionFlags kSkipCompressedRotationCurvesFlag = 0x02000000;

class Motion : public NamedObject
{
    ORVAN_OBJECT_CLASS(Motion, NamedObject, 207, "Motion", true)

public:
    virtual float GetAverageDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    // s (1 + (a / 2)^2), s the length of the average speed, a the angular one.
    virtual float GetApparentSpeed() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsLegacy() = 0;
    // Links the user's list and the motion's in both directions.
    virtual void AddUser(ObjectUserList& user);

    void CleanupBeforeDestroy() override;
    ObjectUserList& GetUserList() { return m_UserList; }

protected:
    explicit Motion(MemoryLabel label) : NamedObject(label), m_UserList(this) {}
    ~Motion() override = default;

    ObjectUserList m_UserList;
};

// A key of an object-reference curve: the object from time on.
struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class AnimationClip final : public Motion
{
    ORVAN_OBJECT_CLASS(AnimationClip, Motion, 74, "AnimationClip", false)
    ORVAN_DECLARE_SERIALIZE(AnimationClip)

public:
    // The curve records of the clip, each naming the animated object by its
    // transform path below the animated root ("" for the root).
    struct QuaternionCurve
    {
        ::QuaternionCurve curve;
        std::string path;

        static const char* GetTypeString() { return "QuaternionCurve"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Vector3Curve
    {
        ::Vector3Curve curve;
        std::string path;

        static const char* GetTypeString() { return "Vector3Curve"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    // A property of a component of class classID (a script's when script is
    // set) on the object at path.
    struct FloatCurve
    {
        AnimationCurve curve;
        std::string attribute;
        std::string path;
        std::int32_t classID = 0;
        PPtr<MonoScript> script;

        static const char* GetTypeString() { return "FloatCurve"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct PPtrCurve
    {
        std::vector<PPtrKeyframe> curve;
        std::string attribute;
        std::string path;
        std::int32_t classID = 0;
        PPtr<MonoScript> script;

        static const char* GetTypeString() { return "PPtrCurve"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    using QuaternionCurves = std::vector<QuaternionCurve>;
    using Vector3Curves = std::vector<Vector3Curve>;
    using FloatCurves = std::vector<FloatCurve>;
    using PPtrCurves = std::vector<PPtrCurve>;
    using Events = std::vector<AnimationEvent>;
    using StateList = ListElement<AnimationState>;

    // Called with (clip, states) after a clip loads and with (null, states)
    // when one is cleaned up.
    using ChangedCallback = void (*)(AnimationClip* clip, StateList& states);
    // Fires one event for its owner; the two records come through from the
    // caller of FireAnimationEvents as they are.
    using EventDispatcher = void (*)(const AnimationEvent& event, Object* owner, const void* first,
                                     const void* second);

    float GetAverageDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    bool IsHumanMotion() override;
    bool IsLooping() override;
    bool IsLegacy() override { return m_Legacy; }
    // A new array under DynamicArray with the clip's own instance id.
    dynamic_array<int> GetAnimationClips() const;

    void CleanupBeforeDestroy() override;
    void FinishLoad(AwakeFromLoadMode mode) override;
    void SetName(const char* name) override;

    // Null without runtime data. Inline: a controller reads all its clips'
    // runtime data whenever the version below moves.
    rotavex::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    // Moves whenever any clip's runtime data, or any controller's list of
    // clips, is made or dropped: a table of GetMuscleClip answers is read
    // again only then. Main thread moves it, between the frame's jobs.
    static std::uint32_t GetRuntimeDataVersion();
    static void RuntimeDataChanged();
    std::uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // The clip's runtime block chain.
    rotavex::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }
    // Drops the runtime data and the generic bindings (the allocator's
    // blocks are freed).
    void ReleaseRuntimeData();
    // Replaces the runtime data by a default constant in a fresh block of
    // blockSize bytes (at least the constant's), which the caller fills
    // from GetClipAllocator: clips made in code rather than loaded.
    rotavex::ClipMuscleConstant& CreateMuscleClip(std::uint32_t blockSize);

    // (start, stop) of the curves and events; (0, 1) when they have none.
    std::pair<float, float> GetRange();
    // The runtime data's stop minus start for a non-legacy clip that has
    // it; else the stop of GetRange.
    float GetLength();
    // Fires the events in (from, to], or [to, from) played backwards,
    // through the installed dispatcher; a looping clip passes its events
    // once per loop that the interval reaches. Events must be sorted.
    void FireAnimationEvents(Object* owner, const void* first, const void* second, float from, float to,
                             bool reversed);

    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& out);
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    StateList& GetStateList() { return m_StateList; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

protected:
    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

private:
    template <class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    void InvalidateRange();

    rotavex::memory::ChainedAllocator m_ClipAllocator{4096};
    StateList m_StateList;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy = false;
    rotavex::ClipMuscleConstant* m_MuscleClip = nullptr;
    std::uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    AABB m_Bounds;
};

void SetAnimationClipChangedCallback(AnimationClip::ChangedCallback callback);
// Null: events fire nowhere.
void SetAnimationEventDispatcher(AnimationClip::EventDispatcher dispatcher);

void RegisterAnimationClipClasses();
