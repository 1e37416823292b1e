#pragma once
// The toolkit's utility class: class-wide operations only, reaching the
// engine through its script API. Activity tests and activation of object
// trees, searches up the transform hierarchy, child objects and components,
// layers, destruction and broadcasts, the camera that renders a layer and a
// camera's frustum sides, building a UI root with its event camera and
// panel, one-shot sounds under one stored volume, and small file, clipboard,
// value and naming helpers.
//
// Operations that say so treat a missing engine object as nothing, none, 0
// or false; for the others an object argument is required and a missing one
// raises System.NullReferenceException. GetSides and GetFrustumCorners fill
// one class-wide array and return it: the next call of either overwrites it.
// Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>
#include <string>

namespace OrvanEngine
{
    class BoxCollider;
    class BoxCollider2D;
}

class UIAtlas;
class UIPanel;
class UISprite;
class UIWidget;

class LoomTools : public System::Object
{
    ORVAN_SCRIPTING_CLASS(LoomTools)
public:
    template <class T>
    using Ref = Scripting::Ref<T>;
    using GameObject = OrvanEngine::GameObject;
    using Transform = OrvanEngine::Transform;
    using EngineObject = OrvanEngine::Object;
    using Vector3 = OrvanEngine::Vector3;
    using Corners = Scripting::ArrayRef<Vector3>;

    // The preference key of soundVolume.
    static constexpr char kSoundVolumeKey[] = "LoomSoundVolume";
    // Between the data folder and a file name, and between a type name and
    // a method in GetMethodLabel.
    static constexpr char kPathSeparator[] = "/";
    static constexpr char kHierarchySeparator[] = "/";
    // GetShortTypeName drops these prefixes (2 and 12 characters).
    static constexpr char kShortPrefix[] = "UI";
    static constexpr char kEngineNamespacePrefix[] = "OrvanEngine.";
    static constexpr char kMissingTypeName[] = "Null";
    static constexpr char kMissingMethodLabel[] = "<null>";
    // CreateUIHierarchy's layer when none is given: the first defined name.
    static constexpr char kFirstLayerName[] = "UI";
    static constexpr char kSecondLayerName[] = "2D UI";
    static constexpr char kRoot3DName[] = "UI Root (3D)";
    static constexpr char kRootName[] = "UI Root";

    // Activity and activation.
    static bool GetActive(Ref<OrvanEngine::Behaviour> b);
    static bool GetActive(Ref<GameObject> go);
    static bool IsBehaviourActive(Ref<OrvanEngine::Behaviour> b) { return GetActive(b); }
    static void SetSelfActive(Ref<GameObject> go, bool state);
    // With compatibilityMode, activation descends level by level until a
    // level where some child is already active.
    static void ActivateHierarchy(Ref<Transform> t, bool compatibilityMode = false);
    static void DeactivateObject(Ref<Transform> t);
    // Nothing for a missing object.
    static void SetActiveState(Ref<GameObject> go, bool state, bool compatibilityMode = true);
    static void SetChildrenActive(Ref<GameObject> go, bool state);

    // Hierarchy queries.
    template <class T>
    static Ref<T> FindInParents(Ref<GameObject> go);
    template <class T>
    static Ref<T> FindInParents(Ref<Transform> t);
    template <class T>
    static Scripting::ArrayRef<Ref<T>> FindAllOfType()
    {
        return EngineObject::FindObjectsOfType<T>();
    }
    static Ref<GameObject> GetTopObject(Ref<GameObject> go);
    // child is parent or below it; false when either is missing.
    static bool IsDescendant(Ref<Transform> parent, Ref<Transform> child);
    static Scripting::StringRef GetHierarchyPath(Ref<GameObject> obj);

