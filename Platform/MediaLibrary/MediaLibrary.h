#pragma once
// Stand-in for the device's music library: the songs are the audio files of
// one folder (and its subfolders), named by a setting; their properties come
// from the files' tags (TagLib); a song without a title tag is titled by its
// file's name without the extension. Every song and playlist has a 64-bit
// persistent id made from its path relative to the folder, so ids survive a
// rescan and a move of the whole folder. Playlists are the folder's ".m3u"
// files (entries outside the folder, or not songs of the library, are
// dropped, with one warning per playlist). An optional "library.json" at the
// folder's top marks songs as protected, unreadable or unexportable:
//   { "relative/path.mp3": { "protected": true, "readable": false, "exportable": false } }
// A damaged one is logged as an error: every song keeps the flags it had at
// the last scan with a usable file, and songs that scan did not see are
// protected, unreadable and unexportable, their unreadableReason saying why.
// Each song's asset URL is "ipod-library://item/item.<ext>?id=<decimal id>".
//
// The folder, in order of precedence: the one set with
// MPMediaLibrarySetFolder, the "-music-library" command-line value, the home
// folder's "Music". The library is scanned on first use and again after the
// folder changes or reload(), which the picker calls whenever it opens. Any thread (internally locked); items are
// immutable values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct MPMediaItem
{
    std::uint64_t persistentID = 0;
    std::string relativePath;  // '/'-separated, inside the library folder
    std::string filePath;      // absolute
    // Tag texts; absent when the file has none, but for the title (see
    // above).
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> albumTitle;
    std::optional<std::string> genre;
    std::optional<std::string> composer;
    std::optional<double> playbackDuration;  // seconds; absent when unknown
    std::optional<std::string> assetURL;
    bool hasProtectedContent = false;
    bool isReadable = true;
    bool isExportable = true;
    // Stand-in only (the device has no settings file): why a song the
    // library closed cannot be read, for the person; empty otherwise.
    std::string unreadableReason;
};

using MPMediaItemPtr = std::shared_ptr<const MPMediaItem>;

struct MPMediaItemCollection
{
    std::vector<MPMediaItemPtr> items;
    std::size_t count() const { return items.size(); }
};

struct MPMediaPlaylist : MPMediaItemCollection
{
    std::uint64_t persistentID = 0;
    std::string name;
};

// The property keys the queries filter on.
enum class MPMediaItemProperty
{
    Title,
    AlbumTitle,
    Artist,
};

struct MPMediaPropertyPredicate
{
    MPMediaItemProperty property;
    std::string value;  // equality, as the texts are stored
};

class MPMediaLibrary
{
public:
    static MPMediaLibrary& defaultLibrary();

    // Every song, ordered by relative path (the library's order).
    std::vector<MPMediaItemPtr> items();
    // Every playlist, ordered by the relative path of its file.
    std::vector<MPMediaPlaylist> playlists();
    MPMediaItemPtr itemWithPersistentID(std::uint64_t id);
    // The song an "ipod-library" asset URL names; null when none.
    MPMediaItemPtr itemForAssetURL(const std::string& url);
    // Rescans the folder.
    void reload();
    std::string folder();

    // The scanned folder (defined in the source).
    struct Contents;

private:
    MPMediaLibrary() = default;
    std::shared_ptr<const Contents> Current();
};

// The songs query (all items) and the playlists query, with equality filters.
class MPMediaQuery
{
public:
    static MPMediaQuery songsQuery() { return MPMediaQuery(false); }
    static MPMediaQuery playlistsQuery() { return MPMediaQuery(true); }

    void addFilterPredicate(MPMediaPropertyPredicate predicate) { m_Filters.push_back(std::move(predicate)); }
    // Playlists only: keeps the playlist of this persistent id.
    void filterPersistentID(std::uint64_t id) { m_PersistentID = id; }

    std::vector<MPMediaItemPtr> items() const;
    std::vector<MPMediaPlaylist> collections() const;

private:
    explicit MPMediaQuery(bool playlists) : m_Playlists(playlists) {}
    bool m_Playlists;
    std::vector<MPMediaPropertyPredicate> m_Filters;
    std::optional<std::uint64_t> m_PersistentID;
};

// Stand-in control: names the library folder (empty: back to the normal
// lookup) and forgets the scan.
void MPMediaLibrarySetFolder(const std::string& path);

// The persistent id of a relative path: FNV-1a 64 over its bytes.
std::uint64_t MPMediaPersistentIDForPath(const std::string& relativePath);
std::string MPMediaAssetURL(std::uint64_t id, const std::string& extension);
