/*
 * Calls the engine functions that scripts reach through internal calls straight from C++, and
 * checks the native object, the managed return value, the log or the raised exception afterwards.
 * A test takes a managed wrapper from a native object, or makes an empty one that a create or init
 * call fills, passes it to the binding and reads the result back through the wrapper's native
 * pointer. Failures come back as text from Raised, in the form "ExceptionType: message". One base
 * fixture supplies the wrappers, and three derived ones prepare texture classes, engine meshes, or
 * shaders with a recording device. Preparation that object creation depends on must be finished
 * before a test makes its first object.
 */
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/InternalCalls.h"

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/TestComponents.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Mono/MeshChannelArrays.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Tests/Support/ImageFixtures.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{
    using MonoTests::Raised;

    // Base of the three other fixtures below. It holds no data of its own: the helpers are static
    // and return managed objects, so a test keeps only the pointers it asked for.
    class InternalCallBindingsTest : public MonoManagerTest
    {
    protected:
        // The component factories go in after the base set-up. A derived fixture that overrides
        // SetUp has to call this one, or the factories are not installed for its tests.
        void SetUp() override
        {
            MonoManagerTest::SetUp();
            InstallTestComponentFactories();
        }

        // Gives the wrapper of the transform, not of the game object; tests that need the latter
        // ask the game object itself. The object must have been created with a Transform, because
        // the result of the query is used at once.
        static ScriptingObjectPtr Wrapper(GameObject& gameObject)
        {
            return gameObject.QueryTransform()->GetCachedScriptingObject();
        }

        // The managed array of keys a script hands to a curve.
        static ScriptingArrayPtr NewKeyArray(const Keyframe* keys, int count)
        {
            // The value type is registered once, on the first call, and shared by later arrays.
            // The initialiser reads the core library's classes and image, so the first call has to
            // come after the fixture's set-up.
            static ScriptingClassPtr s_KeyClass = [] {
                ScriptingClassDefinition definition;
                definition.m_Namespace = "InternalCallTests";
                definition.m_Name = "Keyframe";
                definition.m_Parent = GetScriptingCorlibClasses().m_ValueType;
                definition.m_Kind = ScriptingTypeKind::ValueType;
                definition.m_Flags = kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSequentialLayout;
                // A boxed key carries a header of two pointers before its data, which makes 16
                // bytes more than the key on a 64-bit build. Inside an array the keys lie without
                // a header, so the value size is that of the bare Keyframe.
                definition.m_InstanceSize = 2 * sizeof(void*) + sizeof(Keyframe);
                definition.m_ValueSize = sizeof(Keyframe);
                definition.m_HasReferences = false;
                return RegisterScriptingClass(GetCorlibImage(), definition);
            }();
            ScriptingArrayPtr array = NewScriptingArray(s_KeyClass, sizeof(Keyframe), count);
            // Keys are copied as raw bytes, which works because the class is declared without
            // references and the array's element size equals the native size. The caller must
            // supply at least count keys; a smaller source would be read past its end.
            std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(Keyframe)), keys, sizeof(Keyframe) * count);
            return array;
        }

        // A managed object whose first field holds a native address, as a
        // handle class keeps its companion.
        static ScriptingObjectPtr NewHandle()
        {
            // The native address is still empty here. Until an Init or Create call fills it,
            // bindings treat the wrapper as having no object behind it, and several tests use it
            // in just that state.
            return NewScriptingObject(MonoTests::GetEngineObjectClass());
        }
    };
}

// Covers reading the hierarchy, refusing a cycle, reordering siblings and detaching. The steps
// build on one another, so the expected indices depend on the calls made before them.
TEST_F(InternalCallBindingsTest, TransformChildrenAndParents)
{
    GameObject& root = CreateGameObject("root", {"Transform"});
    GameObject& first = CreateGameObject("first", {"Transform"});
    GameObject& last = CreateGameObject("last", {"Transform"});
    // The order of these two calls fixes the sibling order: first gets index 0 and last gets index
    // 1.
    first.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays);
    last.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays);
    ScriptingObjectPtr rootWrapper = Wrapper(root);

    EXPECT_EQ(Transform_get_childCount(rootWrapper), 2);
    EXPECT_EQ(Transform_GetChild(rootWrapper, 1), Wrapper(last));
    // With two children the valid indices are 0 and 1. The loop tries the nearest value beyond
    // each end, and both must raise instead of returning null.
    for (int index : {2, -1})
        EXPECT_EQ(Raised([&] { Transform_GetChild(rootWrapper, index); }),
                  "OrvanException: Transform child out of bounds");

    EXPECT_EQ(Transform_get_parentInternal(rootWrapper), nullptr);
    EXPECT_EQ(Transform_get_parentInternal(Wrapper(first)), rootWrapper);

    // Under its own descendant nothing changes.
    Transform_SetParent(rootWrapper, Wrapper(first), 1);
    // Accepting the call would have closed a loop, root under first and first under root. Both
    // links are checked, because a half-done change could leave the root unparented and still cut
    // the child loose.
    EXPECT_EQ(root.QueryTransform()->GetParent(), nullptr);
    EXPECT_EQ(first.QueryTransform()->GetParent(), root.QueryTransform());

    // The order becomes last, first. Index 0 now answers with the object that stood at index 1
    // above.
    Transform_SetAsFirstSibling(Wrapper(last));
    EXPECT_EQ(Transform_GetChild(rootWrapper, 0), Wrapper(last));
    EXPECT_EQ(Transform_Find(rootWrapper, NewScriptingString("first")), Wrapper(first));
    // A name without a match is an ordinary answer and gives null, unlike an index out of range,
    // which raises.
    EXPECT_EQ(Transform_Find(rootWrapper, NewScriptingString("nobody")), nullptr);
    EXPECT_EQ(Transform_IsChildOf(Wrapper(first), rootWrapper), 1);
    EXPECT_EQ(Transform_IsChildOf(rootWrapper, Wrapper(first)), 0);
    // The receiver is valid here and only the argument is null. It is still reported as a null
    // reference with an empty message, the same text a missing receiver gives.
    EXPECT_EQ(Raised([&] { Transform_IsChildOf(rootWrapper, nullptr); }), "NullReferenceException: ");

    // For the parent setter null is a legal value that detaches the child, in contrast to the null
    // argument of the call above.
    Transform_set_parentInternal(Wrapper(first), nullptr);
    EXPECT_EQ(first.QueryTransform()->GetParent(), nullptr);
}

// Vectors and quaternions cross the boundary through pointers: the setter reads from the caller's
// variable and the getter writes its answer into one.
TEST_F(InternalCallBindingsTest, TransformValuesTravelByAddress)
{
    GameObject& gameObject = CreateGameObject("moved", {"Transform"});
    ScriptingObjectPtr wrapper = Wrapper(gameObject);
    Vector3f position(1.0f, 2.0f, 3.0f);
    // The world position is written and the local position read back. The two agree only because
    // this object has no parent.
    Transform_INTERNAL_set_position(wrapper, &position);
    Vector3f read;
    Transform_INTERNAL_get_localPosition(wrapper, &read);
    EXPECT_EQ(read, position);
    Vector3f point(1.0f, 0.0f, 0.0f);
    Transform_INTERNAL_CALL_TransformPoint(wrapper, &point, &read);
    // Without rotation and with unit scale the transform only adds its position: (1, 0, 0) + (1,
    // 2, 3) = (2, 2, 3).
    EXPECT_EQ(read, Vector3f(2.0f, 2.0f, 3.0f));

    // Four zeros describe no rotation and cannot be normalised. The setter accepts them and stores
    // the identity, so later matrix work does not start from a degenerate value.
    Quaternionf zero(0.0f, 0.0f, 0.0f, 0.0f);
    Transform_INTERNAL_set_localRotation(wrapper, &zero);
    Quaternionf rotation;
    Transform_INTERNAL_get_localRotation(wrapper, &rotation);
    EXPECT_EQ(rotation, Quaternionf::identity);
}

TEST_F(InternalCallBindingsTest, DestroyedReceiverRaisesWithAnEmptyMessage)
{
    GameObject& gameObject = CreateGameObject("doomed", {"Transform"});
    // The wrapper has to be fetched before the object is destroyed. It outlives its native half,
    // and a call through it must then raise just as a call on null does.
    ScriptingObjectPtr wrapper = Wrapper(gameObject);
    DestroyObjectFromScriptingImmediate(&gameObject, false);
    Vector3f position;
    EXPECT_EQ(Raised([&] { Transform_INTERNAL_get_position(wrapper, &position); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { Transform_get_childCount(nullptr); }), "NullReferenceException: ");
}

TEST_F(InternalCallBindingsTest, RectOffsetGrowsRectangles)
{
    ScriptingObjectPtr offset = NewHandle();
    // Classes that keep a plain native companion report an empty wrapper with the message
    // "GetRef", whereas engine objects such as transforms raise with no message. Scripts can see
    // the difference, so the two lookups are not interchangeable.
    EXPECT_EQ(Raised([&] { RectOffset_get_left(offset); }), "NullReferenceException: GetRef");
    RectOffset_Init(offset);
    RectOffset_set_left(offset, 1);
    RectOffset_set_right(offset, 2);
    RectOffset_set_top(offset, 3);
    RectOffset_set_bottom(offset, 4);
    // The sums pair opposite sides: left and right give 1 + 2 = 3, top and bottom give 3 + 4 = 7.
    EXPECT_EQ(RectOffset_get_horizontal(offset), 3);
    EXPECT_EQ(RectOffset_get_vertical(offset), 7);
    Rectf rect(10.0f, 10.0f, 100.0f, 50.0f);
    Rectf grown;
    RectOffset_INTERNAL_CALL_Add(offset, &rect, &grown);
    // The origin moves back by left and top, and the size grows by both sides of each axis: x 10 -
    // 1 = 9, y 10 - 3 = 7, width 100 + 3 = 103, height 50 + 7 = 57.
    EXPECT_EQ(grown, Rectf(9.0f, 7.0f, 103.0f, 57.0f));
    RectOffset_Cleanup(offset);
    // The second call meets a wrapper whose address has already been cleared and must accept it
    // quietly. That is why cleanup has to null the address as well as release the companion.
    RectOffset_Cleanup(offset);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(offset), nullptr);
}

