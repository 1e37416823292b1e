#pragma once
// Test support for transforms: the object model started with the real
// Transform and RectTransform classes, a game-object bridge that records
// every message and stands in for names, activation and destruction, and
// helpers that make transforms and check a hierarchy's invariants.

#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformGameObjectBridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct RecordedMessage
{
    const Transform* receiver;
    std::string message;
    int value;
};

// Records each message and then delivers it as the base bridge does (to the
// transform itself), so RectTransform handlers run.
class RecordingTransformBridge : public TransformGameObjectBridge
{
public:
    void SendMessage(Transform& transform, const MessageIdentifier& message, MessageData& data) override;
    bool HandlesTransformChanged(Transform& transform) override;
    bool IsBeingDestroyed(const Transform& transform) override { return destroying.count(&transform) != 0; }
    bool IsActivating(const Transform& transform) override { return activating.count(&transform) != 0; }
    bool IsActiveInHierarchy(const Transform& transform) override { return inactive.count(&transform) == 0; }
    const char* GetName(const Transform& transform) override;
    void CollectActiveGameObjectTransforms(dynamic_array<Transform*>& out) override;

    // The messages of one name, in order.
    std::vector<RecordedMessage> Messages(const char* name) const;
    // How often the transform received the message.
    int Count(const Transform* receiver, const char* name) const;

    // Runs at each message before it is delivered (null: none).
    std::function<void(const Transform&, const char*)> onMessage;

    std::vector<RecordedMessage> messages;
    std::map<const Transform*, std::string> names;
    std::set<const Transform*> interested;
    std::set<const Transform*> destroying;
    std::set<const Transform*> activating;
    std::set<const Transform*> inactive;
    std::vector<Transform*> activeGameObjects;
};

// Every "OnRectTransformDimensionsChange" that reached a RectTransform
// through the message handler table (by the bridge or sent to the
// RectTransform alone), in order.
std::vector<const Transform*>& GetDimensionsChangeReceivers();

// Runs the object model with the transform classes for each test and
// installs the recording bridge.
class TransformTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A created transform (reset, finished with mode Created): the root of
    // its own one-node hierarchy.
    Transform* NewTransform(const char* name);
    UI::RectTransform* NewRectTransform(const char* name);
    // A transform as loading leaves it: reset, no hierarchy yet.
    Transform* NewLoadedTransform(const char* name);
    // Creates child under parent, keeping its local values.
    Transform* NewChild(Transform* parent, const char* name);

    RecordingTransformBridge m_Bridge;
};

// Every structural invariant of the hierarchy the transform belongs to: the
// sequence from slot 0 visits exactly the tree of m_Children links in an
// order where each subtree is one contiguous run; parent indices, deep
// counts, transform pointers and accesses agree; free slots form the free
// list. Reported as test failures.
void ExpectHierarchyConsistent(const Transform& anyTransformOfTree);

// Slots of the sequence from slot 0, in order.
std::vector<int> SequenceSlots(const TransformHierarchy& hierarchy);

// Component-wise comparison within tolerance, with the values in the
// failure message.
testing::AssertionResult NearlyEqual(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f);
// Rotations compare up to sign (q and -q are one rotation).
testing::AssertionResult NearlyEqual(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f);
