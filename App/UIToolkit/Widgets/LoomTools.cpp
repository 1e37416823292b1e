#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Text/LoomText.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/GUI/TextEditor.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/SmallValueTypes.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace OrvanEngine;
using Scripting::ArrayRef;
using Scripting::Ref;
using Scripting::StringRef;
using EngineObject = OrvanEngine::Object;

namespace
{
    bool Exists(const Ref<EngineObject>& object)
    {
        return EngineObject::op_Implicit(object);
    }

    std::int32_t LayerBit(std::int32_t layer)
    {
        return std::int32_t(1u << (std::uint32_t(layer) & 31u));
    }

    // The platforms the engine numbers 3 and 5 keep no files of their own.
    constexpr std::int32_t kPlatformWithoutFilesA = 3;
    constexpr std::int32_t kPlatformWithoutFilesB = 5;

    void LogFileError(const char* what, const std::string& path, int error)
    {
        const std::string message = std::string("LoomTools: ") + what + " '" + path + "': " + std::strerror(error);
        Debug::LogError(Ref<System::Object>(Scripting::NewString(message)));
    }

    // The data folder joined with a plain file name; empty for a name that
    // could leave the folder, or when there is no data folder.
    std::string DataFilePath(const StringRef& fileName)
    {
        const std::string name = Scripting::ToUTF8(fileName);
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find("..") != std::string::npos)
            return std::string();
        const std::string folder = Scripting::ToUTF8(Application::get_persistentDataPath());
        if (folder.empty())
            return std::string();
        return folder + LoomTools::kPathSeparator + name;
    }

    bool WriteWhole(int fd, const std::uint8_t* data, std::size_t length)
    {
        while (length > 0)
        {
            const ssize_t written = ::write(fd, data, length);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            length -= std::size_t(written);
        }
        return true;
    }
}

// ---- Activity and activation ----

bool LoomTools::GetActive(Ref<Behaviour> b)
{
    return Exists(b) && b->get_enabled() && b->get_gameObject()->get_activeInHierarchy();
}

bool LoomTools::GetActive(Ref<GameObject> go)
{
    return Exists(go) && go->get_activeInHierarchy();
}

void LoomTools::SetSelfActive(Ref<GameObject> go, bool state)
{
    go->SetActive(state);
}

void LoomTools::ActivateHierarchy(Ref<Transform> t, bool compatibilityMode)
{
    t->get_gameObject()->SetActive(true);
    if (!compatibilityMode)
        return;
    const std::int32_t count = t->get_childCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (t->GetChild(i)->get_gameObject()->get_activeSelf())
            return;
    }
    for (std::int32_t i = 0; i < count; ++i)
        ActivateHierarchy(t->GetChild(i), true);
}

void LoomTools::DeactivateObject(Ref<Transform> t)
{
    t->get_gameObject()->SetActive(false);
}

void LoomTools::SetActiveState(Ref<GameObject> go, bool state, bool compatibilityMode)
{
    if (!Exists(go))
        return;
    if (state)
    {
        ActivateHierarchy(go->get_transform(), compatibilityMode);
        CreatePanelsBelow(go->get_transform());
    }
    else
        DeactivateObject(go->get_transform());
}

void LoomTools::SetChildrenActive(Ref<GameObject> go, bool state)
{
    Ref<Transform> t = go->get_transform();
    for (std::int32_t i = 0, count = t->get_childCount(); i < count; ++i)
    {
        if (state)
            ActivateHierarchy(t->GetChild(i), false);
        else
            DeactivateObject(t->GetChild(i));
    }
}

// ---- Hierarchy queries ----

Ref<GameObject> LoomTools::GetTopObject(Ref<GameObject> go)
{
    Ref<Transform> t = go->get_transform();
    for (Ref<Transform> parent = t->get_parent(); Exists(parent); parent = t->get_parent())
        t = parent;
    return t->get_gameObject();
}

bool LoomTools::IsDescendant(Ref<Transform> parent, Ref<Transform> child)
{
    if (!Exists(parent) || !Exists(child))
        return false;
    for (; Exists(child); child = child->get_parent())
    {
        if (EngineObject::op_Equality(child, parent))
            return true;
    }
    return false;
}