    // Creating objects and components. The undo flag has no effect.
    static Ref<GameObject> AddChild(Ref<GameObject> parent, bool undo = false);
    static Ref<GameObject> AddChild(Ref<GameObject> parent, Ref<GameObject> prefab);
    template <class T>
    static Ref<T> AddChild(Ref<GameObject> parent, bool undo = false);
    template <class T>
    static Ref<T> GetOrAddComponent(Ref<GameObject> go);
    // A child widget of size 100 x 100, drawn above the widgets below go
    // unless a depth is given.
    template <class T>
    static Ref<T> AddWidgetChild(Ref<GameObject> go);
    template <class T>
    static Ref<T> AddWidgetChild(Ref<GameObject> go, std::int32_t depth);
    // A child sprite drawing spriteName of atlas: sliced when the record
    // has a border, else simple. A missing atlas gives a simple sprite
    // without a record.
    static Ref<UISprite> AddSpriteChild(Ref<GameObject> go, Ref<UIAtlas> atlas, Scripting::StringRef spriteName);
    // One above the highest active widget below go; 0 without any.
    static std::int32_t NextWidgetDepth(Ref<GameObject> go, bool ignoreChildrenWithColliders = false);
    // go's own widget's raycast depth; else the lowest among the enabled
    // widgets of go's active descendants, 2147483647 when none is enabled
    // and 0 when there are none.
    static std::int32_t GetRaycastDepth(Ref<GameObject> go);
    // 0: nothing changed; 1: go's panels (inactive ones too) moved by
    // amount; 2: the widgets below go in go's panel moved.
    static std::int32_t ShiftDepth(Ref<GameObject> go, std::int32_t amount);
    static void BringForward(Ref<GameObject> go);
    static void SendBackward(Ref<GameObject> go);
    // Depths become 0, 1, 2, ... in sorted order, equal depths sharing a
    // number.
    static void RenumberPanelDepths();
    static void RenumberWidgetDepths();
    static void RenumberWidgetDepths(Ref<GameObject> go);
    static void RenumberWidgetDepths(Scripting::ArrayRef<Ref<UIWidget>> widgets);
    static void RenumberAllDepths();
    // Hit areas. A box (2D for an event camera that tests in 2D) fitted to
    // go's widget, or to the widgets below it; an existing box is refitted
    // and any other collider is left alone.
    static void AddWidgetCollider(Ref<GameObject> go, bool considerInactive = false);
    static void UpdateWidgetCollider(Ref<GameObject> go, bool considerInactive = false);
    // A 3D box covers the drawn region; a 2D box the whole rectangle.
    static void UpdateWidgetCollider(Ref<OrvanEngine::BoxCollider> box, bool considerInactive);
    static void UpdateWidgetCollider(Ref<OrvanEngine::BoxCollider2D> box, bool considerInactive);

    // Widgets below t find their panels, parents before children.
    static void CreatePanelsBelow(Ref<Transform> t);
    static void MakeHierarchyPixelPerfect(Ref<Transform> t);
    // Starts and updates a hierarchy's widgets and panels at once, outside
    // the frame loop.
    static void RunNamedStepsNow(Ref<GameObject> root);

    // Layers.
    static void SetLayerRecursively(Ref<GameObject> go, std::int32_t layer);
    // Every descendant; t's own object keeps its layer.
    static void SetLayerOfChildren(Ref<Transform> t, std::int32_t layer);

    // Destroying, messages and hooks.
    static void DestroyDeferred(Ref<EngineObject> obj);
    // At once in the editor, at the end of the frame otherwise; nothing for
    // a missing object.
    static void DestroyImmediateInEditor(Ref<EngineObject> obj);
    static void BroadcastToAll(Scripting::StringRef methodName);
    static void BroadcastToAll(Scripting::StringRef methodName, Ref<System::Object> parameter);
    // Tells every anchored rectangle below go that its parent may differ.
    static void NotifyParentChanged(Ref<GameObject> go);
    // Nothing to record in the player.
    static void MarkObjectChanged(Ref<EngineObject>) {}
    // Calls the instance method of that name without arguments, public or
    // not, on every T of go whose class has one.
    template <class T>
    static void InvokeOnComponents(Ref<GameObject> go, Scripting::StringRef methodName);
    template <class T>
    static void InvokeOnHierarchy(Ref<GameObject> go, Scripting::StringRef methodName);

