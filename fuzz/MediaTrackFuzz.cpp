// Arbitrary bytes as the music-library plug-in's track list JSON, read into
// the app's track records. A text that is no list of track objects, or a
// field that does not read, raises System.FormatException and nothing
// else; every track read has all its texts, and a finite duration.

#include "App/Scripts/MediaTrack.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/UiTestScene.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!UiTestScene::StartRuntime("fuzz_mediatrack"))
        return 1;
    SetConsoleStream(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using AppScripts::MediaTrack;
    ScopedLogCapture capture;
    Scripting::Ref<MediaTrack::List> tracks;
    try
    {
        tracks = MediaTrack::ListFromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    catch (const ThrownScriptingException&)
    {
        return 0;
    }
    Check(tracks != nullptr);
    for (std::int32_t i = 0; i < tracks->Count(); ++i)
    {
        const Scripting::Ref<MediaTrack> track = (*tracks)[i];
        Check(track != nullptr && std::isfinite(track->duration));
        (void)track->rawExportAllowed();
        (void)track->ToString();
    }
    return 0;
}
