#include "Tools/DataDump/DataDump.h"

#include "Tools/DataDump/FieldDump.h"

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Copies every error the engine logs while a reader runs, so a refusal can
// be reported with the reader's own words.
class ReaderLogCapture
{
public:
    ReaderLogCapture() { GlobalCallbacks::Get().logMessageHooks.Register(&OnLog, this); }
    ~ReaderLogCapture() { GlobalCallbacks::Get().logMessageHooks.Unregister(&OnLog); }
    ReaderLogCapture(const ReaderLogCapture&) = delete;
    ReaderLogCapture& operator=(const ReaderLogCapture&) = delete;

    const std::string& Messages() const { return m_Messages; }

private:
    static void OnLog(void* self, const char* message, const char*, LogType, bool)
    {
        std::string& messages = static_cast<ReaderLogCapture*>(self)->m_Messages;
        std::string text = message != nullptr ? message : "";
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (!messages.empty())
            messages += "\n";
        messages += text;
    }

    std::string m_Messages;
};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

bool ReadWholeFile(const std::string& path, Bytes* bytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        *error = "cannot read " + path;
    return !failed;
}

std::string Refusal(const char* reader, const std::string& path, int result, const char* meaning,
                    const std::string& messages)
{
    std::string text = Printf("%s refused %s (result %d: %s)", reader, path.c_str(), result, meaning);
    if (!messages.empty())
        text += ": " + messages;
    return text;
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The bytes the serialized reader works on; it owns them.
class BytesReader final : public CacheReaderBase
{
public:
    explicit BytesReader(const Bytes& bytes) : m_Bytes(kMemTempAlloc), m_Reader(m_Bytes)
    {
        m_Bytes.assign(bytes.begin(), bytes.end());
    }
    void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) override
    {
        m_Reader.ReadRange(destination, position, size);
    }
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        m_Reader.AcquireBlock(block, begin, end);
    }
    void ReleaseBlock(std::int32_t block) override { m_Reader.ReleaseBlock(block); }
    std::uint64_t GetBlockSize() const override { return m_Reader.GetBlockSize(); }
    const char* GetStoreName() const override { return "orvan-dump"; }
    std::uint64_t GetStoreLength() const override { return m_Bytes.size(); }

private:
    dynamic_array<std::uint8_t> m_Bytes;
    MemoryCacheReader m_Reader;
};

struct SerializedFileReleaser
{
    void operator()(SerializedFile* file) const { file->Release(); }
};

std::string GuidText(const std::uint32_t guid[4])
{
    return Printf("%08x%08x%08x%08x", guid[0], guid[1], guid[2], guid[3]);
}

