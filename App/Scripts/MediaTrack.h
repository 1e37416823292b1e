#pragma once
// A song of the device's music library as the music-library plug-in
// describes it ("Assembly-CSharp.dll"): a plain record read from the
// plug-in's current-track text ("artist|||title") or from a track object of
// its JSON. Every text starts empty, the duration at 0, the flags false.
//
// Reading JSON fails with System.FormatException: a text that is no JSON
// array, an element that is no object, a duration or flag whose text does
// not parse. Main thread.

#include "Platform/ManagedRuntime/ManagedList.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

#include <rapidjson/fwd.h>

#include <string_view>

namespace AppScripts
{
    class MediaTrack final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(MediaTrack)
    public:
        using List = System::Collections::Generic::List<Scripting::Ref<MediaTrack>>;

        // What an asset URL holds when the song may be copied as it is: the
        // library names an MP3 song's asset "item.mp3", and only MP3 copies
        // load without transcoding.
        static constexpr char kRawExportMarker[] = "item.mp3";
        // A duration that reads as infinity or NaN is kept as none (0), with
        // this line and the text in the log.
        static constexpr char kNotFiniteDurationLine[] = "MediaTrack: the duration is not a finite number: ";

        static Scripting::Ref<MediaTrack> New();
        void Construct();
        // The constructor from a JSON object: each of the ten keys the object
        // has sets its field from the value's text form (a string as it is,
        // anything else as its JSON text, null as no text). The duration
        // parses as a float, the flags as true or false in any letter case.
        // "unreadableReason", which only the desktop's music library gives,
        // is read as the ten texts are.
        static Scripting::Ref<MediaTrack> FromJsonObject(const rapidjson::Value& object);

        // Exactly two pieces around "|||" give the artist and the title;
        // anything else (null too) gives an empty track.
        static Scripting::Ref<MediaTrack> fromTrackText(Scripting::Ref<System::String> text);
        static Scripting::Ref<MediaTrack> FromTrackText(std::string_view text);
        // A JSON array of track objects, in order.
        static Scripting::Ref<List> listFromJson(Scripting::Ref<System::String> json);
        static Scripting::Ref<List> ListFromJson(std::string_view json);

        // False for protected content; otherwise whether the asset URL holds
        // the marker.
        bool rawExportAllowed() const;
        // One line of every field, for the log.
        Scripting::Ref<System::String> ToString() const;

        Scripting::Ref<System::String> artist;
        Scripting::Ref<System::String> title;
        Scripting::Ref<System::String> assetURL;
        float duration;
        Scripting::Ref<System::String> genre;
        Scripting::Ref<System::String> album;
        Scripting::Ref<System::String> composer;
        Scripting::Bool hasProtectedContent;
        Scripting::Bool isReadable;
        Scripting::Bool isExportable;
        // Why the library cannot read the song, when it says; empty
        // otherwise.
        Scripting::Ref<System::String> unreadableReason;
    };
}