    // Cameras and UI construction.
    static Ref<OrvanEngine::Camera> FindCameraForLayer(std::int32_t layer);
    // Left, top, right, bottom side centres at depth (the middle of the clip
    // range when not given), in relativeTo's space when it exists.
    static Corners GetSides(Ref<OrvanEngine::Camera> cam) { return GetSides(cam, MidDepth(cam), nullptr); }
    static Corners GetSides(Ref<OrvanEngine::Camera> cam, float depth) { return GetSides(cam, depth, nullptr); }
    static Corners GetSides(Ref<OrvanEngine::Camera> cam, Ref<Transform> relativeTo)
    {
        return GetSides(cam, MidDepth(cam), relativeTo);
    }
    static Corners GetSides(Ref<OrvanEngine::Camera> cam, float depth, Ref<Transform> relativeTo);
    // Bottom-left, top-left, top-right, bottom-right, as GetSides.
    static Corners GetFrustumCorners(Ref<OrvanEngine::Camera> cam)
    {
        return GetFrustumCorners(cam, MidDepth(cam), nullptr);
    }
    static Corners GetFrustumCorners(Ref<OrvanEngine::Camera> cam, float depth)
    {
        return GetFrustumCorners(cam, depth, nullptr);
    }
    static Corners GetFrustumCorners(Ref<OrvanEngine::Camera> cam, Ref<Transform> relativeTo)
    {
        return GetFrustumCorners(cam, MidDepth(cam), relativeTo);
    }
    static Corners GetFrustumCorners(Ref<OrvanEngine::Camera> cam, float depth, Ref<Transform> relativeTo);
    static OrvanEngine::Vector2 get_screenPixelSize();
    static Ref<UIPanel> CreateUIHierarchy(bool advanced3D) { return CreateUIHierarchy(nullptr, advanced3D, -1); }
    static Ref<UIPanel> CreateUIHierarchy(bool advanced3D, std::int32_t layer)
    {
        return CreateUIHierarchy(nullptr, advanced3D, layer);
    }
    static Ref<UIPanel> CreateUIHierarchy(Ref<Transform> trans, bool advanced3D, std::int32_t layer);

    // Sound.
    static float get_soundVolume();
    static void set_soundVolume(float value);
    // None when volume x soundVolume is not above 0.01, the clip is missing
    // or no active listener can be found or made.
    static Ref<OrvanEngine::AudioSource> PlaySound(Ref<OrvanEngine::AudioClip> clip, float volume = 1.0f,
                                                   float pitch = 1.0f);

    // Files under the persistent data folder, and the clipboard. A name
    // holding a path separator or ".." is refused: false, none.
    static bool get_isFileAccessAllowed();
    // Writes a temporary file and renames it over the old one; false (and
    // the old file untouched) on any I/O error, logged. No bytes deletes
    // the file and answers true.
    static bool SaveBytes(Scripting::StringRef fileName, Scripting::ArrayRef<std::uint8_t> bytes);
    static Scripting::ArrayRef<std::uint8_t> LoadBytes(Scripting::StringRef fileName);
    static Scripting::StringRef get_clipboardText();
    static void set_clipboardText(Scripting::StringRef value);

    // Values and names.
    static std::int32_t RandomRangeInclusive(std::int32_t min, std::int32_t max);
    static OrvanEngine::Color ApplyPMA(OrvanEngine::Color c);
    // Halves to the even neighbour.
    static Vector3 RoundVector(Vector3 v);
    static Scripting::StringRef GetShortTypeName(Ref<EngineObject> obj);
    template <class T>
    static Scripting::StringRef GetShortTypeName()
    {
        return ShortTypeNameOfClass(Scripting::ClassOf<T>::Get());
    }
    static Scripting::StringRef GetMethodLabel(Ref<EngineObject> obj, Scripting::StringRef method);

