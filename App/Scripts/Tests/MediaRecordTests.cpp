// The plug-in's texts and JSON as the script side reads them into tracks and
// playlists.

#include "App/Scripts/MediaPlaylist.h"
#include "App/Scripts/MediaTrack.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
    using AppScripts::MediaPlaylist;
    using AppScripts::MediaTrack;
    using Scripting::NewString;
    using Scripting::Ref;
    using Scripting::ToUTF8;

    // The separator is three bars, and a text counts only when it splits into exactly two pieces.
    // "A|||T|||X" makes three and "A" makes one, so both give the same empty track rather than an
    // error. "(null)" is ordinary text here and stays as it is.
    TEST(MediaRecords, TrackTextsGiveArtistAndTitleOnlyForTwoPieces)
    {
        struct Case
        {
            const char* text;
            const char* artist;
            const char* title;
        };
        const Case cases[] = {
            {"|||", "", ""},
            {"A|||T", "A", "T"},
            {"(null)|||(null)", "(null)", "(null)"},
            // Matches never overlap: the fourth bar belongs to the title.
            {"A||||T", "A", "|T"},
            // Anything but two pieces leaves the track empty.
            {"A|||T|||X", "", ""},
            {"A", "", ""},
            {"", "", ""},
        };
        for (const Case& c : cases)
        {
            const Ref<MediaTrack> track = MediaTrack::fromTrackText(NewString(c.text));
            EXPECT_EQ(ToUTF8(track->artist), c.artist) << c.text;
            EXPECT_EQ(ToUTF8(track->title), c.title) << c.text;
            // Compares the reference itself: the text carries no album, yet the field must hold a
            // string object and not null.
            EXPECT_NE(track->album, nullptr) << c.text;
            EXPECT_EQ(track->duration, 0.0f) << c.text;
        }
        // A null text also yields a track, which is dereferenced at once; the factory must neither
        // return null nor raise.
        EXPECT_EQ(ToUTF8(MediaTrack::fromTrackText(nullptr)->artist), "");
    }

    // Four bars close a record and three part its id from its name. "5|||A||||7|||B||||" therefore
    // splits into "5|||A", "7|||B" and an empty tail, which adds no playlist.
    TEST(MediaRecords, PlaylistTextsGiveOnePlaylistPerRecord)
    {
        using Playlists = std::vector<std::pair<std::string, std::string>>;
        struct Case
        {
            const char* text;
            Playlists playlists;
        };
        // The long id is 2^64 - 1, which no signed 64-bit integer can hold; it has to come back
        // digit for digit because ids are kept as text. The single bar in that name is not a
        // separator. The eight leading bars in a later row are two empty records.
        const Case cases[] = {
            {"5|||A||||7|||B||||", {{"5", "A"}, {"7", "B"}}},
            {"", {}},
            {"18446744073709551615|||Name with | bar||||", {{"18446744073709551615", "Name with | bar"}}},
            // Empty records are skipped; a record without two pieces stays
            // an empty playlist.
            {"||||||||5|||A||||", {{"5", "A"}}},
            {"oops||||", {{"", ""}}},
        };
        for (const Case& c : cases)
        {
            const Ref<MediaPlaylist::List> list = MediaPlaylist::ListFromPlaylistsText(c.text);
            Playlists read;
            for (std::int32_t i = 0; i < list->Count(); ++i)
                read.emplace_back(ToUTF8((*list)[i]->id), ToUTF8((*list)[i]->name));
            // Comparing whole vectors checks the number and order of playlists along with their
            // ids and names.
            EXPECT_EQ(read, c.playlists) << c.text;
        }
        // Reads one record by itself, so the text has no closing four bars.
        EXPECT_EQ(ToUTF8(MediaPlaylist::fromPlaylistText(NewString("5|||A"))->ToString()),
                  "MediaPlaylist id: 5, name: A");
    }

    // The first object gives values of the plain types, the second gives looser forms, and the
    // last three serve the raw export rule.
    TEST(MediaRecords, TrackObjectsSetTheFieldsTheyHave)
    {
        const Ref<MediaTrack::List> tracks = MediaTrack::listFromJson(NewString(R"([
            {"hasProtectedContent": false, "isExportable": true, "isReadable": true, "artist": "A\"r\u0000t",
             "title": "T", "duration": 2.5, "genre": "G", "album": "Al", "composer": "C",
             "assetURL": "ipod-library://item/item.mp3?id=42"},
            {"duration": " 1e1 ", "isReadable": "TRUE", "isExportable": " False ", "title": 7, "artist": null},
            {"assetURL": "ipod-library://item/item.wav?id=1"},
            {"assetURL": "ipod-library://item/item.mp3?id=2", "hasProtectedContent": "true"},
            {}
        ])"));
        // Fatal on a wrong count, because the lines below index up to element 4.
        ASSERT_EQ(tracks->Count(), 5);
        const Ref<MediaTrack> full = (*tracks)[0];
        // The length is given because the text holds a zero character: A, quote, r, zero, t make
        // 5. Built from the literal alone, the expected string would end after the r.
        EXPECT_EQ(ToUTF8(full->artist), std::string("A\"r\0t", 5));
        EXPECT_EQ(ToUTF8(full->title), "T");
        EXPECT_EQ(full->duration, 2.5f);
        EXPECT_EQ(ToUTF8(full->genre), "G");
        EXPECT_EQ(ToUTF8(full->album), "Al");
        EXPECT_EQ(ToUTF8(full->composer), "C");
        EXPECT_FALSE(full->hasProtectedContent);
        EXPECT_TRUE(full->isReadable);
        EXPECT_TRUE(full->isExportable);
        EXPECT_TRUE(full->rawExportAllowed());

        // Texts of other values, padded numbers and flags in any case; keys
        // left out keep their defaults.
        const Ref<MediaTrack> loose = (*tracks)[1];
        // " 1e1 " is trimmed and read with its exponent, 1 x 10, so the text gives 10.
        EXPECT_EQ(loose->duration, 10.0f);
        EXPECT_TRUE(loose->isReadable);
        EXPECT_FALSE(loose->isExportable);
        EXPECT_EQ(ToUTF8(loose->title), "7");
        // A JSON null is stored as a null reference, while the album, whose key is missing, keeps
        // its empty string. Code that reads tracks from JSON can meet both.
        EXPECT_EQ(loose->artist, nullptr);
        EXPECT_EQ(ToUTF8(loose->album), "");

        // Raw export: the marker, and never for protected content or without
        // a URL.
        EXPECT_FALSE((*tracks)[2]->rawExportAllowed());
        // This URL has the item.mp3 form of the accepted track, but the object marks itself
        // protected, with a text instead of a JSON flag. The object after it has no URL at all.
        EXPECT_FALSE((*tracks)[3]->rawExportAllowed());
        EXPECT_FALSE((*tracks)[4]->rawExportAllowed());
        // The artist is spliced in with its length so that the zero character survives the
        // concatenation. Flags print as True and False.
        EXPECT_EQ(ToUTF8(full->ToString()),
                  "MediaTrack artist: " + std::string("A\"r\0t", 5) +
                      ", title: T, album: Al, genre: G, composer: C, duration: 2.5, "
                      "assetURL: ipod-library://item/item.mp3?id=42, hasProtectedContent: False, "
                      "isReadable: True, isExportable: True, rawExportAllowed: True");
    }

    // Values that parse as numbers but are not finite are not errors: the duration becomes 0, one
    // line is logged and reading goes on.
    TEST(MediaRecords, DurationsThatAreNoFiniteNumberAreKeptAsNoneWithOneLine)
    {
        for (const char* text : {"Infinity", "-infinity", "NaN", " nan "})
        {
            // The second object proves that the list is still read past the odd duration.
            const std::string json = std::string(R"([{"title": "T", "duration": ")") + text + R"("}, {"duration": 3}])";
            // A new capture for each spelling, opened before the parse, keeps the count of one
            // line from including earlier rounds.
            ScopedLogCapture log;
            const Ref<MediaTrack::List> tracks = MediaTrack::listFromJson(NewString(json));
            ASSERT_EQ(tracks->Count(), 2) << text;
            EXPECT_EQ((*tracks)[0]->duration, 0.0f) << text;
            EXPECT_EQ(ToUTF8((*tracks)[0]->title), "T");
            EXPECT_EQ((*tracks)[1]->duration, 3.0f);
            const std::vector<std::string> lines = log.GetMessages();
            ASSERT_EQ(lines.size(), 1u) << text;
            // rfind with position 0 tests for a prefix. The logged value is the untouched input,
            // so " nan " must appear with its spaces.
            EXPECT_EQ(lines[0].rfind(std::string(MediaTrack::kNotFiniteDurationLine) + text, 0), 0u) << lines[0];
        }
    }

    // One bad element raises for the whole list; no shortened list is returned.
    TEST(MediaRecords, TrackListsThatDoNotParseFailWhole)
    {
        struct Case
        {
            const char* json;
            const char* raised;
        };
        // Positions and track numbers count from zero: in "[{}] x" the x is at 5, and in "[{}, 1]"
        // the number is track 1. A null duration is refused, unlike a null artist, and so is the
        // number 1 as a flag.
        const Case cases[] = {
            {"", "FormatException: MediaTrack: the track list is not JSON (The document is empty. at 0)"},
            {"[{}] x", "FormatException: MediaTrack: the track list is not JSON (The document root must not be "
                       "followed by other values. at 5)"},
            {R"({"title": "T"})", "FormatException: MediaTrack: the track list is not a JSON array"},
            {R"([{}, 1])", "FormatException: MediaTrack: track 1 is not a JSON object"},
            {R"([{"duration": "2,5"}])", "FormatException: MediaTrack: \"duration\" is not a number: 2,5"},
            {R"([{"duration": "+-2"}])", "FormatException: MediaTrack: \"duration\" is not a number: +-2"},
            {R"([{"duration": null}])", "FormatException: MediaTrack: \"duration\" is not a number: null"},
            {R"([{"isReadable": "yes"}])", "FormatException: MediaTrack: \"isReadable\" is not true or false: yes"},
            {R"([{"isExportable": 1}])", "FormatException: MediaTrack: \"isExportable\" is not true or false: 1"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Raised([&] { MediaTrack::listFromJson(NewString(c.json)); }), c.raised) << c.json;
        EXPECT_EQ(Raised([] { MediaTrack::listFromJson(nullptr); }), "FormatException: MediaTrack: no track list");
        // Nesting costs no stack.
        const std::string deep(100000, '[');
        // The document is 100000 opening brackets that are never closed. Only the exception type
        // is compared, so the wording of the message is free to change.
        EXPECT_EQ(Raised([&] { MediaTrack::listFromJson(NewString(deep)); }).rfind("FormatException", 0), 0u);
    }
}
