// The media library's readers of outside data: a library folder scanned from
// a library.json, an .m3u playlist and a song file of any bytes (its tags),
// then every item's track JSON written and read back; a text the writer
// takes must come back unchanged.
//
// Input: byte 0 picks the song's extension (mp3, wav, flac, ogg, m4a by its
// value mod 5), bytes 1-2 and 3-4 the little-endian lengths of the
// library.json and .m3u texts that follow, the rest is the song file.

#include "App/Plugins/iOS/MediaPlayerManager.h"
#include "Platform/MediaLibrary/MediaLibrary.h"
#include "Tests/Support/TempFolderAtExit.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const std::string made = MakeTempFolderRemovedAtExit("orvan-fuzz-medialibrary");
        if (made.empty())
            std::abort();
        const std::filesystem::path path(made);
        std::filesystem::create_directories(path / "sub");
        return path;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    static const char* const kExtensions[] = {"mp3", "wav", "flac", "ogg", "m4a"};
    const char* extension = kExtensions[data[0] % 5];
    const std::size_t jsonSize = std::min<std::size_t>(data[1] | data[2] << 8, size - 5);
    const std::size_t listSize = std::min<std::size_t>(data[3] | data[4] << 8, size - 5 - jsonSize);
    const std::uint8_t* json = data + 5;
    const std::uint8_t* list = json + jsonSize;
    const std::uint8_t* song = list + listSize;
    const std::size_t songSize = size - 5 - jsonSize - listSize;

    const std::filesystem::path& folder = Folder();
    for (const auto& entry : std::filesystem::directory_iterator(folder / "sub"))
        std::filesystem::remove(entry.path());
    WriteFile(folder / "library.json", json, jsonSize);
    WriteFile(folder / "sub" / "list.m3u", list, listSize);
    WriteFile(folder / "sub" / (std::string("song.") + extension), song, songSize);

    MPMediaLibrarySetFolder(folder.string());
    MPMediaLibrary::defaultLibrary().reload();
    rapidjson::Document document;
    const std::vector<MPMediaItemPtr> items = MPMediaLibrary::defaultLibrary().items();
    for (const MPMediaPlaylist& playlist : MPMediaLibrary::defaultLibrary().playlists())
        for (const MPMediaItemPtr& item : playlist.items)
            if (MPMediaLibrary::defaultLibrary().itemWithPersistentID(item->persistentID) == nullptr)
                std::abort();  // a playlist names only songs of the library
    const std::string text =
        MediaPlayerManager::jsonStringFromObject(arrayRepresentation(MPMediaItemCollection{items}, document.GetAllocator()));
    if (text == "{}")
        return 0;
    rapidjson::Document back;
    back.Parse(text.data(), text.size());
    if (back.HasParseError() || !back.IsArray() || back.Size() != items.size())
        std::abort();
    for (rapidjson::SizeType i = 0; i < back.Size(); ++i)
    {
        const auto same = [&](const char* key, const std::optional<std::string>& value) {
            const rapidjson::Value& field = back[i][key];
            const std::string expected = value.value_or("");
            if (std::string(field.GetString(), field.GetStringLength()) != expected)
                std::abort();
        };
        same("title", items[i]->title);
        same("artist", items[i]->artist);
        same("album", items[i]->albumTitle);
        same("genre", items[i]->genre);
        same("composer", items[i]->composer);
    }
    return 0;
}