StringRef LoomTools::GetHierarchyPath(Ref<GameObject> obj)
{
    if (!Exists(obj))
        return Scripting::NewString("");
    std::string path = Scripting::ToUTF8(obj->get_name());
    for (Ref<Transform> t = obj->get_transform()->get_parent(); Exists(t); t = t->get_parent())
        path = Scripting::ToUTF8(t->get_name()) + kHierarchySeparator + path;
    return Scripting::NewString(path);
}

// ---- Creating objects ----

void LoomTools::PlaceUnder(Ref<GameObject> child, Ref<GameObject> parent)
{
    Ref<Transform> t = child->get_transform();
    t->set_parent(parent->get_transform());
    t->set_localPosition(Vector3::get_zero());
    t->set_localRotation(Quaternion::get_identity());
    t->set_localScale(Vector3::get_one());
    child->set_layer(parent->get_layer());
}

Ref<GameObject> LoomTools::AddChild(Ref<GameObject> parent, bool)
{
    Ref<GameObject> go = GameObject::New(nullptr);
    if (Exists(parent))
        PlaceUnder(go, parent);
    return go;
}

Ref<GameObject> LoomTools::AddChild(Ref<GameObject> parent, Ref<GameObject> prefab)
{
    Ref<GameObject> clone = EngineObject::Instantiate<GameObject>(prefab);
    if (Exists(clone) && Exists(parent))
        PlaceUnder(clone, parent);
    return clone;
}

// ---- Layers ----

void LoomTools::SetLayerRecursively(Ref<GameObject> go, std::int32_t layer)
{
    go->set_layer(layer);
    Ref<Transform> t = go->get_transform();
    for (std::int32_t i = 0, count = t->get_childCount(); i < count; ++i)
        SetLayerRecursively(t->GetChild(i)->get_gameObject(), layer);
}

void LoomTools::SetLayerOfChildren(Ref<Transform> t, std::int32_t layer)
{
    for (std::int32_t i = 0, count = t->get_childCount(); i < count; ++i)
        SetLayerRecursively(t->GetChild(i)->get_gameObject(), layer);
}

// ---- Destroying, messages and hooks ----

void LoomTools::DestroyDeferred(Ref<EngineObject> obj)
{
    if (!Exists(obj))
        return;
    if (!Application::get_isPlaying())
    {
        EngineObject::DestroyImmediate(obj);
        return;
    }
    // Detached first, so searches below its old parent no longer see it
    // during the rest of the frame.
    if (Ref<GameObject> go = CastAs<GameObject>(obj); go != nullptr)
        go->get_transform()->set_parent(nullptr);
    EngineObject::Destroy(obj);
}

void LoomTools::DestroyImmediateInEditor(Ref<EngineObject> obj)
{
    if (!Exists(obj))
        return;
    if (Application::get_isEditor())
        EngineObject::DestroyImmediate(obj);
    else
        EngineObject::Destroy(obj);
}

void LoomTools::BroadcastToAll(StringRef methodName)
{
    ArrayRef<Ref<GameObject>> objects = FindAllOfType<GameObject>();
    for (std::int32_t i = 0; objects != nullptr && i < objects.Length(); ++i)
        objects[i]->SendMessage(methodName, SendMessageOptions::DontRequireReceiver);
}

void LoomTools::BroadcastToAll(StringRef methodName, Ref<System::Object> parameter)
{
    ArrayRef<Ref<GameObject>> objects = FindAllOfType<GameObject>();
    for (std::int32_t i = 0; objects != nullptr && i < objects.Length(); ++i)
        objects[i]->SendMessage(methodName, parameter, SendMessageOptions::DontRequireReceiver);
}

void LoomTools::NotifyParentChanged(Ref<GameObject> go)
{
    ArrayRef<Ref<UIAnchoredRect>> rects = go->GetComponentsInChildren<UIAnchoredRect>();
    for (std::int32_t i = 0; i < rects.Length(); ++i)
        rects[i]->ParentHasChanged();
}

ScriptingMethodPtr LoomTools::FindParameterlessMethod(ScriptingClassPtr klass, const std::string& name)
{
    std::vector<ScriptingMethodPtr> methods;
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
    {
        methods.clear();
        GetScriptingClassMethods(klass, methods);
        for (ScriptingMethodPtr method : methods)
        {
            if (ScriptingMethodIsInstance(method) && ScriptingMethodGetParamCount(method) == 0 &&
                name == ScriptingMethodGetName(method))
                return method;
        }
    }
    return nullptr;
}

