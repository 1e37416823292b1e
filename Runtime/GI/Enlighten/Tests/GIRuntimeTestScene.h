#pragma once
// The scene the GI runtime tests load: a floor and a wall (one texel each)
// as system A, a second copy as system B, both in one 4x4 atlas (A at
// (0, 0), B at (2, 0)), a probe set of two probes lit by A, the lightmap
// settings that map them, the light probes that hold the set, and a sun
// shining straight down on the floor. The GI files are written by the
// test data writer into a temporary folder.
//
// Needs the object model with the engine's camera classes and a light
// manager.

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Tests/Support/GIDataWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

struct GIRuntimeTestScene
{
    const Hash128 systemA = GIDataWriter::MakeHash(0xA1);
    const Hash128 systemB = GIDataWriter::MakeHash(0xB2);
    const Hash128 probeSet = GIDataWriter::MakeHash(0xC3);
    const Hash128 atlas = GIDataWriter::MakeHash(0xD4);
    const std::vector<GIKit::Float3> probePositions{{0.0f, 0.5f, 0.0f}, {0.5f, 1.0f, -0.5f}};
    static constexpr int kAtlasSize = 4;

    FilesTests::TempDirectory folder;
    LightmapSettings* settings = nullptr;
    LightProbes* probes = nullptr;
    Light* sun = nullptr;

    static GIKit::Guid KitGuid(const Hash128& hash)
    {
        GIKit::Guid guid;
        std::memcpy(guid.words, hash.bytes, 16);
        return guid;
    }

    void WriteData()
    {
        const GIKit::PrecomputeSystem system = GIDataWriter::FloorAndWall();
        ASSERT_TRUE(GIDataWriter::WriteSystem(folder.Path(), systemA, system));
        ASSERT_TRUE(GIDataWriter::WriteSystem(folder.Path(), systemB, system));
        ASSERT_TRUE(GIDataWriter::WriteProbeSet(folder.Path(), probeSet, system, KitGuid(systemA), probePositions));
    }

    static EnlightenSystemInformation System(const Hash128& hash, int offsetX, int offsetY)
    {
        EnlightenSystemInformation system;
        system.atlasIndex = 0;
        system.atlasOffsetX = offsetX;
        system.atlasOffsetY = offsetY;
        system.inputSystemHash = hash;
        system.radiositySystemHash = hash;
        return system;
    }

    // The active lightmap settings with the mapping of both systems.
    void MakeSettings()
    {
        settings = ProduceObject<LightmapSettings>();
        SetGlobalManager(ManagerContext::kLightmapSettings, settings);
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        mapping.m_Systems.push_back(System(systemA, 0, 0));
        mapping.m_Systems.push_back(System(systemB, 2, 0));
        EnlightenSystemAtlasInformation info;
        info.atlasSize = kAtlasSize;
        info.atlasHash = atlas;
        info.firstSystemId = 0;
        mapping.m_SystemAtlases.push_back(info);
        mapping.m_Probesets.push_back(probeSet);
    }

    // Light probes at the probe set's positions; without the entry they do
    // not hold the set.
    void MakeProbes(bool holdTheSet = true)
    {
        probes = ProduceObject<LightProbes>();
        for (const GIKit::Float3& p : probePositions)
            probes->GetData().positions.push_back(Vector3f(p.x, p.y, p.z));
        if (holdTheSet)
        {
            LightProbeSetEntry entry;
            entry.hash = probeSet;
            entry.firstProbe = 0;
            probes->GetData().probeSets.push_back(entry);
        }
        settings->SetLightProbesInstanceID(probes->GetInstanceID());
    }

    // A white directional light turned a quarter about x: it shines along
    // (0, -1, 0), straight onto the floor and along the wall.
    Light& MakeSun(float intensity)
    {
        GameObject& gameObject = CreateGameObject("Sun", {"Transform", "Light"});
        const float half = 0.7853982f;
        gameObject.QueryComponent<Transform>()->SetRotation(Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half)));
        sun = gameObject.QueryComponent<Light>();
        SharedLightData& data = sun->GetWritableSharedData();
        data.m_Type = 1;  // directional
        data.m_RenderMode = 1;
        sun->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        sun->SetIntensity(intensity);
        sun->OnTransformChanged();
        sun->Precalc();
        return *sun;
    }

    // What the kit works out for the wall by hand: the floor (albedo 0.5)
    // takes the sun's linear colour, the black wall reflects nothing back,
    // and the wall's texel receives the floor's radiosity through the form
    // factor of two unit discs whose centres are sqrt 2 apart, each facing
    // the other at 45 degrees.
    static float FloorRadiosity(float sunLinear) { return 0.5f * sunLinear; }
    static float WallFormFactor()
    {
        const float pi = 3.14159265358979f;
        return 0.5f / (pi * 2.0f + 1.0f);
    }
};
