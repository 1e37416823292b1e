/*
 * Builds rapidjson entries for engine objects and appends them to a list the caller owns, with
 * small checked readers for description fields beside it. Every object passes through Add, which
 * stamps it with the writer's file and moves its fields into the list. Objects refer to one
 * another by key text joined from one prefix, so a reference and the object it names must use the
 * same suffix. Values all come from one allocator, and adding a value moves it, leaving the source
 * null.
 */
#include "Tools/DataBuilder/PrefabObjects.h"

#include <utility>

namespace PrefabObjects
{
    // Returns false in every case, so a caller can report and leave in one statement; with a null
    // error pointer the text is dropped.
    bool Fail(std::string* error, const std::string& text)
    {
        if (error != nullptr)
            *error = text;
        return false;
    }

    // The name is looked up first because rapidjson's operator[] asserts on a missing member.
    // IsInt refuses fractions and values beyond 32 bits, and out keeps its old value on failure.
    // The value passed in must be an object.
    bool ReadInt(const Json& object, const char* name, std::int32_t* out)
    {
        if (!object.HasMember(name) || !object[name].IsInt())
            return false;
        *out = object[name].GetInt();
        return true;
    }

    // Works as ReadInt does. An empty text counts as success, so a caller that needs content has
    // to test for it, as ExpandSkins does.
    bool ReadText(const Json& object, const char* name, std::string* out)
    {
        if (!object.HasMember(name) || !object[name].IsString())
            return false;
        *out = object[name].GetString();
        return true;
    }

    // The allocator and the list are held by reference, so both must outlive the writer, and the
    // allocator must be the one the list's document uses.
    Writer::Writer(rapidjson::Document::AllocatorType& allocator, Json& added, std::string file, std::string key)
        : m_Allocator(allocator), m_Added(added), m_File(std::move(file)), m_Key(std::move(key))
    {
    }

    Json Writer::Text(const std::string& value) const
    {
        // Giving the allocator makes rapidjson copy the characters, so a temporary such as a
        // joined key may be passed.
        return Json(value.c_str(), m_Allocator);
    }

    Json Writer::Pair(Json first, Json second) const
    {
        Json p(rapidjson::kObjectType);
        p.AddMember("first", first, m_Allocator);
        p.AddMember("second", second, m_Allocator);
        return p;
    }

    Json Writer::Numbers(std::initializer_list<double> values) const
    {
        Json list(rapidjson::kArrayType);
        for (double v : values)
            list.PushBack(v, m_Allocator);
        return list;
    }

    void Writer::Add(const std::string& objectKey, const char* className, Json fields, std::int64_t localID)
    {
        Json entry(rapidjson::kObjectType);
        entry.AddMember("key", Text(objectKey), m_Allocator);
        entry.AddMember("class", Json(className, m_Allocator), m_Allocator);
        entry.AddMember("file", Text(m_File), m_Allocator);
        if (localID != 0)
            entry.AddMember("localID", localID, m_Allocator);
        entry.AddMember("fields", fields, m_Allocator);
        m_Added.PushBack(entry, m_Allocator);
    }

    void Writer::AddTexture(const std::string& objectKey, const std::string& name, std::int32_t width,
                            std::int32_t height, Json imageData, bool pointFiltered, std::int64_t localID)
    {
        auto& a = m_Allocator;
        Json fields(rapidjson::kObjectType);
        fields.AddMember("m_Name", Text(name), a);
        fields.AddMember("m_Width", width, a);
        fields.AddMember("m_Height", height, a);
        // Four bytes a pixel: 12 by 12 gives 576. The caller must pass imageData with just that
        // many values.
        fields.AddMember("m_CompleteImageSize", width * height * 4, a);
        fields.AddMember("m_TextureFormat", 4, a);  // RGBA32
        fields.AddMember("m_MipCount", 1, a);
        fields.AddMember("m_IsReadable", true, a);
        fields.AddMember("m_ImageCount", 1, a);
        fields.AddMember("m_TextureDimension", 2, a);
        // Without point filtering the settings member is left out entirely rather than written
        // with another mode.
        if (pointFiltered)
        {
            Json settings(rapidjson::kObjectType);
            settings.AddMember("m_FilterMode", 0, a);
            fields.AddMember("m_TextureSettings", settings, a);
        }
        fields.AddMember("image data", imageData, a);
        Add(objectKey, "Texture2D", std::move(fields), localID);
    }

    // The behaviour is only named here, in the component list. The caller has to Add it under the
    // key plus the behaviour's suffix, or that reference names no object.
    void Writer::AddTexturedObject(const std::string& name, std::int32_t width, std::int32_t height, Json imageData,
                                   const std::string& shader, const std::string& behaviour, bool pointFiltered)
    {
        auto& a = m_Allocator;
        AddTexture(m_Key + "Texture", name, width, height, std::move(imageData), pointFiltered);
        {
            Json env(rapidjson::kObjectType);
            env.AddMember("m_Texture", Text(m_Key + "Texture"), a);
            env.AddMember("m_Scale", Numbers({1.0, 1.0}), a);
            env.AddMember("m_Offset", Numbers({0.0, 0.0}), a);
            Json propertyName(rapidjson::kObjectType);
            propertyName.AddMember("name", "_MainTex", a);
            Json envs(rapidjson::kArrayType);
            envs.PushBack(Pair(std::move(propertyName), std::move(env)), a);
            Json saved(rapidjson::kObjectType);
            saved.AddMember("m_TexEnvs", envs, a);
            Json fields(rapidjson::kObjectType);
            fields.AddMember("m_Name", Text(name), a);
            fields.AddMember("m_Shader", Text(shader), a);
            fields.AddMember("m_SavedProperties", saved, a);
            Add(m_Key + "Material", "Material", std::move(fields));
        }
        {
            Json components(rapidjson::kArrayType);
            components.PushBack(Pair(Json(4), Text(m_Key + "Transform")), a);
            components.PushBack(Pair(Json(114), Text(m_Key + behaviour)), a);
            Json fields(rapidjson::kObjectType);
            fields.AddMember("m_Name", Text(name), a);
            fields.AddMember("m_IsActive", true, a);
            fields.AddMember("m_Component", components, a);
            Add(m_Key, "GameObject", std::move(fields));
        }
        {
            Json fields(rapidjson::kObjectType);
            // The link back to the component list above; the two sides are written separately, so
            // a changed key suffix must change in both.
            fields.AddMember("m_GameObject", Text(m_Key), a);
            fields.AddMember("m_LocalScale", Numbers({1.0, 1.0, 1.0}), a);
            fields.AddMember("m_LocalRotation", Numbers({0.0, 0.0, 0.0, 1.0}), a);
            Add(m_Key + "Transform", "Transform", std::move(fields));
        }
    }

    // The caller adds its own members to the result and passes it to Add. The material's key
    // repeats the suffix used in AddTexturedObject.
    Json Writer::BehaviourFields(const std::string& script)
    {
        Json fields(rapidjson::kObjectType);
        fields.AddMember("m_GameObject", Text(m_Key), m_Allocator);
        fields.AddMember("m_Enabled", 1, m_Allocator);
        fields.AddMember("m_Script", Text(script), m_Allocator);
        fields.AddMember("m_Name", "", m_Allocator);
        fields.AddMember("mMaterial", Text(m_Key + "Material"), m_Allocator);
        return fields;
    }
}