void LoomTools::InvokeParameterless(Ref<System::Object> target, const std::string& name)
{
    ScriptingMethodPtr method = FindParameterlessMethod(GetScriptingObjectClass(target.Get()), name);
    if (method == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(ScriptingObjectGetVirtualMethod(target.Get(), method), target.Get(), nullptr, &exception);
    if (exception != nullptr)
        ThrowScriptingException(exception);
}

// ---- Cameras ----

Ref<Camera> LoomTools::FindCameraForLayer(std::int32_t layer)
{
    const std::int32_t mask = LayerBit(layer);
    Ref<FastList<Ref<UICamera>>> eventCameras = UICamera::get_eventCameras();
    for (std::int32_t i = 0; i < eventCameras->size; ++i)
    {
        Ref<Camera> cam = eventCameras->buffer[i]->get_ownCamera();
        if (Exists(cam) && (cam->get_cullingMask() & mask) != 0)
            return cam;
    }
    Ref<Camera> main = Camera::get_main();
    if (Exists(main) && (main->get_cullingMask() & mask) != 0)
        return main;
    Camera::CameraArray cameras = Camera::CameraArray::New(Camera::get_allCamerasCount());
    const std::int32_t count = Camera::GetAllCameras(cameras);
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<Camera> cam = cameras[i];
        if (Exists(cam) && cam->get_enabled() && (cam->get_cullingMask() & mask) != 0)
            return cam;
    }
    return nullptr;
}

float LoomTools::MidDepth(const Ref<Camera>& cam)
{
    return Mathf::Lerp(cam->get_nearClipPlane(), cam->get_farClipPlane(), 0.5f);
}

LoomTools::Corners LoomTools::FrustumBuffer()
{
    if (mSides == nullptr)
        mSides = Corners::New(4);
    return mSides;
}

namespace
{
    // The four points at depth, from the orthographic box (x, y as a
    // fraction -1..1 of its half sizes) or the perspective viewport (x, y
    // in 0..1), in world space or relativeTo's.
    LoomTools::Corners FillFrustumPoints(LoomTools::Corners buffer, const Ref<Camera>& cam, float depth,
                                         const Ref<Transform>& relativeTo, const Vector2 (&points)[4])
    {
        if (cam->get_orthographic())
        {
            const float s = cam->get_orthographicSize();
            const Vector2 screen = LoomTools::get_screenPixelSize();
            const Rect rect = cam->get_rect();
            const float aspect = (screen.x / screen.y) * (rect.width / rect.height);
            const float x = s * aspect;
            Ref<Transform> t = cam->get_transform();
            const Quaternion rotation = t->get_rotation();
            const Vector3 position = t->get_position();
            for (int i = 0; i < 4; ++i)
                buffer[i] = rotation * Vector3((points[i].x * 2.0f - 1.0f) * x, (points[i].y * 2.0f - 1.0f) * s, depth) +
                            position;
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                buffer[i] = cam->ViewportToWorldPoint(Vector3(points[i].x, points[i].y, depth));
        }
        if (EngineObject::op_Implicit(relativeTo))
        {
            for (int i = 0; i < 4; ++i)
                buffer[i] = relativeTo->InverseTransformPoint(buffer[i]);
        }
        return buffer;
    }
}

LoomTools::Corners LoomTools::GetSides(Ref<Camera> cam, float depth, Ref<Transform> relativeTo)
{
    static const Vector2 kSides[4] = {Vector2(0.0f, 0.5f), Vector2(0.5f, 1.0f), Vector2(1.0f, 0.5f),
                                      Vector2(0.5f, 0.0f)};
    return FillFrustumPoints(FrustumBuffer(), cam, depth, relativeTo, kSides);
}

LoomTools::Corners LoomTools::GetFrustumCorners(Ref<Camera> cam, float depth, Ref<Transform> relativeTo)
{
    static const Vector2 kCorners[4] = {Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f),
                                        Vector2(1.0f, 0.0f)};
    return FillFrustumPoints(FrustumBuffer(), cam, depth, relativeTo, kCorners);
}

Vector2 LoomTools::get_screenPixelSize()
{
    return Vector2(float(Screen::get_width()), float(Screen::get_height()));
}