// A curve made from script keys is put into time order, and keys that are not finite are dropped.
// A missing key array gives an empty curve and does not raise.
TEST_F(InternalCallBindingsTest, CurvesTakeSortedFiniteKeys)
{
    ScriptingObjectPtr curve = NewHandle();
    EXPECT_EQ(Raised([&] { AnimationCurve_Evaluate(curve, 0.0f); }), "NullReferenceException: GetRef");

    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The times arrive as 2, 0, 1.5, 1, and the key at 1.5 has NaN for its value. Sorting and
    // filtering must leave the times 0, 1, 2, hence the count of three below.
    const Keyframe keys[] = {Keyframe(2.0f, 20.0f), Keyframe(0.0f, 0.0f), Keyframe(1.5f, kNaN), Keyframe(1.0f, 10.0f)};
    AnimationCurve_Init(curve, NewKeyArray(keys, 4));
    const auto* native = static_cast<AnimationCurve*>(GetCachedPtrFromScriptingObject(curve));
    ASSERT_EQ(native->GetKeyCount(), 3);
    // Init receives nothing but keys, so these two settings are the defaults that a curve created
    // by a script starts with.
    EXPECT_EQ(native->GetPreInfinity(), 2);
    EXPECT_EQ(native->GetRotationOrder(), 4);
    // Sampling exactly at a key returns the key's value whatever the tangents are. The check
    // therefore depends on the sorting alone and not on the interpolation.
    EXPECT_FLOAT_EQ(AnimationCurve_Evaluate(curve, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(AnimationCurve_Evaluate(curve, 2.0f), 20.0f);
    // The same wrapper is initialised again below, so the first curve is released before another
    // address takes its place.
    AnimationCurve_Cleanup(curve);

    AnimationCurve_Init(curve, nullptr);
    EXPECT_EQ(static_cast<AnimationCurve*>(GetCachedPtrFromScriptingObject(curve))->GetKeyCount(), 0);
    AnimationCurve_Cleanup(curve);

    ScriptingObjectPtr gradient = NewHandle();
    Gradient_Init(gradient);
    EXPECT_NE(GetCachedPtrFromScriptingObject(gradient), nullptr);
    Gradient_Cleanup(gradient);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(gradient), nullptr);
}

TEST_F(InternalCallBindingsTest, AnimatorNamesHashAsTheStandardCRC32UpToTheirFirstZero)
{
    // 0xCBF43926 is the published check value of CRC-32 for these nine digits. The binding returns
    // a signed number and this value has its top bit set, so it is compared as unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(Animator_StringToHash(NewScriptingString("123456789"))), 0xCBF43926u);
    EXPECT_EQ(Animator_StringToHash(NewScriptingString("")), 0);
    EXPECT_EQ(Animator_StringToHash(nullptr), 0);
    // The length 13 counts nine digits, one zero character and three letters. Hashing stops at the
    // zero, so the result equals that of the digits alone even though the managed string is
    // longer.
    EXPECT_EQ(Animator_StringToHash(NewScriptingStringWithLength("123456789\0Run", 13)),
              static_cast<std::int32_t>(0xCBF43926u));
    // With the zero in front nothing is left to hash, and the result is 0, as it is for null.
    EXPECT_EQ(Animator_StringToHash(NewScriptingStringWithLength("\0Run", 4)), 0);
}

// These bindings work on plain values passed by address and need no managed object, so the test
// runs without the fixture and its runtime set-up.
TEST(QuaternionBindings, SlerpClampsAndEulerRoundTrips)
{
    Quaternionf from = Quaternionf::identity;
    Quaternionf to = EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.0f));
    Quaternionf result;
    Quaternionf end;
    Quaternion_INTERNAL_CALL_Slerp(&from, &to, 2.0f, &result);
    Quaternion_INTERNAL_CALL_Slerp(&from, &to, 1.0f, &end);
    // The factor is clamped to the range 0 to 1: 2 must give exactly what 1 gives, and -1 what 0
    // gives. Comparing two results of the same binding allows exact equality, since rounding
    // affects both alike.
    EXPECT_EQ(result, end);
    Quaternion_INTERNAL_CALL_Slerp(&from, &to, -1.0f, &result);
    Quaternion_INTERNAL_CALL_Slerp(&from, &to, 0.0f, &end);
    EXPECT_EQ(result, end);

    Quaternionf zero(0.0f, 0.0f, 0.0f, 0.0f);
    // The nines make sure that the zeros checked below were written by the call and were not there
    // before it. A zero quaternion has no angles to extract and must give zeros, not NaN.
    Vector3f euler(9.0f, 9.0f, 9.0f);
    Quaternion_INTERNAL_CALL_Internal_ToEulerRad(&zero, &euler);
    EXPECT_EQ(euler, Vector3f(0.0f, 0.0f, 0.0f));

    Vector3f angles(0.3f, -0.5f, 0.7f);
    Quaternionf rotation;
    Quaternion_INTERNAL_CALL_Internal_FromEulerRad(&angles, &rotation);
    // The factors spell out the rotation order, with angles in radians. Read from right to left, a
    // vector is turned about z by 0.7, then about x by 0.3, then about y by -0.5. Any other order
    // gives a different quaternion for the same three angles.
    const Quaternionf product = AxisAngleToQuaternion(Vector3f(0, 1, 0), -0.5f) *
                                AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f) *
                                AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.7f);
    EXPECT_TRUE(CompareApproximately(rotation, product));
    Quaternion_INTERNAL_CALL_Internal_ToEulerRad(&rotation, &euler);
    // The way back gives the same angles because the one about x, the middle axis, lies within a
    // quarter turn either way. Beyond that a different triple would describe the same rotation.
    EXPECT_NEAR(euler.x, 0.3f, 1e-5f);
    EXPECT_NEAR(euler.y, -0.5f, 1e-5f);
    EXPECT_NEAR(euler.z, 0.7f, 1e-5f);

    Quaternionf inverse;
    Quaternion_INTERNAL_CALL_Inverse(&rotation, &inverse);
    // For a quaternion of unit length the inverse is the conjugate, so only the signs of x, y and
    // z change. The exact comparison would fail if the binding divided by a length that rounding
    // had moved away from 1.
    EXPECT_EQ(inverse, Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w));
}

// On this platform the Java bridge is present but inert: handles come back as 0, numbers as 0, and
// strings and arrays as null, without raising.
TEST_F(InternalCallBindingsTest, JavaBridgeCallsDoNothing)
{
    // Looks the call up by class and method name, as the managed side names it, and prints the
    // method if there is none. Going through the call site also checks that the entry is bound,
    // which a direct C++ call would not show.
    auto site = [](const char* className, const char* method) -> InternalCallSite& {
        InternalCallSite* found = FindEngineInternalCallSite(className, method);
        EXPECT_NE(found, nullptr) << method;
        return *found;
    };
    const char* kJni = "OrvanEngine.AndroidJNI";
    ScriptingStringPtr text = NewScriptingString("java/lang/Object");
    // The handle is set to 7 before every call that returns one through a pointer. Reading 0
    // afterwards shows that the call wrote its answer; without the reset a call that did nothing
    // would pass on the previous zero.
    std::intptr_t handle = 7;
    site(kJni, "INTERNAL_CALL_FindClass").Call<void>(text, &handle);
    EXPECT_EQ(handle, 0);
    handle = 7;
    site(kJni, "INTERNAL_CALL_GetMethodID").Call<void>(std::intptr_t(1), text, text, &handle);
    EXPECT_EQ(handle, 0);
    handle = 7;
    site(kJni, "INTERNAL_CALL_ExceptionOccurred").Call<void>(&handle);
    EXPECT_EQ(handle, 0);
    handle = 7;
    site("OrvanEngine.AndroidJNIHelper", "INTERNAL_CALL_CreateJavaProxy")
        .Call<void>(std::intptr_t(1), ScriptingObjectPtr(nullptr), &handle);
    EXPECT_EQ(handle, 0);

    // The null is given its array type here so that it reaches the call site as a managed array
    // pointer and not as a bare nullptr. Handles are spelled as std::intptr_t for the same reason,
    // since a plain 1 would be an int.
    const ScriptingArrayPtr noArguments = nullptr;
    EXPECT_EQ(site(kJni, "CallIntMethod").Call<std::int32_t>(std::intptr_t(1), std::intptr_t(2), noArguments), 0);
    // Booleans cross this boundary as 32-bit integers, hence the return type.
    EXPECT_EQ(site(kJni, "CallStaticBooleanMethod").Call<std::int32_t>(std::intptr_t(1), std::intptr_t(2), noArguments), 0);
    EXPECT_EQ(site(kJni, "CallDoubleMethod").Call<double>(std::intptr_t(1), std::intptr_t(2), noArguments), 0.0);
    EXPECT_EQ(site(kJni, "CallFloatMethod").Call<float>(std::intptr_t(1), std::intptr_t(2), noArguments), 0.0f);
    EXPECT_EQ(site(kJni, "CallStringMethod").Call<ScriptingStringPtr>(std::intptr_t(1), std::intptr_t(2), noArguments),
              nullptr);
    EXPECT_EQ(site(kJni, "FromByteArray").Call<ScriptingArrayPtr>(std::intptr_t(1)), nullptr);
    EXPECT_EQ(site(kJni, "GetArrayLength").Call<std::int32_t>(std::intptr_t(1)), 0);
    site(kJni, "ExceptionClear").Call<void>();
}

// An object created on behalf of a script must be linked both ways: the wrapper holds the native
// address and the object remembers the wrapper. With only one link, a later lookup from the native
// side could produce a second wrapper.
TEST_F(InternalCallBindingsTest, ObjectsScriptsMakeAreBoundToTheirWrappers)
{
    ScriptingObjectPtr wrapper = NewHandle();
    Object* object = CreateEngineObjectForScript(Transform::kClassID, kMemBaseObject, wrapper);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetInstanceID(), 0);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(wrapper), object);
    EXPECT_EQ(object->GetCachedScriptingObject(), wrapper);
    // No class has a negative id. The request is answered with null, and the caller has to test
    // for it.
    EXPECT_EQ(CreateEngineObjectForScript(-5, kMemBaseObject, NewHandle()), nullptr);

    // The zero in the middle shows that the byte array is built from the given size. Treating the
    // data as a C string would stop after one byte in place of three.
    const char bytes[] = {'a', '\0', 'b'};
    ScriptingArrayPtr array = NewScriptingByteArray(bytes, sizeof(bytes));
    ASSERT_EQ(GetScriptingArrayLength(array), 3);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(array, 0, 1), bytes, sizeof(bytes)), 0);
}