int DumpSerializedFile(const DataDumpOptions& options, const Bytes& bytes, std::string* report, std::string* error)
{
    void* memory = LabelledAlloc(sizeof(SerializedFile), alignof(SerializedFile), kMemSerialization, 0, __FILE__,
                                 __LINE__);
    std::unique_ptr<SerializedFile, SerializedFileReleaser> file(new (memory) SerializedFile());
    int result;
    {
        ReaderLogCapture log;
        result = file->InitializeRead(options.path.c_str(), std::make_unique<BytesReader>(bytes), nullptr, 0, 0, -1);
        if (result != kSerializedFileOK)
        {
            *error = Refusal("serialized file reader", options.path, result,
                             result == kSerializedFileTooNew ? "format too new" : "invalid file", log.Messages());
            return 2;
        }
    }

    // The reader accepted the file, so its 20-byte header is there.
    const std::uint32_t metadataSize = BigEndian32(bytes.data());
    const std::uint32_t fileSize = BigEndian32(bytes.data() + 4);
    const std::uint32_t dataOffset = BigEndian32(bytes.data() + 12);
    const char* endianness = file->IsBigEndian() ? "big" : "little";
    const auto& types = file->GetTypes();
    const auto& externals = file->GetExternals();
    const auto& objects = file->GetObjects();
    std::string& out = *report;

    if (options.json)
    {
        out += "{\"kind\":\"serialized file\",\"header\":{";
        out += Printf("\"metadataSize\":%u,\"fileSize\":%u,\"version\":%d,\"dataOffset\":%u,\"endianness\":\"%s\"},",
                      metadataSize, fileSize, file->GetVersion(), dataOffset, endianness);
        out += "\"engineVersion\":" + JsonString(file->GetEngineVersion());
        out += Printf(",\"targetPlatform\":%d,\"typeTrees\":%s,\"types\":[", file->GetTargetPlatform(),
                      file->HasTypeTrees() ? "true" : "false");
        bool first = true;
        for (const auto& [typeID, type] : types)
        {
            out += Printf("%s{\"typeID\":%d,\"typeTree\":%s}", first ? "" : ",", typeID,
                          type.m_OldType != nullptr ? "true" : "false");
            first = false;
        }
        out += "],\"externals\":[";
        for (std::size_t i = 0; i < externals.size(); ++i)
        {
            out += Printf("%s{\"index\":%zu,\"path\":", i == 0 ? "" : ",", i + 1);
            out += JsonString(externals[i].pathName.c_str());
            out += Printf(",\"guid\":\"%s\",\"type\":%d}", GuidText(externals[i].guid).c_str(), externals[i].type);
        }
        out += "],\"objects\":[";
    }
    else
    {
        out += "serialized file " + options.path + "\n";
        out += Printf("header: metadata size %u, file size %u, version %d, data offset %u, %s-endian\n", metadataSize,
                      fileSize, file->GetVersion(), dataOffset, endianness);
        out += Printf("engine version: %s\n", file->GetEngineVersion());
        out += Printf("target platform: %d\n", file->GetTargetPlatform());
        out += Printf("types: %zu (type trees %s)\n", types.size(), file->HasTypeTrees() ? "present" : "absent");
        for (const auto& [typeID, type] : types)
            out += Printf("  type %d: %s\n", typeID, type.m_OldType != nullptr ? "type tree" : "no type tree");
        out += Printf("externals: %zu\n", externals.size());
        for (std::size_t i = 0; i < externals.size(); ++i)
            out += Printf("  [%zu] %s guid %s type %d\n", i + 1, externals[i].pathName.c_str(),
                          GuidText(externals[i].guid).c_str(), externals[i].type);
        out += Printf("objects: %zu\n", objects.size());
    }

    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        const SerializedObjectInfo& info = objects[i];
        const char* className = ClassIDToName(info.classID);
        if (options.json)
        {
            out += Printf("%s{\"localID\":%" PRId64 ",\"classID\":%d,\"className\":", i == 0 ? "" : ",",
                          std::int64_t(info.localID), int(info.classID));
            out += JsonString(className);
            out += Printf(",\"offset\":%u,\"size\":%u", info.byteStart, info.byteSize);
        }
        else
        {
            out += Printf("  object %" PRId64 ": class %d %s offset %u size %u\n", std::int64_t(info.localID),
                          int(info.classID), className[0] != '\0' ? className : "(unregistered)", info.byteStart,
                          info.byteSize);
        }
        if (options.fields)
        {
            const TypeTree* tree = file->GetTypeTree(info.localID);
            // The reader keeps every object range inside the file.
            const std::uint8_t* data = bytes.data() + info.byteStart;
            FieldDumpStyle style = options.json ? FieldDumpStyle::Json : FieldDumpStyle::Text;
            std::string fields;
            if (tree == nullptr)
                fields = options.json ? "null" : "    (no type tree)\n";
            else
                fields = DumpFields(*tree, data, info.byteSize, file->IsBigEndian(), style);
            if (options.json)
                out += ",\"fields\":" + fields;
            else
                out += fields;
        }
        if (options.json)
            out += "}";
    }
    if (options.json)
        out += "]}\n";
    return 0;
}

const char* CompressionName(std::uint32_t type)
{
    switch (type)
    {
    case 0: return "none";
    case 1: return "lzma";
    case 2: return "lz4";
    case 3: return "lz4hc";
    case 4: return "lzham";
    default: return "unknown";
    }
}

// Node paths come from the file: only plain relative paths are written, so
// nothing lands outside the target folder.
bool IsSafeNodePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool MakeParentFolders(const std::string& root, const std::string& relative)
{
    std::size_t slash = 0;
    while ((slash = relative.find('/', slash)) != std::string::npos)
    {
        const std::string folder = root + "/" + relative.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        ++slash;
    }
    return true;
}

bool ExtractNodes(ArchiveStorageReader& reader, const std::string& folder, std::string* error)
{
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        *error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> buffer(1 << 20);
    for (const ArchiveNodeEntry& node : reader.GetNodes())
    {
        if ((node.flags & kNodeDirectory) != 0)
            continue;
        if (!IsSafeNodePath(node.path))
        {
            *error = "refusing to extract node with unsafe path \"" + node.path + "\"";
            return false;
        }
        if (!MakeParentFolders(folder, node.path))
        {
            *error = "cannot make the folders of " + node.path;
            return false;
        }
        const std::string target = folder + "/" + node.path;
        std::FILE* file = std::fopen(target.c_str(), "wb");
        if (file == nullptr)
        {
            *error = "cannot write " + target + ": " + std::strerror(errno);
            return false;
        }
        bool ok = true;
        for (std::uint64_t done = 0; ok && done < node.size;)
        {
            const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), node.size - done);
            std::uint64_t got = 0;
            ok = reader.Read(node.offset + done, want, buffer.data(), &got) && got == want &&
                 std::fwrite(buffer.data(), 1, got, file) == got;
            done += got;
        }
        ok = std::fclose(file) == 0 && ok;
        if (!ok)
        {
            *error = "cannot extract node " + node.path + " to " + target;
            return false;
        }
    }
    return true;
}