    // Kept for old callers; the text layout owns these now.
    static constexpr char kEncodeColorDeprecation[] = "Use LoomText.EncodeColor instead";
    static constexpr char kParseColorDeprecation[] = "Use LoomText.ParseColor instead";
    static constexpr char kStripSymbolsDeprecation[] = "Use LoomText.StripSymbols instead";
    static Scripting::StringRef EncodeColor(OrvanEngine::Color c);
    static OrvanEngine::Color ParseColor(Scripting::StringRef text, std::int32_t offset);
    static Scripting::StringRef StripSymbols(Scripting::StringRef text);

    // Back to the class initialiser's state; for a fresh start of the runtime.
    static void ResetStatics();

    // Class-wide state.
    inline static Ref<OrvanEngine::AudioListener> mListener;
    inline static bool mLoaded = false;
    inline static float mGlobalVolume = 1.0f;
    inline static Corners mSides;

private:
    static float MidDepth(const Ref<OrvanEngine::Camera>& cam);
    static Scripting::StringRef ShortTypeNameOfClass(ScriptingClassPtr klass);
    static Corners FrustumBuffer();
    // The parameterless instance method of that name on the class or its
    // bases, or null.
    static ScriptingMethodPtr FindParameterlessMethod(ScriptingClassPtr klass, const std::string& name);
    static void InvokeParameterless(Ref<System::Object> target, const std::string& name);
    static void PlaceUnder(Ref<GameObject> child, Ref<GameObject> parent);
};

template <class T>
Scripting::Ref<T> LoomTools::FindInParents(Ref<GameObject> go)
{
    if (!EngineObject::op_Implicit(go))
        return nullptr;
    Ref<T> found = go->GetComponent<T>();
    if (EngineObject::op_Implicit(found))
        return found;
    for (Ref<Transform> t = go->get_transform()->get_parent(); EngineObject::op_Implicit(t); t = t->get_parent())
    {
        found = t->get_gameObject()->GetComponent<T>();
        if (EngineObject::op_Implicit(found))
            return found;
    }
    return nullptr;
}

template <class T>
Scripting::Ref<T> LoomTools::FindInParents(Ref<Transform> t)
{
    if (!EngineObject::op_Implicit(t))
        return nullptr;
    return t->GetComponentInParent<T>();
}

template <class T>
Scripting::Ref<T> LoomTools::AddChild(Ref<GameObject> parent, bool undo)
{
    Ref<GameObject> go = AddChild(parent, undo);
    go->set_name(GetShortTypeName<T>());
    return go->AddComponent<T>();
}

template <class T>
Scripting::Ref<T> LoomTools::GetOrAddComponent(Ref<GameObject> go)
{
    Ref<T> component = go->GetComponent<T>();
    if (!EngineObject::op_Implicit(component))
        component = go->AddComponent<T>();
    return component;
}

template <class T>
Scripting::Ref<T> LoomTools::AddWidgetChild(Ref<GameObject> go)
{
    const std::int32_t depth = NextWidgetDepth(go);
    return AddWidgetChild<T>(go, depth);
}

template <class T>
Scripting::Ref<T> LoomTools::AddWidgetChild(Ref<GameObject> go, std::int32_t depth)
{
    Ref<T> w = AddChild<T>(go);
    w->set_width(100);
    w->set_height(100);
    w->set_depth(depth);
    return w;
}

template <class T>
void LoomTools::InvokeOnComponents(Ref<GameObject> go, Scripting::StringRef methodName)
{
    const std::string name = Scripting::ToUTF8(methodName);
    Scripting::ArrayRef<Ref<T>> components = go->GetComponents<T>();
    for (std::int32_t i = 0; i < components.Length(); ++i)
        InvokeParameterless(Ref<System::Object>(components[i].Get()), name);
}

template <class T>
void LoomTools::InvokeOnHierarchy(Ref<GameObject> go, Scripting::StringRef methodName)
{
    InvokeOnComponents<T>(go, methodName);
    Ref<Transform> t = go->get_transform();
    for (std::int32_t i = 0, count = t->get_childCount(); i < count; ++i)
        InvokeOnHierarchy<T>(t->GetChild(i)->get_gameObject(), methodName);
}