TEST_F(InternalCallBindingsTest, BuiltinResourcesNeedANameAndTheirOwnClass)
{
    // The manager is created for this test alone and taken down at its end, so the two calls have
    // to stay paired.
    CreateBuiltinResourceManager();
    ScriptingObjectPtr gameObjectType = ScriptingClassGetSystemType(MonoTests::FindTestClass("OrvanEngine", "GameObject"));
    // A name is required: an empty string and null are refused with the same message, before any
    // lookup takes place.
    EXPECT_EQ(Raised([&] { GetBuiltinResourceForScript(gameObjectType, NewScriptingString("")); }),
              "ArgumentException: Invalid path");
    EXPECT_EQ(Raised([&] { GetBuiltinResourceForScript(gameObjectType, nullptr); }), "ArgumentException: Invalid path");

    // The soft texture may be asked for before initialisation, but only as
    // the class it is entered with.
    ScopedLogCapture log;
    EXPECT_EQ(GetBuiltinResourceForScript(gameObjectType, NewScriptingString("Soft.psd")), nullptr);
    EXPECT_EQ(GetBuiltinResourceForScript(gameObjectType, NewScriptingString("Cube.fbx")), nullptr);
    // Both lookups above return null, but only the one for Soft.psd is logged. Comparing the whole
    // list also proves that the request for Cube.fbx stays silent.
    EXPECT_EQ(log.GetMessages(),
              std::vector<std::string>{"The resource Soft.psd could not be loaded from the resource file!"});
    DestroyBuiltinResourceManager();
}

// One path can have several entries. Load goes through them in stored order and returns the first
// one that can supply the requested type, either as itself or, for a game object, through one of
// its components.
TEST_F(InternalCallBindingsTest, ResourcesLoadTriesThePathsEntriesInStoredOrder)
{
    ResourceManager* manager = ProduceObject<ResourceManager>();
    // The manager is reached through a global slot, so the test fills it here and empties it again
    // before it ends.
    SetGlobalManager(ManagerContext::kResourceManager, manager);
    GameObject& holder = CreateGameObject("holder", {"Transform", "Camera"});
    GameObject& plain = CreateGameObject("plain", {"Transform"});
    Orvan::Component* camera = holder.QueryComponentByClassID(20);
    // The camera is placed before the game object under the same path on purpose. With the order
    // reversed, the first lookup below could succeed without skipping an entry.
    manager->m_Container = {{"icons/play", PPtr<Object>(camera)},
                            {"icons/play", PPtr<Object>(&plain)},
                            {"rig", PPtr<Object>(&holder)}};
    auto load = [](const char* path, const char* typeName) {
        ScriptingClassPtr type = MonoTests::FindTestClass("OrvanEngine", typeName);
        return Resources_Load(NewScriptingString(path), ScriptingClassGetSystemType(type));
    };

    // The camera is no game object and has none of its own: the next entry.
    EXPECT_EQ(load("Icons/Play", "GameObject"), plain.GetCachedScriptingObject());
    // The path is the same as above but the type differs. Now the first entry fits by itself,
    // because a camera is a behaviour.
    EXPECT_EQ(load("icons/play", "Behaviour"), camera->GetCachedScriptingObject());
    // A game object answers with its first component of the type.
    EXPECT_EQ(load("rig", "Behaviour"), camera->GetCachedScriptingObject());
    // The rig has a camera but no script component, so the search through its components ends
    // without a match.
    EXPECT_EQ(load("rig", "MonoBehaviour"), nullptr);
    // A folder name is not an entry. Load needs the whole path, while LoadAll below accepts a
    // leading part of it.
    EXPECT_EQ(load("icons", "GameObject"), nullptr);

    SetGlobalManager(ManagerContext::kResourceManager, nullptr);
    EXPECT_EQ(load("rig", "GameObject"), nullptr) << "no manager loaded";
}

// LoadAll collects every entry at or below a path, in stored order, and leaves out those that
// cannot supply the type. Case and the kind of slash do not matter.
TEST_F(InternalCallBindingsTest, ResourcesLoadAllTakesAFolderWithWhatLiesBelowIt)
{
    ResourceManager* manager = ProduceObject<ResourceManager>();
    SetGlobalManager(ManagerContext::kResourceManager, manager);
    GameObject& below = CreateGameObject("below", {"Transform"});
    GameObject& folder = CreateGameObject("folder", {"Transform"});
    GameObject& rig = CreateGameObject("rig", {"Transform", "Camera"});
    GameObject& sheet = CreateGameObject("sheet", {"Transform"});
    const ScriptingObjectPtr spriteA = below.GetCachedScriptingObject();
    const ScriptingObjectPtr folderEntry = folder.GetCachedScriptingObject();
    const ScriptingObjectPtr rigEntry = rig.GetCachedScriptingObject();
    const ScriptingObjectPtr camera = rig.QueryComponentByClassID(20)->GetCachedScriptingObject();
    // Stored sorted, as read; one path kept in upper case to show the folding.
    manager->m_Container = {{"Sprites/a", PPtr<Object>(&below)},
                            {"sprites", PPtr<Object>(&folder)},
                            {"sprites/rig", PPtr<Object>(&rig)},
                            {"spritesheet", PPtr<Object>(&sheet)}};
    auto type = [](const char* name) {
        return ScriptingClassGetSystemType(MonoTests::FindTestClass("OrvanEngine", name));
    };
    auto loadAll = [&](const char* path, const char* typeName) {
        // The managed array is unpacked into a vector so that contents, order and length are all
        // checked by one comparison.
        const ScriptingArrayPtr array = Resources_LoadAll(NewScriptingString(path), type(typeName));
        std::vector<ScriptingObjectPtr> items;
        for (std::int32_t i = 0; i < GetScriptingArrayLength(array); ++i)
            items.push_back(ScriptingArrayGetReference(array, i));
        return items;
    };
    using Items = std::vector<ScriptingObjectPtr>;

    // The name matches the entry itself and whatever continues with a slash. "spritesheet" begins
    // with the same letters but goes on with an "h", so a plain prefix test would wrongly include
    // it.
    EXPECT_EQ(loadAll("sprites", "GameObject"), (Items{spriteA, folderEntry, rigEntry}));
    // With the trailing slash only entries below the folder qualify, so the one stored as
    // "sprites" drops out.
    EXPECT_EQ(loadAll("SPRITES/", "GameObject"), (Items{spriteA, rigEntry}));
    EXPECT_EQ(loadAll("", "GameObject"), (Items{spriteA, folderEntry, rigEntry, sheet.GetCachedScriptingObject()}));
    // Game objects answer with their component of the type.
    EXPECT_EQ(loadAll("", "Behaviour"), Items{camera});
    // A backslash counts as a slash, for LoadAll and for Load alike.
    EXPECT_EQ(loadAll("sprites\\rig", "Behaviour"), Items{camera});
    EXPECT_EQ(Resources_Load(NewScriptingString("Sprites\\rig"), type("Behaviour")), camera);

    // The path and the type are refused in different ways: a null path is a bad argument, a null
    // type a null reference whose message is literally "(null)".
    EXPECT_EQ(Raised([&] { Resources_LoadAll(nullptr, type("GameObject")); }),
              "ArgumentException: Input path is null.");
    EXPECT_EQ(Raised([&] { Resources_LoadAll(NewScriptingString("sprites"), nullptr); }),
              "NullReferenceException: (null)");
    EXPECT_EQ(Raised([&] { Resources_Load(NewScriptingString("sprites"), nullptr); }),
              "NullReferenceException: (null)");
    SetGlobalManager(ManagerContext::kResourceManager, nullptr);
}

// Follows one game object from its creation by a script to its destruction. The managed wrapper
// remains in use after the native object is gone.
TEST_F(InternalCallBindingsTest, GameObjectAndComponentBindings)
{
    // A null name makes the engine's default name.
    const ScriptingObjectPtr made = NewScriptingObject(MonoTests::FindTestClass("OrvanEngine", "GameObject"));
    GameObject_Internal_CreateGameObject(made, nullptr);
    auto* gameObject = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(made));
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "New Game Object");
    // No component was asked for, yet the new object has a transform: creation adds it.
    EXPECT_EQ(GameObject_get_transform(made), Wrapper(*gameObject));
    EXPECT_EQ(Component_get_gameObject(Wrapper(*gameObject)), made);
    // The text is the object's name followed by the full managed class name in brackets.
    EXPECT_EQ(ScriptingStringToUTF8(Object_ToString(made)), "New Game Object (OrvanEngine.GameObject)");

    // A tag has to be known beforehand. An unknown name raises an engine exception that quotes it,
    // while null raises a null reference with its own message.
    EXPECT_EQ(Raised([&] { GameObject_set_tag(made, NewScriptingString("Nowhere")); }),
              "OrvanException: Tag: Nowhere is not defined.");
    EXPECT_EQ(Raised([&] { GameObject_set_tag(made, nullptr); }), "NullReferenceException: Tag: tag name is null.");

    GameObject_SetActive(made, 0);
    EXPECT_EQ(GameObject_get_activeSelf(made), 0);

    // A component without a game object has no transform to give.
    Object* loose = ProduceObjectOfClass(ClassNameToID("Transform"));
    ASSERT_NE(loose, nullptr);
    const ScriptingObjectPtr looseWrapper = loose->GetCachedScriptingObject();
    EXPECT_EQ(Raised([&] { Component_get_transform(looseWrapper); }),
              "OrvanException: The component is not attached to any game object!");
    // No game object owns this transform, so nothing else in the test would destroy it.
    DestroyObject(loose);

    DestroyObject(gameObject);
    // The conversion to text tolerates a wrapper without an object and answers "null", where most
    // calls on such a receiver raise.
    EXPECT_EQ(ScriptingStringToUTF8(Object_ToString(made)), "null");

    ScopedLogCapture capture;
    // The context object passed last was destroyed a few lines above. The message still has to
    // reach the log, so the handler must not insist on a live context.
    DebugLogHandler_Internal_Log(3, NewScriptingString("said by a script"), made);
    EXPECT_TRUE(capture.Contains("said by a script"));
}