int DumpArchive(const DataDumpOptions& options, std::string* report, std::string* error)
{
    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    struct Releaser
    {
        ArchiveStorageReader* reader;
        ~Releaser() { reader->Release(kMemFile); }
    } releaser{reader};

    {
        ReaderLogCapture log;
        const int result = reader->InitializeFromPath(options.path.c_str(), 0);
        if (result != 0)
        {
            *error = Refusal("archive reader", options.path, result,
                             result > 0 ? "read failed or the data ends early" : "not an acceptable archive",
                             log.Messages());
            return 2;
        }
    }

    const ArchiveHeader& header = reader->GetHeader();
    const ArchiveBlocks& blocks = reader->GetBlocks();
    const ArchiveNodes& nodes = reader->GetNodes();
    std::string& out = *report;
    if (options.json)
    {
        out += "{\"kind\":\"archive\",\"signature\":" + JsonString(header.signature.c_str());
        out += Printf(",\"version\":%u,\"bundleVersion\":", header.version);
        out += JsonString(header.bundleVersion.c_str()) + ",\"engineVersion\":" + JsonString(header.engineVersion.c_str());
        out += Printf(",\"archiveSize\":%" PRIu64 ",\"flags\":%u,\"blocks\":[", header.archiveSize, header.flags);
        for (std::size_t i = 0; i < blocks.size(); ++i)
            out += Printf("%s{\"stored\":%u,\"uncompressed\":%u,\"compression\":\"%s\",\"flags\":%u}", i == 0 ? "" : ",",
                          blocks[i].storedSize, blocks[i].uncompressedSize,
                          CompressionName(blocks[i].flags & kBlockCompressionMask), blocks[i].flags);
        out += "],\"nodes\":[";
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            out += std::string(i == 0 ? "" : ",") + "{\"path\":" + JsonString(nodes[i].path.c_str());
            out += Printf(",\"offset\":%" PRIu64 ",\"size\":%" PRIu64 ",\"flags\":%u}", nodes[i].offset, nodes[i].size,
                          nodes[i].flags);
        }
        out += "]}\n";
    }
    else
    {
        out += "archive " + options.path + "\n";
        out += Printf("signature: %s\n", header.signature.c_str());
        out += Printf("format version: %u\n", header.version);
        out += Printf("bundle version: %s, engine version: %s\n", header.bundleVersion.c_str(),
                      header.engineVersion.c_str());
        out += Printf("archive size: %" PRIu64 ", flags 0x%x\n", header.archiveSize, header.flags);
        out += Printf("blocks: %zu\n", blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i)
            out += Printf("  block %zu: stored %u uncompressed %u compression %s%s\n", i, blocks[i].storedSize,
                          blocks[i].uncompressedSize, CompressionName(blocks[i].flags & kBlockCompressionMask),
                          (blocks[i].flags & kBlockStreamed) != 0 ? " streamed" : "");
        out += Printf("nodes: %zu\n", nodes.size());
        for (const ArchiveNodeEntry& node : nodes)
            out += Printf("  %s offset %" PRIu64 " size %" PRIu64 " flags 0x%x\n", node.path.c_str(), node.offset,
                          node.size, node.flags);
    }

    if (!options.extractDir.empty() && !ExtractNodes(*reader, options.extractDir, error))
        return 3;
    return 0;
}
} // namespace

bool ParseDataDumpArguments(int argc, const char* const* argv, DataDumpOptions* options, std::string* error)
{
    *options = DataDumpOptions();
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--fields")
            options->fields = true;
        else if (argument == "--json")
            options->json = true;
        else if (argument == "--extract")
        {
            if (i + 1 >= argc)
            {
                *error = "--extract needs a folder";
                return false;
            }
            options->extractDir = argv[++i];
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            *error = "unknown option " + argument;
            return false;
        }
        else if (options->path.empty())
            options->path = argument;
        else
        {
            *error = "more than one file given";
            return false;
        }
    }
    if (options->path.empty())
    {
        *error = "usage: orvan-dump [--fields] [--json] [--extract DIR] FILE";
        return false;
    }
    return true;
}

int RunDataDump(const DataDumpOptions& options, std::string* report, std::string* error)
{
    Bytes bytes;
    if (!ReadWholeFile(options.path, &bytes, error))
        return 1;

    ArchiveMemoryStream stream(bytes.data(), bytes.size());
    if (IsArchiveSignature(stream))
        return DumpArchive(options, report, error);
    if (!options.extractDir.empty())
    {
        *error = "--extract needs an archive";
        return 1;
    }
    return DumpSerializedFile(options, bytes, report, error);
}
