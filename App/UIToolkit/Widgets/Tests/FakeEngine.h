#pragma once
// A small engine world behind the script API for the toolkit's tests: game
// objects with components, meshes, materials and shaders are records the
// stand-in natives keep, so tests see exactly what script code handed the
// engine (the arrays given to a mesh, the vectors set on a material). The
// stand-ins are registered in place of the engine's natives before the
// script runtime starts. Main thread only.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace FakeEngine
{
    // One native object; the wrapper's native pointer is its index + 1.
    struct Record
    {
        ScriptingClassPtr klass = nullptr;
        System::Object* wrapper = nullptr;
        bool destroyed = false;
        std::string name;
        std::int32_t hideFlags = 0;

        // Game objects.
        bool active = true;
        bool keptOnLoad = false;
        std::int32_t layer = 0;
        std::vector<std::size_t> components;
        std::size_t transform = 0;
        OrvanEngine::Vector3 position{};
        OrvanEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        // Components: their game object.
        std::size_t gameObject = 0;

        // Meshes: channel number to the array handed over and its count.
        std::map<std::int32_t, System::Array*> channels;
        std::map<std::int32_t, std::int32_t> channelCounts;
        std::int32_t vertexCount = 0;
        System::Array* triangles = nullptr;
        std::int32_t clears = 0;
        std::int32_t boundsRecalculated = 0;
        bool dynamic = false;
        // Mesh filters and renderers.
        std::size_t mesh = 0;
        std::vector<std::size_t> materials;
        std::int32_t sortingOrder = 0;
        // Materials.
        std::size_t shader = 0;
        std::int32_t renderQueue = 3000;
        std::vector<std::string> keywords;
        std::map<std::int32_t, OrvanEngine::Color> vectors;
        std::map<std::int32_t, std::size_t> textures;
        std::map<std::string, OrvanEngine::Vector2> textureOffsets, textureScales;
    };

    struct World
    {
        std::vector<Record> records;
        bool playing = true;
        std::map<std::string, std::int32_t> propertyIds;
        std::vector<std::string> shaderLookups;
    };

    World& GetWorld();

    // Registers the stand-ins; pass to SetScriptingInternalCallRegistration
    // after the engine's own registration.
    void RegisterStandIns();
    // Empties the world (objects made before are then destroyed ones).
    void Reset();

    // Index of a wrapper's record; 0 for none.
    std::size_t IndexOf(const System::Object* wrapper);
    Record& Get(const System::Object* wrapper);
    Record& At(std::size_t index);
    // A shader the engine knows by name.
    System::Object* AddShader(const std::string& name);
    std::int32_t PropertyId(const std::string& name);
}