// The native object, its clones and their wrappers are checked one after another. The original
// stays alive until the end because the searches and the id checks rely on it.
TEST_F(InternalCallBindingsTest, ObjectsAreClonedFoundFlaggedAndDestroyed)
{
    GameObject& original = CreateGameObject("Original", {"Transform"});
    const ScriptingObjectPtr wrapper = original.GetCachedScriptingObject();

    // Managed code reads the id straight out of the native object.
    const std::int32_t offset = Object_GetOffsetOfInstanceIDInCPlusPlusObject();
    // The id lies 8 bytes into the object, the room of one 64-bit pointer. A member added in front
    // of it would move the id, and managed code, which adds this offset to the native address,
    // would read something else.
    EXPECT_EQ(offset, 8);
    std::int32_t id = 0;
    std::memcpy(&id, reinterpret_cast<const char*>(&original) + offset, sizeof(id));
    EXPECT_EQ(id, original.GetInstanceID());
    // Zero is the id of no object, so it must be reported as missing and not looked up as a real
    // one.
    EXPECT_EQ(Object_DoesObjectWithInstanceIDExist(0), 0);
    EXPECT_EQ(Object_DoesObjectWithInstanceIDExist(id), 1);
    Object_EnsureRunningOnMainThread();

    const ScriptingObjectPtr clone = Object_Internal_CloneSingle(wrapper);
    auto* copy = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(clone));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &original);
    EXPECT_STREQ(copy->GetName(), "Original(Clone)");
    // Cloning needs a live source. Null raises here, in contrast to the destroy calls further
    // down, which ignore it.
    EXPECT_EQ(Raised([] { Object_Internal_CloneSingle(nullptr); }), "NullReferenceException: ");
    // The parent is resolved like a receiver.
    EXPECT_EQ(Raised([&] { Object_Internal_CloneSingleWithParent(wrapper, nullptr, 1); }), "NullReferenceException: ");

    const Vector3f position(1.0f, 2.0f, 3.0f);
    // The binding takes a pointer to a mutable vector, so it is given a copy, and the constant
    // stays available as the expected value.
    Vector3f at = position;
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    const ScriptingObjectPtr placed = Object_INTERNAL_CALL_Internal_InstantiateSingle(wrapper, &at, &rotation);
    auto* placedObject = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(placed));
    ASSERT_NE(placedObject, nullptr);
    EXPECT_EQ(placedObject->QueryTransform()->GetPosition(), position);

    // Any value serves for the round trip. The flags are cleared again so that the searches and
    // destructions below work on an ordinary object.
    Object_set_hideFlags(wrapper, 4);
    EXPECT_EQ(Object_get_hideFlags(wrapper), 4);
    Object_set_hideFlags(wrapper, 0);

    // Found by name and by path; a missing name finds nothing.
    EXPECT_EQ(GameObject_Find(NewScriptingString("Original")), wrapper);
    EXPECT_EQ(GameObject_Find(NewScriptingString("Nobody")), nullptr);
    // Searching by an undefined tag is an error, whereas searching by an unknown name just finds
    // nothing.
    EXPECT_EQ(Raised([] { GameObject_FindGameObjectWithTag(NewScriptingString("Nowhere")); }),
              "OrvanException: Tag: Nowhere is not defined.");

    // Null and destroyed objects are ignored by the destroy calls.
    Object_Destroy(nullptr, 0.0f);
    Object_DestroyImmediate(nullptr, 0);
    Object_DontDestroyOnLoad(nullptr);
    Object_DestroyImmediate(clone, 0);
    EXPECT_EQ(GetCachedPtrFromScriptingObject(clone), nullptr);
    // The clone's wrapper is empty by now, so the second call has nothing to destroy. The next
    // check confirms that neither call touched the original.
    Object_DestroyImmediate(clone, 0);
    EXPECT_EQ(Object_DoesObjectWithInstanceIDExist(id), 1);
    Object_DestroyImmediate(placed, 0);
    Object_DestroyImmediate(wrapper, 0);
    EXPECT_EQ(Object_DoesObjectWithInstanceIDExist(id), 0);
}

// Asking for a type that is no component is reported in the log and answered with null. Only a
// missing receiver raises.
TEST_F(InternalCallBindingsTest, AddingAComponentByTypeReportsRefusalsAndYieldsNull)
{
    GameObject& holder = CreateGameObject("Holder", {"Transform"});
    const ScriptingObjectPtr wrapper = holder.GetCachedScriptingObject();
    const ScriptingObjectPtr type = ScriptingClassGetSystemType(MonoTests::FindTestClass("Scripts", "Unrelated"));
    {
        // The capture covers just the refused call, so the expected message cannot come from
        // anywhere else in the test.
        ScopedLogCapture capture;
        EXPECT_EQ(GameObject_Internal_AddComponentWithType(wrapper, type), nullptr);
        EXPECT_TRUE(capture.Contains("AddComponent asking for \"Unrelated\" which is not a Orvan engine type."));
    }
    // One component means that only the transform is there and the refused request left nothing
    // half attached.
    EXPECT_EQ(holder.GetComponentCount(), 1);
    EXPECT_EQ(Raised([&] { GameObject_Internal_AddComponentWithType(nullptr, type); }), "NullReferenceException: ");
    DestroyObject(&holder);
}

TEST_F(InternalCallBindingsTest, ComponentSearchBindingsFillTheirRequests)
{
    // root (no camera) > middle (camera) > leaf (camera, inactive)
    GameObject& root = CreateGameObject("root", {"Transform"});
    GameObject& middle = CreateGameObject("middle", {"Transform", "Camera"});
    GameObject& leaf = CreateGameObject("leaf", {"Transform", "Camera"});
    middle.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays);
    leaf.QueryTransform()->SetParent(middle.QueryTransform(), TransformParentMode::LocalPositionStays);
    // Only the leaf itself is switched off. The middle object stays active for now, which lets the
    // cases tell an inactive child from an inactive starting point.
    leaf.SetActive(false);
    const ScriptingObjectPtr rootObject = root.GetCachedScriptingObject();
    const ScriptingObjectPtr middleObject = middle.GetCachedScriptingObject();
    const ScriptingObjectPtr leafObject = leaf.GetCachedScriptingObject();
    const ScriptingObjectPtr middleCamera = middle.QueryComponentByClassID(20)->GetCachedScriptingObject();
    const ScriptingObjectPtr leafCamera = leaf.QueryComponentByClassID(20)->GetCachedScriptingObject();
    const ScriptingObjectPtr behaviour =
        ScriptingClassGetSystemType(MonoTests::FindTestClass("OrvanEngine", "Behaviour"));

    // Each case stores its call as a function, so the search runs inside the loop, and the text
    // names the case that failed. The lambdas capture by reference and are used only while the
    // test's locals exist.
    struct Case
    {
        const char* what;
        std::function<ScriptingObjectPtr()> call;
        ScriptingObjectPtr expected;
    };
    // The table separates three kinds of search. A plain one looks at the object alone; the search
    // in children starts at the object, even an inactive one, and then goes down; the search in
    // parents starts at the object and goes up.
    const Case cases[] = {
        {"GetComponent on itself only", [&] { return GameObject_GetComponent(rootObject, behaviour); }, nullptr},
        {"GetComponent finds its own", [&] { return GameObject_GetComponent(leafObject, behaviour); }, leafCamera},
        {"in children, first active match",
         [&] { return GameObject_GetComponentInChildren(rootObject, behaviour, 0); }, middleCamera},
        {"an inactive start is searched",
         [&] { return GameObject_GetComponentInChildren(leafObject, behaviour, 0); }, leafCamera},
        {"in parents starts at itself",
         [&] { return GameObject_GetComponentInParent(middleObject, behaviour); }, middleCamera},
        {"in parents walks upwards", [&] { return GameObject_GetComponentInParent(rootObject, behaviour); }, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;

    // An inactive child is skipped unless asked for.
    middle.SetActive(false);
    // With middle off, both cameras sit on inactive objects and root has none, so nothing
    // qualifies. The flag in the next call lifts that restriction, and the nearest match wins.
    EXPECT_EQ(GameObject_GetComponentInChildren(rootObject, behaviour, 0), nullptr);
    EXPECT_EQ(GameObject_GetComponentInChildren(rootObject, behaviour, 1), middleCamera);
    // Switched on again so that the collecting searches below start from the original hierarchy.
    middle.SetActive(true);

    // Every camera below the root, in hierarchy order; reversed upwards.
    auto* all = reinterpret_cast<ScriptingArrayPtr>(
        GameObject_GetComponentsInternal(rootObject, behaviour, 1, 1, 1, 0, nullptr));
    // Both cameras are returned although the leaf is inactive. The call hands back a general
    // object that is in fact an array, hence the cast. Of the integer flags only the last one
    // differs between this call and the next.
    ASSERT_EQ(GetScriptingArrayLength(all), 2);
    EXPECT_EQ(ScriptingArrayGetReference(all, 0), middleCamera);
    EXPECT_EQ(ScriptingArrayGetReference(all, 1), leafCamera);
    auto* up = reinterpret_cast<ScriptingArrayPtr>(
        GameObject_GetComponentsInternal(leafObject, behaviour, 1, 1, 1, 1, nullptr));
    ASSERT_EQ(GetScriptingArrayLength(up), 2);
    // Going upwards the start comes first, so the leaf's camera now leads. Root is visited too but
    // has nothing to add.
    EXPECT_EQ(ScriptingArrayGetReference(up, 0), leafCamera);

    // The fast path writes its answer one slot before the address it gets.
    ScriptingObjectPtr slots[2] = {rootObject, rootObject};
    // The call receives the address of the second slot and must write to the first. Both start out
    // filled with another object, so that a written null can be told from a slot left alone.
    const auto address = reinterpret_cast<std::intptr_t>(&slots[1]);
    GameObject_GetComponentFastPath(middleObject, behaviour, address);
    EXPECT_EQ(slots[0], middleCamera);
    Component_GetComponentFastPath(Wrapper(root), behaviour, address);
    EXPECT_EQ(slots[0], nullptr);
    // The slot is filled again because the call before had already set it to null. After the
    // failing call it must be null once more, so the binding clears the answer before it raises
    // and the caller cannot pick up an old reference.
    slots[0] = rootObject;
    EXPECT_EQ(Raised([&] { GameObject_GetComponentFastPath(nullptr, behaviour, address); }),
              "NullReferenceException: ");
    EXPECT_EQ(slots[0], nullptr);
}

// A layer is a number and is stored as given. A tag is a name that must exist before it can be
// compared.
TEST_F(InternalCallBindingsTest, LayersRoundTripAndTagsMustBeDefined)
{
    GameObject& holder = CreateGameObject("holder", {"Transform", "Camera"});
    const ScriptingObjectPtr wrapper = holder.GetCachedScriptingObject();
    GameObject_set_layer(wrapper, 9);
    EXPECT_EQ(GameObject_get_layer(wrapper), 9);
    // The managed side sees a signed integer while the native layer is unsigned, hence the two
    // spellings of 9.
    EXPECT_EQ(holder.GetLayer(), 9u);
    EXPECT_EQ(GameObject_get_activeInHierarchy(wrapper), 1);
    const ScriptingObjectPtr camera = holder.QueryComponentByClassID(20)->GetCachedScriptingObject();
    // An undefined tag raises even in a comparison. Answering "not equal" would hide a misspelt
    // name.
    EXPECT_EQ(Raised([&] { Component_CompareTag(camera, NewScriptingString("Nowhere")); }),
              "OrvanException: Tag: Nowhere is not defined.");
    EXPECT_EQ(Raised([&] { Component_CompareTag(camera, nullptr); }),
              "NullReferenceException: Tag: tag name is null.");
}

TEST_F(InternalCallBindingsTest, BehaviourIsActiveAndEnabledOnlyInAnActiveHierarchy)
{
    GameObject& holder = CreateGameObject("holder", {"Transform", "Camera"});
    const ScriptingObjectPtr camera = holder.QueryComponentByClassID(20)->GetCachedScriptingObject();
    struct Case
    {
        bool active;
        bool enabled;
        std::int32_t activeAndEnabled;
    };
    // Only the combination of both gives 1. In the third case the behaviour keeps its own enabled
    // flag although its object is inactive, and the fourth shows that the combined answer returns
    // once the object is active again.
    for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{true, true, 1}})
    {
        holder.SetActive(c.active);
        Behaviour_set_enabled(camera, c.enabled ? 1 : 0);
        EXPECT_EQ(Behaviour_get_enabled(camera), c.enabled ? 1 : 0);
        EXPECT_EQ(Behaviour_get_isActiveAndEnabled(camera), c.activeAndEnabled)
            << "active " << c.active << ", enabled " << c.enabled;
    }
    EXPECT_EQ(Raised([] { Behaviour_get_enabled(nullptr); }), "NullReferenceException: ");
}