Ref<UIPanel> LoomTools::CreateUIHierarchy(Ref<Transform> trans, bool advanced3D, std::int32_t layer)
{
    Ref<UIRoot> root;
    if (Exists(trans))
        root = FindInParents<UIRoot>(trans->get_gameObject());
    if (!Exists(root))
    {
        Ref<FastList<Ref<UIRoot>>> roots = UIRoot::get_list();
        for (std::int32_t i = 0; i < roots->size; ++i)
        {
            Ref<UIRoot> candidate = roots->buffer[i];
            if (Exists(candidate) && candidate->get_gameObject()->get_layer() == layer)
            {
                root = candidate;
                break;
            }
        }
    }
    if (Exists(root))
    {
        // A root whose event camera has the other projection cannot host
        // this request: a new root is made and trans stays where it is.
        Ref<UICamera> eventCamera = root->get_gameObject()->GetComponentInChildren<UICamera>();
        if (Exists(eventCamera) && eventCamera->get_gameObject()->GetComponent<Camera>()->get_orthographic() == advanced3D)
        {
            root = nullptr;
            trans = nullptr;
        }
    }
    if (!Exists(root))
    {
        Ref<GameObject> go = AddChild(nullptr, false);
        root = go->AddComponent<UIRoot>();
        if (layer == -1)
        {
            layer = LayerMask::NameToLayer(Scripting::NewString(kFirstLayerName));
            if (layer == -1)
                layer = LayerMask::NameToLayer(Scripting::NewString(kSecondLayerName));
        }
        go->set_layer(layer);
        go->set_name(Scripting::NewString(advanced3D ? kRoot3DName : kRootName));
        root->scalingStyle = advanced3D ? UIRoot::Scaling::Constrained : UIRoot::Scaling::Flexible;
    }

    Ref<GameObject> rootObject = root->get_gameObject();
    Ref<UIPanel> panel = rootObject->GetComponentInChildren<UIPanel>();
    if (!Exists(panel))
    {
        const std::int32_t mask = LayerBit(rootObject->get_layer());
        bool someCameraClears = false;
        float depth = -1.0f;
        ArrayRef<Ref<Camera>> cameras = FindAllOfType<Camera>();
        for (std::int32_t i = 0; cameras != nullptr && i < cameras.Length(); ++i)
        {
            Ref<Camera> cam = cameras[i];
            const std::int32_t clearFlags = cam->get_clearFlags();
            if (clearFlags == 2 || clearFlags == 1)
                someCameraClears = true;
            depth = Mathf::Max(depth, cam->get_depth());
            cam->set_cullingMask(cam->get_cullingMask() & ~mask);
        }

        Ref<Camera> cam = AddChild<Camera>(rootObject, false);
        cam->get_gameObject()->AddComponent<UICamera>();
        cam->set_clearFlags(someCameraClears ? 3 : 2);
        cam->set_backgroundColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
        cam->set_cullingMask(mask);
        cam->set_depth(depth + 1.0f);
        if (advanced3D)
        {
            cam->set_nearClipPlane(0.1f);
            cam->set_farClipPlane(4.0f);
            cam->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, -700.0f));
        }
        else
        {
            cam->set_orthographic(true);
            cam->set_orthographicSize(1.0f);
            cam->set_nearClipPlane(-10.0f);
            cam->set_farClipPlane(10.0f);
        }
        ArrayRef<Ref<AudioListener>> listeners = FindAllOfType<AudioListener>();
        if (listeners == nullptr || listeners.Length() == 0)
            cam->get_gameObject()->AddComponent<AudioListener>();
        panel = rootObject->AddComponent<UIPanel>();
    }

    if (Exists(trans))
    {
        for (Ref<Transform> parent = trans->get_parent(); Exists(parent); parent = trans->get_parent())
            trans = parent;
        if (IsDescendant(trans, panel->get_transform()))
            panel = trans->get_gameObject()->AddComponent<UIPanel>();
        else
        {
            trans->set_parent(panel->get_transform());
            trans->set_localScale(Vector3::get_one());
            trans->set_localPosition(Vector3::get_zero());
            SetLayerOfChildren(panel->get_cachedTransform(), panel->get_cachedGameObject()->get_layer());
        }
    }
    return panel;
}

// ---- Sound ----

float LoomTools::get_soundVolume()
{
    if (!mLoaded)
    {
        mLoaded = true;
        mGlobalVolume = PlayerPrefs::GetFloat(Scripting::NewString(kSoundVolumeKey), 1.0f);
    }
    return mGlobalVolume;
}

void LoomTools::set_soundVolume(float value)
{
    // A write before the first read loads the stored value first, so that
    // an early write of 1 over a stored 0.5 counts as the change it is.
    get_soundVolume();
    if (mGlobalVolume == value)
        return;
    mGlobalVolume = value;
    PlayerPrefs::SetFloat(Scripting::NewString(kSoundVolumeKey), value);
}

