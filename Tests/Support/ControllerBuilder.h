#pragma once
// Controller constants made in code, for tests, benches and fuzz seeds of
// the controller runtime: layers (synced ones too), state machines with
// states, any-state, list and selector transitions, blend trees of every
// type, and parameters with their initial values. Build lays the records
// out in a chained allocator as loading would; StreamBytes gives the stored
// form of "m_ControllerSize" and "m_Controller".
//
//   ControllerBuilder builder;
//   builder.parameters.push_back({CRC32("Speed"), 1, 0.5f});
//   builder.machines.push_back({});
//   builder.machines[0].states.push_back({});
//   builder.layers.push_back({});
//   rotavex::ControllerConstant* constant = builder.Build(allocator);

#include "Runtime/Animator/rotavex/ControllerConstant.h"
#include "Runtime/Animator/rotavex/Memory.h"

#include <cstdint>
#include <utility>
#include <vector>

class AnimationClip;
class AnimatorController;

class ControllerBuilder
{
public:
    struct Condition
    {
        std::uint32_t mode = 1;
        std::uint32_t eventID = 0;
        float threshold = 0.f;
    };
    struct Transition
    {
        std::uint32_t destination = 0;
        std::vector<Condition> conditions;
        float duration = 0.25f;
        float exitTime = 0.9f;
        bool hasExitTime = false;
        std::int32_t interruptionSource = 0;
        float offset = 0.f;
        bool fixedDuration = false;
        bool orderedInterruption = true;
        bool canTransitionToSelf = false;
    };
    struct Node
    {
        std::uint32_t blendType = rotavex::BlendTypeCode(rotavex::BlendTreeType::Simple1D);
        std::uint32_t eventID = 0xFFFFFFFFu;
        std::uint32_t eventYID = 0xFFFFFFFFu;
        std::vector<std::uint32_t> children;
        // One per child: 1D thresholds, 2D x (and y below), Direct ids.
        std::vector<float> thresholds;
        std::vector<float> positionsY;
        std::vector<std::uint32_t> directIDs;
        std::uint32_t clipID = 0xFFFFFFFFu;
        float duration = 1.f;
    };
    struct State
    {
        std::uint32_t nameID = 0;
        std::vector<Transition> transitions;
        // Per motion set, the tree index or -1.
        std::vector<std::int32_t> treeIndices{0};
        std::vector<std::vector<Node>> trees{{Node{.clipID = 0}}};
        float speed = 1.f;
        bool loop = false;
        // Parameter ids (0 none) and the state's own values.
        std::uint32_t speedParamID = 0;
        std::uint32_t mirrorParamID = 0;
        std::uint32_t cycleOffsetParamID = 0;
        float cycleOffset = 0.f;
        bool mirror = false;
        bool writeDefaults = true;
    };
    struct Selector
    {
        std::uint32_t fullPathID = 0;
        bool isEntry = true;
        std::vector<std::pair<std::uint32_t, std::vector<Condition>>> transitions;
    };
    struct StateMachine
    {
        std::vector<State> states;
        std::vector<Transition> anyState;
        std::vector<Selector> selectors;
        std::uint32_t defaultState = 0;
        std::uint32_t motionSetCount = 1;
    };
    struct Layer
    {
        std::uint32_t stateMachine = 0;
        std::uint32_t motionSet = 0;
        float defaultWeight = 1.f;
        bool syncedLayerAffectsTiming = false;
        std::int32_t blendingMode = 0;
        std::vector<std::pair<std::uint32_t, float>> skeletonMask;
    };
    // Type codes of the parameter table: 1 float, 3 int, 4 bool, 9 trigger,
    // 6 position, 7 quaternion, 8 scale. value goes to every component.
    struct Parameter
    {
        std::uint32_t id = 0;
        std::uint32_t type = 1;
        float value = 0.f;
    };

    std::vector<Layer> layers;
    std::vector<StateMachine> machines;
    std::vector<Parameter> parameters;

    // Every record and array from the allocator (a layer without mask
    // entries gets no mask record).
    rotavex::ControllerConstant* Build(rotavex::memory::Allocator& allocator) const;
    // "m_ControllerSize" (the size given) then "m_Controller", native order.
    std::vector<std::uint8_t> StreamBytes(std::uint32_t controllerSize = 0) const;
    // A controller asset over Build's constant, its clips those given, loaded
    // as a stored one is; the caller destroys it.
    AnimatorController& NewController(const std::vector<AnimationClip*>& clips = {}) const;
};
