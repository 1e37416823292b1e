#pragma once
// A playlist of the device's music library as the music-library plug-in
// lists it ("Assembly-CSharp.dll"): its persistent id in decimal and its
// name, read from one "id|||name" record. The class derives from the script
// component base but is only ever made with its constructor, never attached
// to a game object, so engine-object null tests see it as null: test the
// reference itself. Main thread.

#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"

#include <string_view>

namespace AppScripts
{
    class MediaPlaylist final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(MediaPlaylist)
    public:
        using List = System::Collections::Generic::List<Scripting::Ref<MediaPlaylist>>;

        static Scripting::Ref<MediaPlaylist> New();
        // Both texts empty.
        void Construct();

        // Exactly two pieces around "|||" give the id and the name; anything
        // else (null too) gives an empty playlist.
        static Scripting::Ref<MediaPlaylist> fromPlaylistText(Scripting::Ref<System::String> text);
        static Scripting::Ref<MediaPlaylist> FromPlaylistText(std::string_view text);
        // The plug-in's playlist list: one playlist per record ended by
        // "||||", in order; empty records are skipped.
        static Scripting::Ref<List> ListFromPlaylistsText(std::string_view text);

        // One line of both, for the log.
        Scripting::Ref<System::String> ToString() const;

        Scripting::Ref<System::String> id;
        Scripting::Ref<System::String> name;
    };
}