Ref<AudioSource> LoomTools::PlaySound(Ref<AudioClip> clip, float volume, float pitch)
{
    const float v = volume * get_soundVolume();
    if (!(v > 0.01f) || !Exists(clip))
        return nullptr;
    if (!Exists(mListener) || !GetActive(Ref<Behaviour>(mListener)))
    {
        ArrayRef<Ref<AudioListener>> listeners = FindAllOfType<AudioListener>();
        for (std::int32_t i = 0; listeners != nullptr && i < listeners.Length(); ++i)
        {
            if (GetActive(Ref<Behaviour>(listeners[i])))
            {
                mListener = listeners[i];
                break;
            }
        }
    }
    if (!Exists(mListener))
    {
        Ref<Camera> cam = Camera::get_main();
        if (!Exists(cam))
            cam = EngineObject::FindObjectOfType<Camera>();
        if (Exists(cam))
            mListener = cam->get_gameObject()->AddComponent<AudioListener>();
    }
    if (Exists(mListener) && mListener->get_enabled() && mListener->get_gameObject()->get_activeInHierarchy())
    {
        Ref<AudioSource> source = GetOrAddComponent<AudioSource>(mListener->get_gameObject());
        source->set_priority(50);
        source->set_pitch(pitch);
        source->PlayOneShot(clip, v);
        return source;
    }
    return nullptr;
}

// ---- Files and clipboard ----

bool LoomTools::get_isFileAccessAllowed()
{
    const std::int32_t platform = Application::get_platform();
    return platform != kPlatformWithoutFilesA && platform != kPlatformWithoutFilesB;
}

bool LoomTools::SaveBytes(StringRef fileName, ArrayRef<std::uint8_t> bytes)
{
    if (!get_isFileAccessAllowed())
        return false;
    const std::string path = DataFilePath(fileName);
    if (path.empty())
    {
        LogFileError("refused file name", Scripting::ToUTF8(fileName), EINVAL);
        return false;
    }
    if (bytes == nullptr)
    {
        ::unlink(path.c_str());
        return true;
    }
    // The old file stays whole until the new one is complete on disk.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        LogFileError("cannot create", temporary, errno);
        return false;
    }
    const bool written = WriteWhole(fd, bytes.Length() > 0 ? bytes.Data() : nullptr, std::size_t(bytes.Length())) &&
                         ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        LogFileError("cannot write", path, !written ? writeError : errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

ArrayRef<std::uint8_t> LoomTools::LoadBytes(StringRef fileName)
{
    if (!get_isFileAccessAllowed())
        return nullptr;
    const std::string path = DataFilePath(fileName);
    if (path.empty())
        return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::vector<std::uint8_t> content;
    std::uint8_t chunk[8192];
    for (;;)
    {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            LogFileError("cannot read", path, errno);
            ::close(fd);
            return nullptr;
        }
        if (got == 0)
            break;
        content.insert(content.end(), chunk, chunk + got);
    }
    ::close(fd);
    ArrayRef<std::uint8_t> bytes = ArrayRef<std::uint8_t>::New(std::intptr_t(content.size()));
    if (!content.empty())
        std::memcpy(bytes.Data(), content.data(), content.size());
    return bytes;
}

// Both ways go through a fresh single-line editor, so pasted line breaks
// become spaces and an empty text leaves the clipboard alone.
StringRef LoomTools::get_clipboardText()
{
    const Scripting::Ref<TextEditor> editor = TextEditor::New();
    editor->Paste();
    return editor->get_text();
}

void LoomTools::set_clipboardText(StringRef value)
{
    const Scripting::Ref<TextEditor> editor = TextEditor::New();
    editor->set_content(GUIContent::New(value));
    editor->OnFocus();
    editor->Copy();
}

// ---- Values and names ----

StringRef LoomTools::EncodeColor(Color c) { return LoomMath::ToHex24(LoomMath::ColorToInt(c) >> 8); }

Color LoomTools::ParseColor(StringRef text, std::int32_t offset) { return LoomText::ParseColor24(text, offset); }

StringRef LoomTools::StripSymbols(StringRef text) { return LoomText::StripSymbols(text); }

std::int32_t LoomTools::RandomRangeInclusive(std::int32_t min, std::int32_t max)
{
    if (min == max)
        return min;
    return Random::Range(min, max + 1);
}

