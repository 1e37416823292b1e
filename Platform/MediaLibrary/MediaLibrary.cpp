/*
 * Scans a music folder into one snapshot of songs and playlists and answers lookups and queries
 * from it. Each library call goes through Current(), which returns the cached snapshot or builds a
 * new one when the configured folder differs or the cache was dropped. A scan reads the settings
 * file first, then the songs, then the playlists, since playlist entries are matched against the
 * songs already found. One mutex guards the folder override, the cached snapshot and the
 * remembered flags. Readers hold a shared pointer, so a reload never changes a snapshot they are
 * using.
 */
#include "Platform/MediaLibrary/MediaLibrary.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
const char kAssetURLPrefix[] = "ipod-library://item/item.";
const char kFlagsFileName[] = "library.json";

// Held for the whole of a scan, so other callers wait for it and share its result. It is not
// recursive: code running under it must not call the library's public methods.
std::mutex s_Lock;
std::string s_FolderOverride;

// The extension without its dot, in lower case: "Song.MP3" gives "mp3", and a name without an
// extension gives an empty string. The cast to unsigned char is needed because tolower is
// undefined for negative values, which bytes above 127 can be as plain char.
std::string LowerExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool IsSongExtension(const std::string& ext)
{
    static const char* const kKinds[] = {"mp3", "wav", "m4a", "aac", "flac", "ogg", "aif", "aiff", "caf"};
    return std::any_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return ext == k; });
}

// UTF-8 text of a tag. An empty tag counts as absent, which is what lets the scan fall back to the
// file's name for a title.
std::optional<std::string> TagText(const TagLib::String& value)
{
    if (value.isEmpty())
        return std::nullopt;
    return value.to8Bit(true);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Flags
{
    bool isProtected = false;
    bool readable = true;
    bool exportable = true;
};

using FlagTable = std::map<std::string, Flags>;

// The flags of the folder's "library.json": none when there is no such file;
// nullopt, with what is wrong in problem, when there is one that cannot be
// used (unreadable, not JSON, not an object of objects of booleans).
std::optional<FlagTable> ReadFlags(const fs::path& path, std::string& problem)
{
    std::error_code error;
    if (!fs::exists(path, error))
        return FlagTable();
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        problem = "cannot be read";
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
    {
        problem = std::string("is not JSON (") + rapidjson::GetParseError_En(document.GetParseError()) + " at byte " +
                  std::to_string(document.GetErrorOffset()) + ")";
        return std::nullopt;
    }
    if (!document.IsObject())
    {
        problem = "is not an object";
        return std::nullopt;
    }
    FlagTable flags;
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it)
    {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        if (!it->value.IsObject())
        {
            problem = "has an entry that is not an object ('" + name + "')";
            return std::nullopt;
        }
        // Starts from the defaults of an unrestricted song, so an entry needs to name just the
        // flags that differ. A missing key leaves its default; a key of another type, such as
        // "readable": 0, makes the whole file unusable and not just this entry.
        Flags entry;
        bool typed = true;
        const auto read = [&](const char* key, bool& field) {
            auto member = it->value.FindMember(key);
            if (member == it->value.MemberEnd())
                return;
            if (member->value.IsBool())
                field = member->value.GetBool();
            else
                typed = false;
        };
        read("protected", entry.isProtected);
        read("readable", entry.readable);
        read("exportable", entry.exportable);
        if (!typed)
        {
            problem = "has a flag that is not true or false ('" + name + "')";
            return std::nullopt;
        }
        // When a name occurs twice, the later entry replaces the earlier one entirely, without
        // merging their flags.
        flags[name] = entry;
    }
    return flags;
}

// Strips blanks at both ends and the carriage return that getline leaves on lines ending in CR LF.
// Blanks inside a file name stay, and a line of blanks alone becomes empty.
std::string TrimEntry(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    line.erase(0, start);
    return line;
}

void LogLibrary(const std::string& text, std::uint32_t mode)
{
    ReportLogEntry(text.c_str(), 0, "", 0, mode, 0);
}

