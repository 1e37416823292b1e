/*
 * Builds playlist objects from the plug-in's text, working down through two separators. The list
 * reader cuts the whole text into records, and each record goes through the single-record parser,
 * which starts from New() and so returns an object even when the record does not fit.
 */
#include "App/Scripts/MediaPlaylist.h"

#include "App/Scripts/MediaTextInternal.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <string>

namespace AppScripts
{
    using Scripting::Ref;

    namespace
    {
        constexpr char kPlaylistSeparator[] = "|||";
        constexpr char kPlaylistRecordEnd[] = "||||";
    }

    Ref<MediaPlaylist> MediaPlaylist::New()
    {
        Ref<MediaPlaylist> playlist(static_cast<MediaPlaylist*>(NewScriptingObject(s_ScriptingClass)));
        playlist->Construct();
        return playlist;
    }

    void MediaPlaylist::Construct()
    {
        id = Scripting::NewString("");
        name = Scripting::NewString("");
    }

    Ref<MediaPlaylist> MediaPlaylist::fromPlaylistText(Ref<System::String> text)
    {
        return FromPlaylistText(Scripting::ToUTF8(text));
    }

    Ref<MediaPlaylist> MediaPlaylist::FromPlaylistText(std::string_view text)
    {
        Ref<MediaPlaylist> playlist = New();
        // Empty pieces are kept so that "7|||" still counts as two and gives id "7" with an empty
        // name.
        const std::vector<std::string_view> pieces =
            MediaText::Split(text, kPlaylistSeparator, MediaText::EmptyPieces::Keep);
        if (pieces.size() == 2)
        {
            playlist->id = Scripting::NewString(pieces[0]);
            playlist->name = Scripting::NewString(pieces[1]);
        }
        return playlist;
    }

    Ref<MediaPlaylist::List> MediaPlaylist::ListFromPlaylistsText(std::string_view text)
    {
        Ref<List> playlists = Scripting::NewList<Ref<MediaPlaylist>>();
        // "1|||Rock||||2|||Jazz||||" yields "1|||Rock" and "2|||Jazz"; the empty piece after the
        // last end mark is dropped, otherwise it would add an empty playlist.
        for (std::string_view record : MediaText::Split(text, kPlaylistRecordEnd, MediaText::EmptyPieces::Drop))
            playlists->Add(FromPlaylistText(record));
        return playlists;
    }

    Ref<System::String> MediaPlaylist::ToString() const
    {
        return Scripting::NewString("MediaPlaylist id: " + Scripting::ToUTF8(id) + ", name: " + Scripting::ToUTF8(name));
    }
}