Color LoomTools::ApplyPMA(Color c)
{
    if (c.a != 1.0f)
    {
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
    }
    return c;
}

Vector3 LoomTools::RoundVector(Vector3 v)
{
    return Vector3(float(Scripting::RoundHalfToEven(v.x)), float(Scripting::RoundHalfToEven(v.y)),
                   float(Scripting::RoundHalfToEven(v.z)));
}

namespace
{
    std::string FullTypeName(ScriptingClassPtr klass)
    {
        char* name = ScriptingTypeGetName(ScriptingClassGetType(klass));
        std::string text = name != nullptr ? name : "";
        ScriptingFree(name);
        return text;
    }
}

StringRef LoomTools::ShortTypeNameOfClass(ScriptingClassPtr klass)
{
    std::string name = FullTypeName(klass);
    const std::string shortPrefix = kShortPrefix;
    const std::string enginePrefix = kEngineNamespacePrefix;
    if (name.compare(0, shortPrefix.size(), shortPrefix) == 0)
        name.erase(0, shortPrefix.size());
    else if (name.compare(0, enginePrefix.size(), enginePrefix) == 0)
        name.erase(0, enginePrefix.size());
    return Scripting::NewString(name);
}

StringRef LoomTools::GetShortTypeName(Ref<EngineObject> obj)
{
    if (!Exists(obj))
        return Scripting::NewString(kMissingTypeName);
    return ShortTypeNameOfClass(GetScriptingObjectClass(obj.Get()));
}

StringRef LoomTools::GetMethodLabel(Ref<EngineObject> obj, StringRef method)
{
    if (!Exists(obj))
        return Scripting::NewString(kMissingMethodLabel);
    std::string name = FullTypeName(GetScriptingObjectClass(obj.Get()));
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash > 0)
        name.erase(0, slash + 1);
    if (method == nullptr || method->GetLength() == 0)
        return Scripting::NewString(name);
    return Scripting::NewString(name + kPathSeparator + Scripting::ToUTF8(method));
}

Ref<UISprite> LoomTools::AddSpriteChild(Ref<GameObject> go, Ref<UIAtlas> atlas, Scripting::StringRef spriteName)
{
    const Ref<UISpriteRecord> sp = Exists(atlas) ? atlas->GetSprite(spriteName) : nullptr;
    Ref<UISprite> sprite = AddWidgetChild<UISprite>(go);
    sprite->set_type(sp != nullptr && sp->get_hasBorder() ? UISpriteBase::Type::Sliced : UISpriteBase::Type::Simple);
    sprite->set_atlas(atlas);
    sprite->set_spriteName(spriteName);
    return sprite;
}

void LoomTools::ResetStatics()
{
    mListener = nullptr;
    mLoaded = false;
    mGlobalVolume = 1.0f;
    mSides = nullptr;
}

std::int32_t LoomTools::NextWidgetDepth(Ref<GameObject> go, bool ignoreChildrenWithColliders)
{
    std::int32_t depth = -1;
    ArrayRef<Ref<UIWidget>> widgets = go->GetComponentsInChildren<UIWidget>();
    for (std::int32_t i = 0; i < widgets.Length(); ++i)
    {
        const Ref<UIWidget> w = widgets[i];
        if (ignoreChildrenWithColliders && !EngineObject::op_Equality(w->get_cachedGameObject(), go) &&
            (Exists(w->get_gameObject()->GetComponent<Collider>()) ||
             Exists(w->get_gameObject()->GetComponent<Collider2D>())))
            continue;
        depth = std::max(depth, w->get_depth());
    }
    return depth + 1;
}

void LoomTools::AddWidgetCollider(Ref<GameObject> go, bool considerInactive)
{
    if (!Exists(go))
        return;
    const Ref<Collider> collider = go->GetComponent<Collider>();
    if (Exists(collider))
    {
        // Any other kind of collider was shaped by hand: leave it.
        const Ref<BoxCollider> box = Scripting::As<BoxCollider>(collider);
        if (box != nullptr)
            UpdateWidgetCollider(box, considerInactive);
        return;
    }
    const Ref<BoxCollider2D> box2D = go->GetComponent<BoxCollider2D>();
    if (Exists(box2D))
    {
        UpdateWidgetCollider(box2D, considerInactive);
        return;
    }
    const Ref<UICamera> ui = UICamera::FindEventCameraForLayer(go->get_layer());
    const Ref<UIWidget> w = go->GetComponent<UIWidget>();
    if (Exists(ui) &&
        (ui->hitTestMode == UICamera::HitTestMode::World2D || ui->hitTestMode == UICamera::HitTestMode::UI2D))
    {
        const Ref<BoxCollider2D> added = go->AddComponent<BoxCollider2D>();
        added->set_isTrigger(true);
        if (Exists(w))
            w->autoResizeBoxCollider = true;
        UpdateWidgetCollider(added, considerInactive);
        return;
    }
    const Ref<BoxCollider> added = go->AddComponent<BoxCollider>();
    added->set_isTrigger(true);
    if (Exists(w))
        w->autoResizeBoxCollider = true;
    UpdateWidgetCollider(added, considerInactive);
}