namespace
{
class TextureBindingsTest : public InternalCallBindingsTest
{
protected:
    // The choice is made in the constructor because the test framework runs it before SetUp, so it
    // is already in place when the base set-up starts.
    TextureBindingsTest() { m_TextureClasses = TextureClasses::Engine; }
};

TEST_F(TextureBindingsTest, TexturesLoadImagesAndGuardTheirPixels)
{
    ScriptingObjectPtr wrapper = NewHandle();
    Texture2D_Internal_Create(wrapper, 4, 4, std::int32_t(TextureFormat::ARGB32), 0, 0, 0);
    auto* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingObject(wrapper));
    ASSERT_NE(texture, nullptr);

    // 2x1 RGB: red, then blue.
    PngFixture fixture{2, 1, 8, 2, false, {255, 0, 0, 0, 0, 255}, {}, {}};
    const std::vector<std::uint8_t> png = WritePngFile(fixture);
    // Loading replaces the size chosen at creation: the texture was 4 wide and takes on the 2 of
    // the image.
    EXPECT_EQ(Texture2D_LoadImage(wrapper, NewScriptingByteArray(png.data(), png.size()), 0), 1);
    EXPECT_EQ(texture->GetDataWidth(), 2);
    ColorRGBAf colour;
    // Normalised coordinates: a quarter across lies halfway between the two.
    Texture2D_INTERNAL_CALL_GetPixelBilinear(wrapper, 0.25f, 0.0f, &colour);
    // The position in texels is 0.25 * 2 = 0.5, halfway from texel 0 (red) to texel 1 (blue), so
    // each contributes one half. No half-texel shift is applied; with one, the sample would fall
    // on the red texel.
    EXPECT_FLOAT_EQ(colour.r, 0.5f);
    EXPECT_FLOAT_EQ(colour.b, 0.5f);
    ColorRGBAf green(0, 1, 0, 1);
    Texture2D_INTERNAL_CALL_SetPixel(wrapper, 1, 0, &green);
    // 0.5 * 2 = 1 hits texel 1 exactly, so the green written there comes back unmixed.
    Texture2D_INTERNAL_CALL_GetPixelBilinear(wrapper, 0.5f, 0.0f, &colour);
    EXPECT_EQ(colour.g, 1.0f);

    // The first byte is the one a PNG file starts with, but the rest of the signature is missing,
    // so the data must be rejected as an image.
    const std::uint8_t junk[] = {0x89, 1, 2};
    {
        ScopedLogCapture log;
        EXPECT_EQ(Texture2D_LoadImage(wrapper, NewScriptingByteArray(junk, sizeof(junk)), 0), 0);
    }
    // A failed load still changes the texture. It is now 8 wide, which is neither the 4 it was
    // created with nor the 2 of the image loaded before, so callers must go by the return value
    // and not expect the old picture.
    EXPECT_EQ(texture->GetDataWidth(), 8);

    // Loading does not test readability; the pixel calls do.
    EXPECT_EQ(Texture2D_LoadImage(wrapper, NewScriptingByteArray(png.data(), png.size()), 1), 1);
    // The last argument of the load above was 1, which gives up access to the pixels, yet that
    // load itself succeeds. The name is set because the exception quotes it.
    texture->SetName("loaded");
    const std::string message = "OrvanException: Texture 'loaded' is not readable, the texture memory can not be "
                                "accessed from scripts. You can make the texture readable in the Texture Import "
                                "Settings.";
    EXPECT_EQ(Raised([&] { Texture2D_INTERNAL_CALL_SetPixel(wrapper, 0, 0, &green); }), message);
    EXPECT_EQ(Raised([&] { Texture2D_INTERNAL_CALL_GetPixelBilinear(wrapper, 0, 0, &colour); }), message);
}

TEST_F(TextureBindingsTest, LoadingIntoADXTTextureCompresses)
{
    // The capabilities are one global record, so the whole of it is saved and put back at the end.
    // Otherwise the claimed DXT5 support would carry over into other tests.
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().supportsTextureFormat[ToInt(TextureFormat::DXT5)] = true;
    // Sixteen grey pixels make a 4 by 4 image, exactly one DXT block, which is the smallest size
    // that compresses without padding.
    PngFixture fixture{4, 4, 8, 0, false, std::vector<std::uint8_t>(16, 77), {}, {}};
    const std::vector<std::uint8_t> png = WritePngFile(fixture);
    for (TextureFormat format : {TextureFormat::DXT5, TextureFormat::RGBA32})
    {
        ScriptingObjectPtr wrapper = NewHandle();
        Texture2D_Internal_Create(wrapper, 4, 4, std::int32_t(format), 0, 0, 0);
        auto* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingObject(wrapper));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Texture2D_LoadImage(wrapper, NewScriptingByteArray(png.data(), png.size()), 0), 1);
        // A DXT5 texture stays DXT5, so the decoded image was compressed for it. The RGBA32
        // texture does not keep its format and ends up as ARGB32, so code must not assume that a
        // load preserves an uncompressed format.
        EXPECT_EQ(texture->GetTextureFormat(),
                  format == TextureFormat::DXT5 ? TextureFormat::DXT5 : TextureFormat::ARGB32);
    }
    GetGraphicsCaps() = saved;
}

// The limit is inclusive: 16384 is accepted and 16385 refused. A refusal must leave no native
// texture and no address in the wrapper.
TEST_F(TextureBindingsTest, CreationRefusesSidesAbove16384AndLeavesNothing)
{
    // Textures may exist already, so the test compares the counts before and after and does not
    // expect zero.
    dynamic_array<Object*> before(kMemTempAlloc);
    FindObjectsOfClassID(Texture2D::kClassID, before, ObjectOrder::ByInstanceID);
    const ScriptingObjectPtr refused = NewHandle();
    {
        ScopedLogCapture log;
        EXPECT_EQ(Raised([&] {
                      Texture2D_Internal_Create(refused, 16385, 1, std::int32_t(TextureFormat::ARGB32), 0, 0, 0);
                  }),
                  "OrvanException: Failed to create texture because of invalid parameters.");
        // The refusal shows up twice: the log gives the reason, while the exception the script
        // sees only speaks of invalid parameters.
        EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
    }
    EXPECT_EQ(GetCachedPtrFromScriptingObject(refused), nullptr);
    dynamic_array<Object*> after(kMemTempAlloc);
    FindObjectsOfClassID(Texture2D::kClassID, after, ObjectOrder::ByInstanceID);
    EXPECT_EQ(after.size(), before.size());

    const ScriptingObjectPtr accepted = NewHandle();
    // The 1 near the end asks for linear data, and the stored colour space of 0 below confirms it.
    Texture2D_Internal_Create(accepted, 16384, 1, std::int32_t(TextureFormat::ARGB32), 0, 1, 0);
    auto* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingObject(accepted));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetStoredColorSpace(), 0);  // linear
    EXPECT_EQ(Texture_Internal_GetWidth(accepted), texture->GetGPUWidth());
    EXPECT_EQ(Texture_Internal_GetHeight(accepted), texture->GetGPUHeight());
    Vector2f texel;
    Texture_INTERNAL_get_texelSize(accepted, &texel);
    EXPECT_EQ(texel, Vector2f(texture->GetTexelSizeX(), texture->GetTexelSizeY()));
}

