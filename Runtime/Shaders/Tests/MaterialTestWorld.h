#pragma once
// The world that material and renderer tests run in: the object model with
// the real shader and material classes, a recording device, a script mapper
// in its slot and the error shader that built-in materials fall back to.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"

#include <functional>
#include <string>

struct MaterialTestWorld
{
    // The built-in shader finder is a plain function: it reads the world's
    // error shader from here.
    static Shader*& ErrorShader()
    {
        static Shader* s_ErrorShader = nullptr;
        return s_ErrorShader;
    }
    static Shader* FindErrorShader(const char* name)
    {
        return std::string(name) == "Internal-ErrorShader.shader" ? ErrorShader() : nullptr;
    }

    static Shader* NewShader(const std::string& source)
    {
        auto* shader = ProduceObject<Shader>();
        shader->SetScriptAndRebuild(source);
        return shader;
    }

    void Start(const std::string& errorShaderSource, const std::function<void()>& registerHandlers = nullptr)
    {
        RunInitCallbacks();
        StartObjectModel(registerHandlers, CoreClasses::Engine, ShaderClasses::Engine);
        InstallShaderAssetHooks();
        SetGfxDevice(&device);
        mapper = ProduceObject<ScriptMapper>();
        SetGlobalManager(ManagerContext::kScriptMapper, mapper);
        errorShader = NewShader(errorShaderSource);
        ErrorShader() = errorShader;
        SetBuiltinShaderFinder(&FindErrorShader);
    }

    void Stop()
    {
        Shader::ProcessPendingShaderResets();
        SetGlobalManager(ManagerContext::kScriptMapper, nullptr);
        StopObjectModel();
        Shader::UnloadDefaultShader();
        SetBuiltinShaderFinder(nullptr);
        SetGfxDevice(nullptr);
        ErrorShader() = nullptr;
    }

    ProgramRecordingDevice device;
    ScriptMapper* mapper = nullptr;
    Shader* errorShader = nullptr;
};