void LoomTools::UpdateWidgetCollider(Ref<GameObject> go, bool considerInactive)
{
    if (!Exists(go))
        return;
    const Ref<BoxCollider> box = go->GetComponent<BoxCollider>();
    if (Exists(box))
    {
        UpdateWidgetCollider(box, considerInactive);
        return;
    }
    const Ref<BoxCollider2D> box2D = go->GetComponent<BoxCollider2D>();
    if (Exists(box2D))
        UpdateWidgetCollider(box2D, considerInactive);
}

namespace
{
    // The centre and size of the area a widget collider covers; the draw
    // region narrows it only when asked.
    void WidgetColliderArea(const Ref<GameObject>& go, bool considerInactive, bool useDrawRegion, Vector3& center,
                            Vector3& size)
    {
        const Ref<UIWidget> w = go->GetComponent<UIWidget>();
        if (EngineObject::op_Implicit(w))
        {
            const Vector4 region = w->get_drawRegion();
            if (!useDrawRegion ||
                (region.x == 0.0f && region.y == 0.0f && region.z == 1.0f && region.w == 1.0f))
            {
                const LoomTools::Corners c = w->get_localCorners();
                center = Vector3::Lerp(c[0], c[2], 0.5f);
                size = c[2] - c[0];
                return;
            }
            const Vector4 d = w->get_drawingDimensions();
            center = Vector3((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0.0f);
            size = Vector3(d.z - d.x, d.w - d.y, 0.0f);
            return;
        }
        const Ref<Transform> t = go->get_transform();
        const OrvanEngine::Bounds b = LoomMath::RelativeWidgetBounds(t, t, considerInactive, true);
        center = b.get_center();
        size = Vector3(b.get_size().x, b.get_size().y, 0.0f);
    }
}

void LoomTools::UpdateWidgetCollider(Ref<BoxCollider> box, bool considerInactive)
{
    if (!Exists(box))
        return;
    Vector3 center;
    Vector3 size;
    WidgetColliderArea(box->get_gameObject(), considerInactive, true, center, size);
    box->set_center(center);
    box->set_size(size);
}

void LoomTools::UpdateWidgetCollider(Ref<BoxCollider2D> box, bool considerInactive)
{
    if (!Exists(box))
        return;
    Vector3 center;
    Vector3 size;
    WidgetColliderArea(box->get_gameObject(), considerInactive, false, center, size);
    box->set_offset(OrvanEngine::Vector2(center.x, center.y));
    box->set_size(OrvanEngine::Vector2(size.x, size.y));
}

std::int32_t LoomTools::GetRaycastDepth(Ref<GameObject> go)
{
    const Ref<UIWidget> own = go->GetComponent<UIWidget>();
    if (Exists(own))
        return own->get_raycastDepth();
    ArrayRef<Ref<UIWidget>> widgets = go->GetComponentsInChildren<UIWidget>();
    if (widgets.Length() == 0)
        return 0;
    std::int32_t depth = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t i = 0; i < widgets.Length(); ++i)
    {
        const Ref<UIWidget> w = widgets[i];
        if (w->get_enabled())
            depth = std::min(depth, w->get_raycastDepth());
    }
    return depth;
}