TEST_F(TextureBindingsTest, PixelCallsOfAnUnreadableTextureRaiseBeforeTouchingIt)
{
    const ScriptingObjectPtr wrapper = NewHandle();
    Texture2D_Internal_Create(wrapper, 2, 2, std::int32_t(TextureFormat::RGBA32), 0, 0, 0);
    auto* texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingObject(wrapper));
    ASSERT_NE(texture, nullptr);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ASSERT_NE(core.m_Color, nullptr);
    // The elements are four floats each, in the layout of ColorRGBAf, and the four of them fill
    // the 2 by 2 block passed below. The element size given here and the one used for addressing
    // have to agree.
    ScriptingArrayPtr colours = NewScriptingArray(core.m_Color, sizeof(ColorRGBAf), 4);
    for (int i = 0; i < 4; ++i)
        *static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(colours, i, sizeof(ColorRGBAf))) =
            ColorRGBAf(1, 0, 0, 1);
    Texture2D_SetPixels(wrapper, 0, 0, 2, 2, colours, 0);
    // The final 1 gives up script access after the upload. That is why the flag has to be switched
    // on by hand before the pixel can be read.
    Texture2D_Apply(wrapper, 0, 1);
    ColorRGBAf read;
    texture->SetIsReadable(true);
    Texture2D_INTERNAL_CALL_GetPixelBilinear(wrapper, 0.5f, 0.5f, &read);
    EXPECT_EQ(read.r, 1.0f);
    // Switched off again, so that the refusals below come from the flag and not from the state of
    // the pixel data.
    texture->SetIsReadable(false);

    texture->SetName("sealed");
    const std::string message = "OrvanException: Texture 'sealed' is not readable, the texture memory can not be "
                                "accessed from scripts. You can make the texture readable in the Texture Import "
                                "Settings.";
    EXPECT_EQ(Raised([&] { Texture2D_SetPixels(wrapper, 0, 0, 2, 2, colours, 0); }), message);
    // Apply is refused just like a pixel write and with the same text, so the readability test
    // comes first in both.
    EXPECT_EQ(Raised([&] { Texture2D_Apply(wrapper, 1, 0); }), message);
}

// Width and height are read from the stored settings. The test only sets those two values, so a
// script can ask for the size as soon as they are known.
TEST_F(TextureBindingsTest, RenderTexturesAnswerTheirStoredSize)
{
    auto* texture = ProduceObject<RenderTexture>();
    texture->SetWidth(96);
    texture->SetHeight(48);
    const ScriptingObjectPtr wrapper = texture->GetCachedScriptingObject();
    EXPECT_EQ(RenderTexture_Internal_GetWidth(wrapper), 96);
    EXPECT_EQ(RenderTexture_Internal_GetHeight(wrapper), 48);
    EXPECT_EQ(Raised([] { RenderTexture_Internal_GetWidth(nullptr); }), "NullReferenceException: ");
}

TEST_F(TextureBindingsTest, SpriteGeometryAndTightPackingRefusals)
{
    ScriptingObjectPtr textureWrapper = NewHandle();
    Texture2D_Internal_Create(textureWrapper, 64, 32, std::int32_t(TextureFormat::ARGB32), 0, 0, 0);
    Sprite* sprite = ProduceObject<Sprite>();
    // The native sprite exists first and is tied to a fresh wrapper afterwards, the reverse of the
    // create calls, which start from the wrapper.
    const ScriptingObjectPtr wrapper = ConnectScriptingWrapperToObject(NewHandle(), sprite);
    sprite->m_Rect = Rectf(1, 2, 20, 21);
    sprite->m_Border = Vector4f(2, 3, 4, 5);
    sprite->m_PixelsToUnits = 32.0f;
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingObject(textureWrapper));
    rd.textureRect = Rectf(10, 4, 16, 18);
    rd.textureRectOffset = Vector2f(1, 2);

    Vector2f size;
    DataUtility_Internal_GetMinSize(wrapper, &size);
    // The smallest size is what the borders need: 2 + 4 = 6 across and 3 + 5 = 8 upwards. The
    // sprite's own size of 20 by 21 plays no part.
    EXPECT_EQ(size, Vector2f(6, 8));
    Rectf rect;
    Sprite_INTERNAL_get_rect(wrapper, &rect);
    EXPECT_EQ(rect, Rectf(1, 2, 20, 21));
    Vector4f border;
    Sprite_INTERNAL_get_border(wrapper, &border);
    EXPECT_EQ(border, Vector4f(2, 3, 4, 5));
    EXPECT_EQ(Sprite_get_pixelsPerUnit(wrapper), 32.0f);
    EXPECT_EQ(Sprite_get_texture(wrapper), textureWrapper);
    // No separate alpha texture was assigned, and its absence is reported as null.
    EXPECT_EQ(Sprite_get_associatedAlphaSplitTexture(wrapper), nullptr);

    // This is the area in the texture, (10, 4, 16, 18), which differs from the sprite's own
    // rectangle checked above. Different values were chosen so that mixing up the two would show.
    Sprite_INTERNAL_get_textureRect(wrapper, &rect);
    EXPECT_EQ(rect, Rectf(10, 4, 16, 18));
    Vector2f offset;
    Sprite_Internal_GetTextureRectOffset(wrapper, &offset);
    EXPECT_EQ(offset, Vector2f(1, 2));

    // The packed value is 1 + 16 = 17. The bits for the rotation are set on purpose: the test for
    // tight packing has to look at its own bits only, and comparing the whole number would miss
    // this case.
    rd.settingsRaw = 1u | (4u << 2);  // tight packing, with a rotation in the bits above
    EXPECT_EQ(Raised([&] { Sprite_INTERNAL_get_textureRect(wrapper, &rect); }),
              "OrvanException: Sprite is not rectangle-packed. TextureRect is invalid.");
    // The offset is meaningless for tight packing as well, but its message names its own property,
    // so the two getters need separate texts.
    EXPECT_EQ(Raised([&] { Sprite_Internal_GetTextureRectOffset(wrapper, &offset); }),
              "OrvanException: Sprite is not rectangle-packed. TextureRectOffset is invalid.");
}

TEST_F(TextureBindingsTest, SpriteRenderersTakeTheirSpriteAndColour)
{
    InstallTestComponentFactories();
    auto* renderer = ProduceObject<TestSpriteRenderer>();
    const ScriptingObjectPtr self = ConnectScriptingWrapperToObject(NewHandle(), renderer);
    ColorRGBAf colour(0.25f, 0.5f, 0.75f, 0.5f);
    SpriteRenderer_INTERNAL_set_color(self, &colour);
    ColorRGBAf read;
    SpriteRenderer_INTERNAL_get_color(self, &read);
    EXPECT_EQ(read, colour);

    Sprite* sprite = ProduceObject<Sprite>();
    SpriteRenderer_SetSprite_INTERNAL(self, ConnectScriptingWrapperToObject(NewHandle(), sprite));
    // The renderer keeps the sprite as an instance id and not as a pointer, so null is stored as
    // the id 0.
    EXPECT_EQ(renderer->GetSpriteInstanceID(), sprite->GetInstanceID());
    SpriteRenderer_SetSprite_INTERNAL(self, nullptr);
    EXPECT_EQ(renderer->GetSpriteInstanceID(), 0);
}

TEST_F(TextureBindingsTest, SpriteDataUtilityAnswersUVRectanglesAndPadding)
{
    ScriptingObjectPtr textureWrapper = NewHandle();
    Texture2D_Internal_Create(textureWrapper, 64, 32, std::int32_t(TextureFormat::ARGB32), 0, 0, 0);
    Sprite* sprite = ProduceObject<Sprite>();
    const ScriptingObjectPtr wrapper = ConnectScriptingWrapperToObject(NewHandle(), sprite);
    sprite->m_Rect = Rectf(0, 0, 20, 20);
    sprite->m_Border = Vector4f(2, 3, 4, 5);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = static_cast<Texture2D*>(GetCachedPtrFromScriptingObject(textureWrapper));
    rd.textureRect = Rectf(10, 4, 16, 18);
    rd.textureRectOffset = Vector2f(1, 2);
    Vector4f result;
    DataUtility_INTERNAL_CALL_GetPadding(wrapper, &result);
    // The padding is what trimming removed on each side of the 20 by 20 sprite: left 1, bottom 2,
    // right 20 - 16 - 1 = 3, top 20 - 18 - 2 = 0.
    EXPECT_EQ(result, Vector4f(1, 2, 3, 0));
    DataUtility_INTERNAL_CALL_GetOuterUV(wrapper, &result);
    // Edges, not sizes, divided by the texture's 64 by 32: the right edge is 10 + 16 = 26 and the
    // top edge 4 + 18 = 22.
    EXPECT_EQ(result, Vector4f(10.0f / 64, 4.0f / 32, 26.0f / 64, 22.0f / 32));
    DataUtility_INTERNAL_CALL_GetInnerUV(wrapper, &result);
    // Each border is first reduced by the padding on its side, because that part was trimmed away.
    // Left is 10 + (2 - 1) = 11, bottom 4 + (3 - 2) = 5, right 26 - (4 - 3) = 25, top 22 - (5 - 0)
    // = 17.
    EXPECT_EQ(result, Vector4f(11.0f / 64, 5.0f / 32, 25.0f / 64, 17.0f / 32));
    EXPECT_EQ(Raised([&] { DataUtility_INTERNAL_CALL_GetPadding(nullptr, &result); }), "NullReferenceException: ");
}
} // namespace

namespace
{
class MeshChannelArraysTest : public InternalCallBindingsTest
{
protected:
    void SetUp() override
    {
        InternalCallBindingsTest::SetUp();
        // The object model's tests put a stand-in under class 43; these make
        // the engine's meshes.
        RTTI* record = FindRTTIByClassID(Mesh::kClassID);
        // Both fields must change together, since the size has to describe what the factory
        // builds. The change comes after the base set-up, which would otherwise register over it.
        record->factory = &ObjectClass<Mesh>::Produce;
        record->size = static_cast<int>(sizeof(Mesh));
    }

