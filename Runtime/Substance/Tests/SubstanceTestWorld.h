#pragma once
// The world procedural-material tests run in: the object model with the
// engine's material, shader, texture and procedural classes, a device that
// compiles programs and records texture uploads and deletions, the error
// shader, a lit shader with one texture property, and a package built with
// the kit's writer.

#include "Platform/SubstanceKit/SubstanceKitPackage.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RecordedUpload
{
    TextureID id;
    int width;
    int height;
    int format;
    int mipCount;
    std::uint32_t flags;
    std::vector<std::uint8_t> bytes;
};

class SubstanceTestDevice : public ProgramRecordingDevice
{
public:
    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::uint32_t dataSize,
                         const GfxTextureUploadDesc& desc) override
    {
        (void)dimension;
        uploads.push_back(RecordedUpload{texture, desc.width, desc.height, desc.format, desc.mipCount,
                                         desc.uploadFlags, std::vector<std::uint8_t>(data, data + dataSize)});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }

    std::vector<RecordedUpload> uploads;
    std::vector<TextureID> deleted;
};

// The package of the tests: graph "Bricks" with the engine-driven inputs,
// an integer, a clamped integer, an enumeration, a colour and an image, and
// two outputs (diffuse 1 checker, normal 2 noise).
SubstanceKit::Package MakeTestPackage();

class SubstanceTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SubstanceArchive* MakeArchive();
    // A texture of the given stored Format and package UID.
    ProceduralTexture* MakeTexture(const char* name, int format, std::uint32_t packageUID, int type);
    // A material of the test package with two output textures (checker RAW,
    // noise compressed) and the inputs of the graph, finished loading.
    ProceduralMaterial* MakeMaterial(const char* name, ProceduralLoadingBehavior behavior, std::uint32_t flags = 0);

    // Stored Format of MakeMaterial's two textures (1 RAW, 0 compressed).
    int m_OutputFormats[2] = {1, 0};
    SubstanceTestDevice m_Device;
    // Installed for every test, not started: tests that compute start it.
    std::unique_ptr<SubstanceSystem> m_System;
    Shader* m_ErrorShader = nullptr;
    Shader* m_TexturedShader = nullptr;
};

// Input records as the stored data carries them.
SubstanceInput MakeInput(const char* name, std::uint32_t uid, int internalType, float value = 0);