std::int32_t LoomTools::ShiftDepth(Ref<GameObject> go, std::int32_t amount)
{
    if (!Exists(go))
        return 0;
    if (Exists(go->GetComponent<UIPanel>()))
    {
        ArrayRef<Ref<UIPanel>> panels = go->GetComponentsInChildren<UIPanel>(true);
        for (std::int32_t i = 0; i < panels.Length(); ++i)
            panels[i]->set_depth(panels[i]->get_depth() + amount);
        return 1;
    }
    const Ref<UIPanel> panel = FindInParents<UIPanel>(go);
    if (!Exists(panel))
        return 0;
    ArrayRef<Ref<UIWidget>> widgets = go->GetComponentsInChildren<UIWidget>(true);
    for (std::int32_t i = 0; i < widgets.Length(); ++i)
    {
        const Ref<UIWidget> w = widgets[i];
        if (EngineObject::op_Equality(w->panel, panel))
            w->set_depth(w->get_depth() + amount);
    }
    return 2;
}

namespace
{
    void StepDepths(std::int32_t amount, Ref<GameObject> go)
    {
        const std::int32_t changed = LoomTools::ShiftDepth(go, amount);
        if (changed == 1)
            LoomTools::RenumberPanelDepths();
        else if (changed == 2)
            LoomTools::RenumberWidgetDepths();
    }

    // Sorted by compare, then numbered without gaps; equal depths keep
    // sharing one number.
    template <class T, class Compare>
    void RenumberSorted(ArrayRef<Ref<T>> items, Compare compare)
    {
        if (items.Get() == nullptr || items.Length() == 0)
            return;
        std::vector<Ref<T>> sorted;
        sorted.reserve(std::size_t(items.Length()));
        for (std::int32_t i = 0; i < items.Length(); ++i)
            sorted.push_back(items[i]);
        std::sort(sorted.begin(), sorted.end(),
                  [&](const Ref<T>& a, const Ref<T>& b) { return compare(a, b) < 0; });
        std::int32_t counter = 0;
        std::int32_t previous = sorted.front()->get_depth();
        for (const Ref<T>& item : sorted)
        {
            if (item->get_depth() != previous)
            {
                previous = item->get_depth();
                ++counter;
            }
            item->set_depth(counter);
        }
    }
}

void LoomTools::BringForward(Ref<GameObject> go)
{
    StepDepths(1000, go);
}

void LoomTools::SendBackward(Ref<GameObject> go)
{
    StepDepths(-1000, go);
}

void LoomTools::RenumberPanelDepths()
{
    RenumberSorted(FindAllOfType<UIPanel>(), &UIPanel::CompareFunc);
}

void LoomTools::RenumberWidgetDepths()
{
    RenumberWidgetDepths(FindAllOfType<UIWidget>());
}

void LoomTools::RenumberWidgetDepths(Ref<GameObject> go)
{
    RenumberWidgetDepths(go->GetComponentsInChildren<UIWidget>());
}

void LoomTools::RenumberWidgetDepths(ArrayRef<Ref<UIWidget>> widgets)
{
    RenumberSorted(widgets, &UIWidget::FullCompareFunc);
}

void LoomTools::RenumberAllDepths()
{
    RenumberWidgetDepths();
    RenumberPanelDepths();
}

void LoomTools::CreatePanelsBelow(Ref<Transform> t)
{
    const Ref<UIWidget> w = t->get_gameObject()->GetComponent<UIWidget>();
    if (Exists(w))
        w->CreatePanel();
    for (std::int32_t i = 0, count = t->get_childCount(); i < count; ++i)
        CreatePanelsBelow(t->GetChild(i));
}

void LoomTools::MakeHierarchyPixelPerfect(Ref<Transform> t)
{
    const Ref<GameObject> go = t->get_gameObject();
    const Ref<UIWidget> w = go->GetComponent<UIWidget>();
    if (Exists(w))
        w->MakePixelPerfect();
    // A root sizes itself from the screen; rounding its scale would undo
    // that.
    if (!Exists(go->GetComponent<UIRoot>()))
    {
        t->set_localPosition(RoundVector(t->get_localPosition()));
        t->set_localScale(RoundVector(t->get_localScale()));
    }
    for (std::int32_t i = 0, count = t->get_childCount(); i < count; ++i)
        MakeHierarchyPixelPerfect(t->GetChild(i));
}

void LoomTools::RunNamedStepsNow(Ref<GameObject> root)
{
    const StringRef start = Scripting::NewString("Start");
    const StringRef update = Scripting::NewString("Update");
    InvokeOnHierarchy<UIWidget>(root, start);
    InvokeOnHierarchy<UIPanel>(root, start);
    InvokeOnHierarchy<UIWidget>(root, update);
    InvokeOnHierarchy<UIPanel>(root, update);
    InvokeOnHierarchy<UIPanel>(root, Scripting::NewString("LateUpdate"));
}