// The relative path of a playlist entry, when it names a file inside the
// folder; entries may be relative to the list's own folder or absolute.
// The line is trimmed and is neither empty nor a comment.
std::optional<std::string> ResolveEntry(const fs::path& root, const fs::path& listFolder, std::string line)
{
    std::replace(line.begin(), line.end(), '\\', '/');
    fs::path entry(line);
    std::error_code error;
    // The root is already canonical, so the entry must be made canonical too before the two can be
    // compared as text. With root /m and a list in /m/lists, "..\rock\b.mp3" becomes /m/rock/b.mp3
    // and then "rock/b.mp3", the form the songs are keyed by.
    const fs::path full = fs::weakly_canonical(entry.is_absolute() ? entry : listFolder / entry, error);
    if (error)
        return std::nullopt;
    const fs::path relative = full.lexically_relative(root);
    // A path that leaves the folder starts with "..": from /m/lists, "../../x.mp3" is /x.mp3,
    // which relative to /m is "../x.mp3" and is refused.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return std::nullopt;
    return relative.generic_string();
}
} // namespace

// One finished scan. It is filled by Current() and afterwards shared as const, so it can be read
// without the lock. The playlists and the id map point to the same item objects as the song list.
struct MPMediaLibrary::Contents
{
    std::string folder;
    std::vector<MPMediaItemPtr> items;
    std::map<std::uint64_t, MPMediaItemPtr> byID;
    std::vector<MPMediaPlaylist> playlists;
};

namespace
{
std::shared_ptr<const MPMediaLibrary::Contents> s_Contents;
// Every song's flags as of the last scan whose "library.json" could be used,
// and its folder: a damaged file keeps them rather than opening every song.
std::string s_GoodFlagsFolder;
FlagTable s_GoodFlags;

// Reads the override, so the caller must hold s_Lock. Empty when no source names a folder.
std::string ConfiguredFolder()
{
    if (!s_FolderOverride.empty())
        return s_FolderOverride;
    std::string fromCommandLine = GetFirstValueForArgument("music-library");
    if (!fromCommandLine.empty())
        return fromCommandLine;
    const std::string home = NSHomeDirectory();
    return home.empty() ? std::string() : home + "/Music";
}
} // namespace

std::uint64_t MPMediaPersistentIDForPath(const std::string& relativePath)
{
    // The ids depend on both constants, on the order of XOR and multiplication, and on the exact
    // spelling of the path; changing any of these gives songs and playlists new ids and breaks
    // stored ones. The product wraps modulo 2^64, and the bytes are taken unsigned so that the
    // result does not depend on the sign of char.
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : relativePath)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string MPMediaAssetURL(std::uint64_t id, const std::string& extension)
{
    return kAssetURLPrefix + extension + "?id=" + std::to_string(id);
}

void MPMediaLibrarySetFolder(const std::string& path)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_FolderOverride = path;
    // Dropping the cache forces a scan even when the path is the same as before. The flags of the
    // last good scan are kept.
    s_Contents.reset();
}

// The object has no data of its own; the state is in this file's statics. It is created on the
// first call, which the language makes thread-safe.
MPMediaLibrary& MPMediaLibrary::defaultLibrary()
{
    static MPMediaLibrary library;
    return library;
}

