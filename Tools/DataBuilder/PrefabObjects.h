#pragma once
// What the generated-prefab steps (atlases, fonts) share: reading their
// description entries, and writing the objects of one prefab into the
// description's object list: its texture, a material showing it, the game
// object with its transform, and the behaviour that holds the prefab's data.

#include <rapidjson/document.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace PrefabObjects
{
    using Json = rapidjson::Value;

    bool Fail(std::string* error, const std::string& text);
    bool ReadInt(const Json& object, const char* name, std::int32_t* out);
    bool ReadText(const Json& object, const char* name, std::string* out);

    class Writer
    {
    public:
        // Objects go to added, in file; their keys start with key.
        Writer(rapidjson::Document::AllocatorType& allocator, Json& added, std::string file, std::string key);

        Json Text(const std::string& value) const;
        Json Pair(Json first, Json second) const;
        Json Numbers(std::initializer_list<double> values) const;
        // A localID of 0 leaves the id to the build.
        void Add(const std::string& objectKey, const char* className, Json fields, std::int64_t localID = 0);

        // An RGBA32 texture (rows from the bottom) under objectKey.
        void AddTexture(const std::string& objectKey, const std::string& name, std::int32_t width,
                        std::int32_t height, Json imageData, bool pointFiltered = false, std::int64_t localID = 0);
        // "<key>Texture" (RGBA32 bytes, rows from the bottom), "<key>Material" with it as
        // "_MainTex" under shader, the game object "<key>" with "<key>Transform" and the
        // behaviour "<key><behaviour>". A point-filtered texture is read texel
        // for texel, never between two.
        void AddTexturedObject(const std::string& name, std::int32_t width, std::int32_t height, Json imageData,
                               const std::string& shader, const std::string& behaviour, bool pointFiltered = false);
        // The fields every prefab behaviour starts with: its object, script and material.
        Json BehaviourFields(const std::string& script);

    private:
        rapidjson::Document::AllocatorType& m_Allocator;
        Json& m_Added;
        std::string m_File;
        std::string m_Key;
    };
}
