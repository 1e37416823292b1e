#include "App/UIToolkit/Widgets/LoomDebug.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <string>
#include <string_view>

using namespace OrvanEngine;
using Scripting::Ref;
using Scripting::StringRef;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    std::u16string_view View(const StringRef& s)
    {
        return s == nullptr ? std::u16string_view() : std::u16string_view(s->GetChars(), std::size_t(s->GetLength()));
    }
}

Ref<LoomDebug::StringList> LoomDebug::get_lines()
{
    if (mLines == nullptr)
        mLines = Scripting::NewList<StringRef>();
    return mLines;
}

void LoomDebug::set_showLastHit(bool value)
{
    if (!Application::get_isPlaying())
        return;
    mRayDebug = value;
    if (value)
        EnsureInstance();
}

void LoomDebug::EnsureInstance()
{
    if (Exists(mInstance))
        return;
    const Ref<GameObject> go = GameObject::New(Scripting::NewString(kObjectName));
    mInstance = go->AddComponent<LoomDebug>();
    Object::DontDestroyOnLoad(go);
}

void LoomDebug::Log(StringRef text)
{
    if (!Application::get_isPlaying())
    {
        Debug::Log(Ref<System::Object>(text));
        return;
    }
    const Ref<StringList> lines = get_lines();
    if (lines->Count() > kLineLimit)
        lines->RemoveAt(0);
    lines->Add(text);
    EnsureInstance();
}

void LoomDebug::Log(Scripting::ArrayRef<Ref<System::Object>> values)
{
    std::u16string text;
    for (std::int32_t i = 0; i < values.Length(); ++i)
    {
        if (values[i] == nullptr)
            ThrowScriptingNullReference();
        if (i > 0)
            text += View(Scripting::NewString(kValueSeparator));
        text += View(Logger::GetString(values[i]));
    }
    Log(Scripting::NewString(std::u16string_view(text)));
}

void LoomDebug::Clear()
{
    get_lines()->Clear();
}

void LoomDebug::DrawBoundsOutline(Bounds b)
{
    const Vector3 c = b.get_center();
    const Vector3 min = c - b.get_extents();
    const Vector3 max = c + b.get_extents();
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    Debug::DrawLine(Vector3(min.x, min.y, c.z), Vector3(max.x, min.y, c.z), red);
    Debug::DrawLine(Vector3(min.x, min.y, c.z), Vector3(min.x, max.y, c.z), red);
    Debug::DrawLine(Vector3(max.x, min.y, c.z), Vector3(max.x, max.y, c.z), red);
    Debug::DrawLine(Vector3(min.x, max.y, c.z), Vector3(max.x, max.y, c.z), red);
}

Scripting::ArrayRef<StringRef> LoomDebug::GetLabelTexts()
{
    const Ref<StringList> lines = get_lines();
    if (lines->Count() > 0)
    {
        auto texts = Scripting::ArrayRef<StringRef>::New(lines->Count());
        for (std::int32_t i = 0; i < lines->Count(); ++i)
            texts[i] = (*lines)[i];
        return texts;
    }
    const Ref<Collider> hit = UICamera::lastHit.get_collider();
    if (mRayDebug && Exists(hit) && Application::get_isPlaying())
    {
        std::u16string path(View(LoomTools::GetHierarchyPath(hit->get_gameObject())));
        const std::u16string_view noise(kPathNoise);
        for (std::size_t at = path.find(noise); at != std::u16string::npos; at = path.find(noise, at))
            path.erase(at, noise.size());
        const std::u16string text = std::u16string(View(Scripting::NewString(kHitPrefix))) + path;
        auto texts = Scripting::ArrayRef<StringRef>::New(1);
        texts[0] = Scripting::NewString(std::u16string_view(text));
        return texts;
    }
    return Scripting::ArrayRef<StringRef>::New(0);
}

void LoomDebug::OnGUI()
{
    const auto texts = GetLabelTexts();
    for (std::int32_t i = 0; i < texts.Length(); ++i)
        GUILayout::Label(texts[i]);
}