std::shared_ptr<const MPMediaLibrary::Contents> MPMediaLibrary::Current()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    const std::string folder = ConfiguredFolder();
    // The folder is looked up again on each call, so a changed setting is noticed here without a
    // reload.
    if (s_Contents && s_Contents->folder == folder)
        return s_Contents;

    auto contents = std::make_shared<Contents>();
    contents->folder = folder;
    std::error_code error;
    const fs::path root = folder.empty() ? fs::path() : fs::weakly_canonical(folder, error);
    if (folder.empty() || error || !fs::is_directory(root, error))
    {
        // A missing or unusable folder is cached as an empty library. If the folder appears later,
        // its songs show up only after a reload or a change of folder setting.
        s_Contents = contents;
        return s_Contents;
    }

    std::string problem;
    const std::optional<FlagTable> read = ReadFlags(root / kFlagsFileName, problem);
    // From a usable file, songs it does not name are open. From a damaged
    // one, songs keep the flags of the last good scan, and songs it did not
    // see are closed: nothing is known of them.
    const bool damaged = !read;
    const std::string flagsPath = (root / kFlagsFileName).string();
    if (damaged)
    {
        // Flags are keyed by relative path, so those of another folder must not be applied to
        // songs here that happen to have the same path.
        if (s_GoodFlagsFolder != root.string())
            s_GoodFlags.clear();
        LogLibrary("MediaLibrary: the library's settings file '" + flagsPath + "' is damaged: it " + problem +
                       "; keeping the flags of its last good read, other songs cannot be read",
                   kLogModeError);
    }
    // May refer to s_GoodFlags itself. That table is rebuilt further down only for an undamaged
    // file, when this reference points to the newly read table instead.
    const FlagTable& flags = damaged ? s_GoodFlags : *read;
    std::vector<fs::path> songs;
    std::vector<fs::path> lists;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        if (!it->is_regular_file(error))
            continue;
        const std::string ext = LowerExtension(it->path());
        if (ext == "m3u")
            lists.push_back(it->path());
        else if (IsSongExtension(ext))
            songs.push_back(it->path());
    }

    for (const fs::path& path : songs)
    {
        auto item = std::make_shared<MPMediaItem>();
        item->relativePath = path.lexically_relative(root).generic_string();
        item->filePath = path.string();
        item->persistentID = MPMediaPersistentIDForPath(item->relativePath);
        item->assetURL = MPMediaAssetURL(item->persistentID, LowerExtension(path));
        // A file TagLib cannot open still becomes a song, titled by its file name and without a
        // duration.
        TagLib::FileRef file(path.c_str());
        if (!file.isNull() && file.tag() != nullptr)
        {
            const TagLib::Tag* tag = file.tag();
            item->title = TagText(tag->title());
            item->artist = TagText(tag->artist());
            item->albumTitle = TagText(tag->album());
            item->genre = TagText(tag->genre());
            const TagLib::PropertyMap properties = file.file()->properties();
            // The composer comes from the property map because TagLib's basic tag interface has no
            // accessor for it. Of several composers the first is taken.
            auto composer = properties.find("COMPOSER");
            if (composer != properties.end() && !composer->second.isEmpty())
                item->composer = TagText(composer->second.front());
        }
        // As the device's library names a song synced without a title.
        if (!item->title)
            item->title = path.stem().string();
        if (!file.isNull() && file.audioProperties() != nullptr && file.audioProperties()->lengthInMilliseconds() > 0)
            item->playbackDuration = file.audioProperties()->lengthInMilliseconds() / 1000.0;
        // The key must match the relative path exactly, including case and '/' separators.
        auto flag = flags.find(item->relativePath);
        if (flag != flags.end())
        {
            item->hasProtectedContent = flag->second.isProtected;
            item->isReadable = flag->second.readable;
            item->isExportable = flag->second.exportable;
        }
        else if (damaged)
        {
            item->hasProtectedContent = true;
            item->isReadable = false;
            item->isExportable = false;
            item->unreadableReason = "The music library's settings file is damaged: " + flagsPath;
        }
        contents->items.push_back(item);
    }
    // The walk yields files in no particular order. Sorting makes the library's order repeatable
    // and also decides which song the id map keeps.
    std::sort(contents->items.begin(), contents->items.end(),
              [](const MPMediaItemPtr& a, const MPMediaItemPtr& b) { return a->relativePath < b->relativePath; });
    if (!damaged)
    {
        s_GoodFlagsFolder = root.string();
        s_GoodFlags.clear();
        // Songs the file does not name are recorded too, with their open flags. If the file is
        // damaged later, they stay open, and just the songs added since then are closed.
        for (const MPMediaItemPtr& item : contents->items)
            s_GoodFlags[item->relativePath] = Flags{item->hasProtectedContent, item->isReadable, item->isExportable};
    }
    for (const MPMediaItemPtr& item : contents->items)
        contents->byID.emplace(item->persistentID, item);

    std::map<std::string, std::uint64_t> idsByPath;
    for (const MPMediaItemPtr& item : contents->items)
        idsByPath.emplace(item->relativePath, item->persistentID);
    std::sort(lists.begin(), lists.end());
    for (const fs::path& path : lists)
    {
        MPMediaPlaylist playlist;
        const std::string relative = path.lexically_relative(root).generic_string();
        playlist.persistentID = MPMediaPersistentIDForPath(relative);
        playlist.name = path.stem().string();
        std::istringstream lines(ReadFile(path));
        std::vector<std::string> dropped;
        for (std::string line; std::getline(lines, line);)
        {
            line = TrimEntry(std::move(line));
            if (line.empty() || line[0] == '#')
                continue;
            const std::optional<std::string> entry = ResolveEntry(root, path.parent_path(), line);
            auto id = entry ? idsByPath.find(*entry) : idsByPath.end();
            // Ids in idsByPath come from the items already in byID, so this lookup never inserts a
            // null. A song listed twice in a playlist appears twice.
            if (id != idsByPath.end())
                playlist.items.push_back(contents->byID[id->second]);
            else
                dropped.push_back(line);
        }
        if (!dropped.empty())
        {
            std::string text = "MediaLibrary: playlist '" + relative + "' dropped " + std::to_string(dropped.size()) +
                               " entries that are not songs of the library:";
            // Keeps the warning short for a badly broken list: 13 dropped entries are logged as
            // ten names and "and 3 more".
            constexpr std::size_t kNamed = 10;
            for (std::size_t i = 0; i < dropped.size() && i < kNamed; ++i)
                text += " '" + dropped[i] + "'";
            if (dropped.size() > kNamed)
                text += " and " + std::to_string(dropped.size() - kNamed) + " more";
            LogLibrary(text, kLogModeWarning);
        }
        contents->playlists.push_back(std::move(playlist));
    }
    s_Contents = contents;
    return s_Contents;
}