    // Makes a mesh with positions only. Vertex i lies at (i, 2i, -i), so vertex 3 is (3, 6, -3),
    // and each vertex can be told from the others. The object system keeps the mesh; the caller
    // just gets a reference.
    Mesh& MakeMesh(int vertices)
    {
        Mesh* mesh = ProduceObject<Mesh>();
        mesh->Reset();
        std::vector<Vector3f> positions;
        for (int i = 0; i < vertices; ++i)
            positions.emplace_back(float(i), float(i * 2), float(-i));
        mesh->SetVertices(positions.data(), std::uint32_t(vertices));
        return *mesh;
    }
};

TEST_F(MeshChannelArraysTest, ChannelsTravelThroughManagedArraysOfTheirElementType)
{
    Mesh& mesh = MakeMesh(10);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ASSERT_NE(core.m_Color32, nullptr);

    ScriptingArrayPtr colours = NewScriptingArray(core.m_Color32, 4, 10);
    for (int i = 0; i < 10; ++i)
        *static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(colours, i, 4)) =
            ColorRGBA32(std::uint8_t(i), 20, 30, 40);
    // Ten colours for ten vertices. The last argument is the number of elements to take, which is
    // passed separately from the array's own length.
    SetArrayForChannel(mesh, kShaderChannelColor, true, 0, colours, 10);
    ScriptingArrayPtr back = GetAllocArrayFromChannel(mesh, kShaderChannelColor, true, 0);
    ASSERT_EQ(GetScriptingArrayLength(back), 10);
    // Forty bytes are ten colours of four bytes, compared at once because both arrays store them
    // without gaps.
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(back, 0, 4), ScriptingArrayElementAddress(colours, 0, 4), 40), 0);

    // A channel the mesh does not have gives null, not an empty array, so callers must test before
    // asking for the length.
    EXPECT_EQ(GetAllocArrayFromChannel(mesh, kShaderChannelTexCoord0, false, 5), nullptr);

    // A count outside the array's length is refused before anything is read.
    const ScriptingObjectPtr wrapper = mesh.GetCachedScriptingObject();
    // The array has 4 elements: 10 would read past its end, and -1 would become a huge number if
    // it were converted to unsigned.
    for (const std::int32_t count : {10, -1})
        EXPECT_EQ(Raised([&] {
                      Mesh_SetArrayForChannelImpl(wrapper, kShaderChannelColor, 2, 1,
                                                  NewScriptingArray(core.m_Color32, 4, 4), count);
                  }),
                  Format("ArgumentException: Count %d is outside the array of 4 elements.", count));
    // The colours are read again to show that the refused calls left the channel as it was.
    back = GetAllocArrayFromChannel(mesh, kShaderChannelColor, true, 0);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(back, 0, 4), ScriptingArrayElementAddress(colours, 0, 4), 40), 0);
}

TEST_F(MeshChannelArraysTest, TrianglesOnSubmeshMinusOneLeaveOneSubmesh)
{
    Mesh& mesh = MakeMesh(6);
    // Three submeshes exist beforehand, so the single one found after the call is a result of the
    // call and not the mesh's initial state.
    mesh.SetSubMeshCount(3, false);
    const std::int32_t triangles[] = {0, 1, 2, 3, 4, 5};
    ScriptingArrayPtr array = NewScriptingArray(GetScriptingCorlibClasses().m_Int32, 4, 6);
    std::memcpy(ScriptingArrayElementAddress(array, 0, 4), triangles, sizeof(triangles));
    SetTrianglesArray(mesh, -1, array, 6, true);
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    ScriptingArrayPtr indices = GetIndicesArray(mesh, 0);
    ASSERT_EQ(GetScriptingArrayLength(indices), 6);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(indices, 0, 4), triangles, sizeof(triangles)), 0);

    // Nine is a multiple of three, so it would pass as a triangle count. The refusal rests on the
    // array's length alone, and the next check shows that the old indices are still there.
    EXPECT_EQ(Raised([&] { Mesh_SetTrianglesImpl(mesh.GetCachedScriptingObject(), 0, array, 9, 1); }),
              "ArgumentException: Count 9 is outside the array of 6 elements.");
    EXPECT_EQ(GetScriptingArrayLength(GetIndicesArray(mesh, 0)), 6);
    ScopedLogCapture log;
    // Only submesh 0 is left. Asking for another one gives an empty array and exactly one log
    // entry, not null and not an exception.
    EXPECT_EQ(GetScriptingArrayLength(GetIndicesArray(mesh, 4)), 0);  // logged: out of bounds
    EXPECT_EQ(log.GetEntries().size(), 1u);
}

TEST_F(MeshChannelArraysTest, ScriptsCreateMeshesAndAreRefusedUnreadableOnes)
{
    const ScriptingObjectPtr wrapper = NewHandle();
    Mesh_Internal_Create(wrapper);
    auto* created = static_cast<Mesh*>(GetCachedPtrFromScriptingObject(wrapper));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetCachedScriptingObject(), wrapper);
    EXPECT_EQ(Mesh_get_vertexCount(wrapper), 0);

    Mesh& mesh = MakeMesh(4);
    mesh.SetName("rock");
    const ScriptingObjectPtr self = mesh.GetCachedScriptingObject();
    EXPECT_EQ(Mesh_get_vertexCount(self), 4);
    EXPECT_EQ(Mesh_get_subMeshCount(self), std::int32_t(mesh.GetSubMeshCount()));
    struct ChannelCase
    {
        std::int32_t channel;
        std::int32_t present;
    };
    // The numbers just outside the valid range, -1 and the channel count itself, are answered with
    // 0. Inside the range the answer follows the data: the helper sets positions but no normals.
    for (const ChannelCase& c : {ChannelCase{-1, 0}, ChannelCase{kShaderChannelVertex, 1},
                                 ChannelCase{kShaderChannelNormal, 0}, ChannelCase{kVertexChannelCount, 0}})
        EXPECT_EQ(Mesh_HasChannel(self, c.channel), c.present) << "channel " << c.channel;

    // A mesh that is not readable keeps its bounds and says why.
    const AABB stale(Vector3f(50.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    mesh.SetLocalAABB(stale);
    mesh.SetIsReadable(false);
    EXPECT_EQ(Mesh_get_canAccess(self), 0);
    ScopedLogCapture log;
    Mesh_RecalculateBounds(self);
    EXPECT_TRUE(log.Contains("Not allowed to call RecalculateBounds() on mesh 'rock'"));
    EXPECT_EQ(mesh.GetLocalAABB(), stale);

    // The channel number selects the word used in the message, here "colors". Index data has no
    // channel and gets a call of its own.
    Mesh_PrintErrorCantAccessMesh(self, kShaderChannelColor);
    EXPECT_TRUE(log.Contains("Not allowed to access colors on mesh 'rock'"));
    Mesh_PrintErrorCantAccessMeshForIndices(self);
    EXPECT_TRUE(log.Contains("Not allowed to access triangles/indices on mesh 'rock'"));
    // The submesh messages need no mesh.
    EXPECT_EQ(Raised([] { Mesh_PrintErrorBadSubmeshIndexTriangles(nullptr); }), "<nothing raised>");
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh index is out of bounds."));
    Mesh_PrintErrorBadSubmeshIndexIndices(self);
    EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST_F(MeshChannelArraysTest, MeshFiltersTakeSharedMeshesAndHandOutTheirOwnCopy)
{
    InstallTestComponentFactories();
    auto* filter = ProduceObject<TestMeshFilter>();
    const ScriptingObjectPtr self = ConnectScriptingWrapperToObject(NewHandle(), filter);
    Mesh& shared = MakeMesh(3);
    const ScriptingObjectPtr sharedWrapper = ConnectScriptingWrapperToObject(NewHandle(), &shared);
    MeshFilter_set_mesh(self, sharedWrapper);
    EXPECT_EQ(filter->GetSharedMeshInstanceID(), shared.GetInstanceID());

    // The filter's own copy replaces the shared mesh, once.
    const ScriptingObjectPtr own = MeshFilter_get_mesh(self);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, sharedWrapper);
    // The second request returns the same wrapper. A new copy on each call would discard the
    // changes a script had made to the first one.
    EXPECT_EQ(MeshFilter_get_mesh(self), own);
    EXPECT_EQ(filter->GetSharedMeshInstanceID(), GetInstanceIDFromScriptingWrapper(own));

    // A null or destroyed mesh leaves none.
    MeshFilter_set_mesh(self, nullptr);
    EXPECT_EQ(filter->GetSharedMeshInstanceID(), 0);
    MeshFilter_set_mesh(self, sharedWrapper);
    // The shared mesh is assigned again first, so that the id 0 afterwards is the work of this
    // call. The empty wrapper plays the part of a destroyed mesh.
    MeshFilter_set_mesh(self, NewHandle());
    EXPECT_EQ(filter->GetSharedMeshInstanceID(), 0);
    // The receiver here wraps a live mesh, not a filter. An object of the wrong class is reported
    // like a missing one, so the binding checks the type before using the address.
    EXPECT_EQ(Raised([&] { MeshFilter_get_mesh(sharedWrapper); }), "NullReferenceException: ");
}

TEST_F(MeshChannelArraysTest, ListsHandOverTheirItemsArray)
{
    EXPECT_EQ(Mesh_ExtractArrayFromList(nullptr), nullptr);
    Scripting::Ref<System::Collections::Generic::List<std::int32_t>> list = Scripting::NewList<std::int32_t>();
    list->Add(7);
    list->Add(8);
    // The list's own storage is returned, not a copy, so writes through it reach the list. Such an
    // array is usually longer than the number of items, which is why the mesh calls above take a
    // separate count.
    EXPECT_EQ(Mesh_ExtractArrayFromList(list.Get()), list->m_Items.Get());
}
} // namespace

// A concrete renderer: the base class is abstract.
class BindingTestRenderer : public Renderer
{
    ORVAN_OBJECT_CLASS(BindingTestRenderer, Renderer, 324, "BindingTestRenderer", false)

protected:
    // Construction and destruction are protected, so instances come from ProduceObject and end
    // through the object system, not through new and delete.
    explicit BindingTestRenderer(MemoryLabel label) : Renderer(label, kRendererMesh) {}
    ~BindingTestRenderer() override = default;
};

namespace
{
class MaterialBindingsTest : public InternalCallBindingsTest
{
protected:
    // Set in the constructor so that the choice of shader classes is known before SetUp begins.
    MaterialBindingsTest() { m_ShaderClasses = ShaderClasses::Engine; }
    void SetUp() override
    {
        // The order in this method matters. The class, the initialisation callbacks and the base
        // set-up come first, then the hooks and the device, and the shader last, since building it
        // draws on all of them.
        RegisterClassCallbacks(BindingTestRenderer::kClassID, &ObjectClass<BindingTestRenderer>::RegisterRTTI,
                               nullptr, nullptr, nullptr);
        // The property-id registry and the shader runtime's tables.
        RunInitCallbacks();
        InternalCallBindingsTest::SetUp();
        InstallShaderAssetHooks();
        // The global device points to a member of this fixture, so it has to be reset before the
        // fixture goes away; TearDown does that.
        SetGfxDevice(&m_Device);
        m_Shader = ProduceObject<Shader>();
        const std::string pass = "Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } }";
        // The shader declares just _Color and _MainTex, and tests use other names when they need a
        // property it lacks. If it does not build, the set-up stops here, because a test could do
        // nothing useful without it.
        ASSERT_TRUE(m_Shader->SetScriptAndRebuild(
            "Shader \"Test/Tinted\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) _MainTex (\"T\", 2D) = "
            "\"white\" {} } SubShader { Tags { \"Queue\" = \"Transparent\" } " + pass + " } }"));
    }
    void TearDown() override
    {
        // The objects go first, while the device they may refer to is still set, then the default
        // shader, and the device pointer last.
        InternalCallBindingsTest::TearDown();
        Shader::UnloadDefaultShader();
        SetGfxDevice(nullptr);
    }