std::vector<MPMediaItemPtr> MPMediaLibrary::items()
{
    return Current()->items;
}

std::vector<MPMediaPlaylist> MPMediaLibrary::playlists()
{
    return Current()->playlists;
}

MPMediaItemPtr MPMediaLibrary::itemWithPersistentID(std::uint64_t id)
{
    const auto contents = Current();
    auto it = contents->byID.find(id);
    return it == contents->byID.end() ? nullptr : it->second;
}

// Finds the song by the number in the URL, then checks the whole URL against the song's own.
MPMediaItemPtr MPMediaLibrary::itemForAssetURL(const std::string& url)
{
    if (url.rfind(kAssetURLPrefix, 0) != 0)
        return nullptr;
    const std::size_t query = url.find("?id=");
    if (query == std::string::npos)
        return nullptr;
    const char* first = url.data() + query + 4;
    const char* last = url.data() + url.size();
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(first, last, id);
    // The digits must run to the end of the URL. Trailing text, an empty number and a number
    // beyond 64 bits are refused.
    if (error != std::errc() || end != last || first == last)
        return nullptr;
    MPMediaItemPtr item = itemWithPersistentID(id);
    // Parsing alone accepts several spellings of one id; the full comparison refuses a wrong
    // extension or a leading zero, such as "?id=042" for song 42. The scan sets assetURL on each
    // item, so it can be dereferenced.
    if (item == nullptr || url != *item->assetURL)
        return nullptr;
    return item;
}

void MPMediaLibrary::reload()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Contents.reset();
}

// The folder as it was configured, not its canonical form. Like the other calls, it may trigger a
// scan.
std::string MPMediaLibrary::folder()
{
    return Current()->folder;
}

std::vector<MPMediaItemPtr> MPMediaQuery::items() const
{
    std::vector<MPMediaItemPtr> result;
    if (m_Playlists)
    {
        // Joins the playlists in library order, so a song in two of them is returned twice.
        for (const MPMediaPlaylist& playlist : collections())
            result.insert(result.end(), playlist.items.begin(), playlist.items.end());
        return result;
    }
    for (const MPMediaItemPtr& item : MPMediaLibrary::defaultLibrary().items())
    {
        // With no filters all_of is true and each song matches. Several filters must all hold.
        const bool matches = std::all_of(m_Filters.begin(), m_Filters.end(), [&](const MPMediaPropertyPredicate& p) {
            const std::optional<std::string>& value = p.property == MPMediaItemProperty::Title        ? item->title
                                                      : p.property == MPMediaItemProperty::AlbumTitle ? item->albumTitle
                                                                                                      : item->artist;
            // A song without the tag matches no filter on it, not even one for an empty text.
            return value && *value == p.value;
        });
        if (matches)
            result.push_back(item);
    }
    return result;
}

std::vector<MPMediaPlaylist> MPMediaQuery::collections() const
{
    std::vector<MPMediaPlaylist> result;
    if (!m_Playlists)
        return result;
    // playlists() returns a copy, so moving elements out of it leaves the shared snapshot intact.
    for (MPMediaPlaylist& playlist : MPMediaLibrary::defaultLibrary().playlists())
        if (!m_PersistentID || playlist.persistentID == *m_PersistentID)
            result.push_back(std::move(playlist));
    return result;
}