    // A material made by a script with "new Material(shader)".
    ScriptingObjectPtr NewMaterial()
    {
        ScriptingObjectPtr wrapper = NewHandle();
        Material_Internal_CreateWithShader(wrapper, m_Shader->GetCachedScriptingObject());
        return wrapper;
    }

    ProgramRecordingDevice m_Device;
    // A plain pointer to an object that the object system keeps; it is null until SetUp has run.
    Shader* m_Shader = nullptr;
};
} // namespace

TEST_F(MaterialBindingsTest, ScriptsReachTheMaterialsValuesKeywordsAndCopies)
{
    const ScriptingObjectPtr wrapper = NewMaterial();
    auto* material = static_cast<Material*>(GetCachedPtrFromScriptingObject(wrapper));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Material_get_shader(wrapper), m_Shader->GetCachedScriptingObject());
    // The shader's tag "Transparent" stands for queue 3000. The material reports that value until
    // a script sets one of its own, as the next line does.
    EXPECT_EQ(Material_get_renderQueue(wrapper), 3000);
    Material_set_renderQueue(wrapper, 2450);
    EXPECT_EQ(Material_get_renderQueue(wrapper), 2450);

    const std::int32_t color = ShaderPropertyID::Lookup("_Color");
    ColorRGBAf red(1.0f, 0.0f, 0.0f, 0.5f);
    Material_INTERNAL_CALL_SetColor(wrapper, color, &red);
    ColorRGBAf read;
    Material_INTERNAL_CALL_GetColor(wrapper, color, &read);
    EXPECT_EQ(read.r, 1.0f);
    EXPECT_EQ(read.a, 0.5f);
    // The shader has no such property. Setting a value adds it to this material, so the answer
    // changes from 0 to 1.
    const std::int32_t shine = ShaderPropertyID::Lookup("_Shine");
    EXPECT_EQ(Material_HasProperty(wrapper, shine), 0);
    Material_SetFloat(wrapper, shine, 0.25f);
    EXPECT_EQ(Material_HasProperty(wrapper, shine), 1);

    // Scale and offset each replace their own half of the pair.
    const std::int32_t mainTex = ShaderPropertyID::Lookup("_MainTex");
    Vector2f scale(2.0f, 3.0f), offset(0.5f, 0.25f);
    Material_INTERNAL_CALL_SetTextureScale(wrapper, NewScriptingString("_MainTex"), &scale);
    Material_INTERNAL_CALL_SetTextureOffset(wrapper, NewScriptingString("_MainTex"), &offset);
    const Vector4f pair = material->GetTextureScaleAndOffset(mainTex);
    // The pair holds the scale in x and y and the offset in z and w. If the second call had
    // rewritten the whole vector, the scale of 2 and 3 would be lost.
    EXPECT_EQ((std::vector<float>{2.0f, 3.0f, 0.5f, 0.25f}), (std::vector<float>{pair.x, pair.y, pair.z, pair.w}));
    // The shader names a white default for this property, but nothing was assigned to the
    // material, and the script gets null instead of the default.
    EXPECT_EQ(Material_GetTexture(wrapper, mainTex), nullptr);

    // The keyword switched off is the one that was enabled first, so the remaining entry proves
    // that removal goes by name and not by position.
    Material_EnableKeyword(wrapper, NewScriptingString("B_ON"));
    Material_EnableKeyword(wrapper, NewScriptingString("A_ON"));
    Material_DisableKeyword(wrapper, NewScriptingString("B_ON"));
    ScriptingArrayPtr keywords = Material_get_shaderKeywords(wrapper);
    ASSERT_EQ(GetScriptingArrayLength(keywords), 1);
    EXPECT_EQ(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(*ScriptingArrayElementAddressPtr(keywords, 0))),
              "A_ON");

    // "new Material(material)" copies the values.
    ScriptingObjectPtr copyWrapper = NewHandle();
    Material_Internal_CreateWithMaterial(copyWrapper, wrapper);
    auto* copy = static_cast<Material*>(GetCachedPtrFromScriptingObject(copyWrapper));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetColor(color).a, 0.5f);
    EXPECT_EQ(copy->GetHideFlags(), 0);
    {
        ScopedLogCapture log;
        // A null source is only logged. The receiver is still required, as the last check of this
        // test shows for another call.
        Material_CopyPropertiesFromMaterial(copyWrapper, nullptr);
        EXPECT_TRUE(log.Contains("Trying to copy properties from null material."));
    }
    EXPECT_EQ(Raised([] { Material_get_shader(nullptr); }), "NullReferenceException: ");
}

TEST_F(MaterialBindingsTest, SavedPropertiesTheShaderLacksAreMissingUntilSet)
{
    const ScriptingObjectPtr wrapper = NewMaterial();
    auto* material = static_cast<Material*>(GetCachedPtrFromScriptingObject(wrapper));
    ASSERT_NE(material, nullptr);
    // As loaded: saved values, the runtime sheet not built yet.
    const std::int32_t gloss = ShaderPropertyID::Lookup("_Gloss");
    const std::int32_t tint = ShaderPropertyID::Lookup("_Tint");
    // Written straight into the saved data, as loading would do. Going through Material_SetFloat
    // would count as setting the property and defeat the test.
    material->GetSavedProperties().m_Floats[gloss] = 0.75f;
    material->GetSavedProperties().m_Colors[tint] = ColorRGBAf(1, 0, 0, 1);
    // Drops the runtime values, so the next query has to build them anew from the shader and the
    // saved data.
    material->ClearProperties();
    EXPECT_EQ(Material_HasProperty(wrapper, gloss), 0);
    EXPECT_EQ(Material_HasProperty(wrapper, tint), 0);
    // A property the shader declares is present without any saved value. The two above are saved
    // but not declared, and saving alone does not make them count.
    EXPECT_EQ(Material_HasProperty(wrapper, ShaderPropertyID::Lookup("_Color")), 1);
    Material_SetFloat(wrapper, gloss, 0.5f);
    EXPECT_EQ(Material_HasProperty(wrapper, gloss), 1);
}

TEST_F(MaterialBindingsTest, ShadersAreFoundThroughTheScriptMapper)
{
    // Without a mapper the lookup finds nothing, although the shader itself is already loaded.
    // Names are resolved only through the mapper's entries.
    EXPECT_EQ(Shader_Find(NewScriptingString("Test/Tinted")), nullptr);  // no mapper
    auto* mapper = static_cast<ScriptMapper*>(ProduceObjectOfClass(ScriptMapper::kClassID));
    ASSERT_NE(mapper, nullptr);
    SetGlobalManager(ManagerContext::kScriptMapper, mapper);
    mapper->AddShader(m_Shader, "Test/Tinted");
    EXPECT_EQ(Shader_Find(NewScriptingString("Test/Tinted")), m_Shader->GetCachedScriptingObject());
    EXPECT_EQ(Shader_Find(NewScriptingString("Test/Other")), nullptr);
    // The id a script receives must be the one native code uses, since the other material calls
    // take the number in place of the name.
    EXPECT_EQ(Shader_PropertyToID(NewScriptingString("_MainTex")), ShaderPropertyID::Lookup("_MainTex"));
}

TEST_F(MaterialBindingsTest, RenderersTakeMaterialListsAndSixteenBitOrders)
{
    auto* renderer = ProduceObject<BindingTestRenderer>();
    const ScriptingObjectPtr self = renderer->GetCachedScriptingObject();
    EXPECT_EQ(Renderer_get_sharedMaterial(self), nullptr);  // no slots

    const ScriptingObjectPtr material = NewMaterial();
    ScriptingArrayPtr materials = NewScriptingArray(MonoTests::GetEngineObjectClass(), sizeof(ScriptingObjectPtr), 3);
    ScriptingArraySetReference(materials, 0, material);
    // Slot 1 was left null and slot 2 gets a wrapper without an object. Both must become the id 0
    // and still occupy their slots, so the count stays 3 and later materials do not move forward.
    ScriptingArraySetReference(materials, 2, NewHandle());  // a wrapper without an object
    Renderer_set_sharedMaterials(self, materials);
    ASSERT_EQ(renderer->GetMaterialCount(), 3);
    EXPECT_EQ(renderer->GetMaterial(0), GetInstanceIDFromScriptingWrapper(material));
    EXPECT_EQ(renderer->GetMaterial(1), 0);
    EXPECT_EQ(renderer->GetMaterial(2), 0);
    EXPECT_EQ(Renderer_get_sharedMaterial(self), material);

    // The renderer's own copy replaces the shared material in its slot.
    ScopedLogCapture log;
    const ScriptingObjectPtr instance = Renderer_get_material(self);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, material);
    // After the request the shared material of the slot is the copy itself, so the original is no
    // longer what this renderer uses.
    EXPECT_EQ(Renderer_get_sharedMaterial(self), instance);

    // An empty array is a valid way to remove all slots, while null in its place raises.
    Renderer_set_sharedMaterials(self, NewScriptingArray(MonoTests::GetEngineObjectClass(), sizeof(void*), 0));
    EXPECT_EQ(renderer->GetMaterialCount(), 0);
    EXPECT_EQ(Raised([&] { Renderer_set_sharedMaterials(self, nullptr); }),
              "NullReferenceException: material array is null");

    struct OrderCase
    {
        std::int32_t set;
        std::int32_t stored;
    };
    // The order is stored in 16 signed bits and wraps without an error: 40000 - 65536 = -25536,
    // and 65536 leaves 0. Values between -32768 and 32767 pass unchanged.
    for (const OrderCase& c : {OrderCase{12, 12}, OrderCase{-300, -300}, OrderCase{40000, -25536}, OrderCase{65536, 0}})
    {
        Renderer_set_sortingOrder(self, c.set);
        EXPECT_EQ(Renderer_get_sortingOrder(self), c.stored) << c.set;
    }
    renderer->SetSortingLayerID(77);
    EXPECT_EQ(Renderer_get_sortingLayerID(self), 77);
}
