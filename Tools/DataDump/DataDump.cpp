/*
 * Describes a data file as text or JSON, and can extract the nodes of an archive. RunDataDump
 * reads the first bytes and lets the signature choose between the archive path and the serialized
 * file path. Both append to the caller's report and put the reason for a failure in error. The
 * serialized path pulls blocks through a DiskFile that RunDataDump owns, while the archive reader
 * opens the path itself. Return codes are 0 for success, 1 for input or option errors, 2 for a
 * file the reader refused and 3 for a failed extraction.
 */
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
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Enough for the longest archive signature and its terminator.
constexpr std::size_t kSignatureBytes = 64;

// Copies every error the engine logs while a reader runs, so a refusal can
// be reported with the reader's own words.
class ReaderLogCapture
{
public:
    // The object's address is handed to the hook, so it must stay put while registered; that is
    // why copying is deleted.
    ReaderLogCapture() { RegisterLogMessageHook(&OnLog, this); }
    // Removal names only the function, not the object. The captures in this code are scoped so
    // that no two are alive at once.
    ~ReaderLogCapture() { UnregisterLogMessageHook(&OnLog); }
    ReaderLogCapture(const ReaderLogCapture&) = delete;
    ReaderLogCapture& operator=(const ReaderLogCapture&) = delete;

    const std::string& Messages() const { return m_Messages; }

private:
    static void OnLog(void* self, const char* message, const char*, LogType, bool)
    {
        std::string& messages = static_cast<ReaderLogCapture*>(self)->m_Messages;
        // A null message counts as empty. Trailing newlines are cut so that joining gives one
        // break between messages: "a\n" then "b" becomes "a\nb". The log type is not looked at, so
        // whatever the hook delivers is kept.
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
    // Results are cut at 1023 characters. The JSON output therefore appends its quoted strings
    // outside this function, since a cut there would lose the closing quote.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// The input read by positioned reads: the dump never holds the whole file,
// which may be larger than memory.
class DiskFile
{
public:
    DiskFile() = default;
    ~DiskFile()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    bool Open(const std::string& path, std::string* error)
    {
        m_Descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        // Only a regular file passes, because its st_size is used as the length for later reads.
        // If the check fails after a successful open, the destructor still closes the descriptor.
        if (m_Descriptor < 0 || fstat(m_Descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            *error = "cannot open " + path + ": " + (m_Descriptor < 0 ? std::strerror(errno) : "not a file");
            return false;
        }
        m_Size = std::uint64_t(status.st_size);
        return true;
    }
    std::uint64_t Size() const { return m_Size; }
    // True when every byte was read.
    bool ReadAt(std::uint64_t position, void* out, std::uint64_t size) const
    {
        auto* bytes = static_cast<std::uint8_t*>(out);
        // pread may return less than asked, so the loop goes on from where it stopped. A size of 0
        // succeeds without a read, which lets empty files and empty objects through.
        while (size > 0)
        {
            // One call asks for at most 1 GiB, which keeps the count within what ssize_t can
            // return.
            const ssize_t got = pread(m_Descriptor, bytes, std::size_t(std::min<std::uint64_t>(size, 1u << 30)),
                                      off_t(position));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before size bytes were read; it is a failure like a read
            // error, and out may then be partly filled.
            if (got <= 0)
                return false;
            bytes += got;
            position += std::uint64_t(got);
            size -= std::uint64_t(got);
        }
        return true;
    }

private:
    int m_Descriptor = -1;
    std::uint64_t m_Size = 0;
};

std::string Refusal(const char* reader, const std::string& path, int result, const char* meaning,
                    const std::string& messages)
{
    // The reader's own messages go last and are appended outside Printf, so its length limit does
    // not cut them.
    std::string text = Printf("%s refused %s (result %d: %s)", reader, path.c_str(), result, meaning);
    if (!messages.empty())
        text += ": " + messages;
    return text;
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    // The first byte is the highest: 00 00 10 00 gives 4096, whatever the host's byte order.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The serialized reader's store: blocks read from the file on demand.
class FileBlockReader final : public CacheReaderBase
{
public:
    // Only a reference is kept, so the DiskFile must outlive this reader.
    explicit FileBlockReader(const DiskFile& file) : m_File(file) {}
    void ReadRange(void* destination, std::uint64_t position, std::uint64_t size) override
    {
        // There is no result to return, so a failed read hands over zeros instead of leaving the
        // destination unset or half filled.
        if (!m_File.ReadAt(position, destination, size))
            std::memset(destination, 0, std::size_t(size));
    }
    void AcquireBlock(std::int32_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        // Blocks are counted by user. The first acquire reads the block, and later ones get the
        // same bytes without touching the file. Map entries do not move when others are added, and
        // the bytes are not resized while a user holds them, so the pointers given out stay valid
        // until the last release.
        HeldBlock& held = m_Blocks[block];
        if (held.users++ == 0)
        {
            const std::uint64_t start = std::uint64_t(block) * kBlockSize;
            // The last block is short and blocks past the end are empty. A file of 100000 bytes
            // gives 65536 for block 0, 34464 for block 1 and 0 for block 2.
            const std::uint64_t length = start < m_File.Size() ? std::min(kBlockSize, m_File.Size() - start) : 0;
            held.bytes.assign(length, 0);
            // A failed read leaves an empty range, with begin equal to end, so the caller sees no
            // bytes rather than made-up zeros.
            if (length != 0 && !m_File.ReadAt(start, held.bytes.data(), length))
                held.bytes.clear();
        }
        *begin = held.bytes.data();
        *end = held.bytes.data() + held.bytes.size();
    }
    void ReleaseBlock(std::int32_t block) override
    {
        auto it = m_Blocks.find(block);
        // Releasing a block that is not held does nothing. The last release frees the bytes, so at
        // most the blocks in use are in memory.
        if (it != m_Blocks.end() && --it->second.users == 0)
            m_Blocks.erase(it);
    }
    std::uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetStoreName() const override { return "orvan-dump"; }
    std::uint64_t GetStoreLength() const override { return m_File.Size(); }

private:
    struct HeldBlock
    {
        Bytes bytes;
        int users = 0;
    };
    static constexpr std::uint64_t kBlockSize = 65536;
    const DiskFile& m_File;
    std::map<std::int32_t, HeldBlock> m_Blocks;
};

struct SerializedFileReleaser
{
    // The object is built by placement new in labelled memory, so the default delete of unique_ptr
    // would not match the allocation.
    void operator()(SerializedFile* file) const { file->Release(); }
};

std::string GuidText(const std::uint32_t guid[4])
{
    // Eight hex digits for each word with leading zeros kept, so the text is always 32 characters
    // long.
    return Printf("%08x%08x%08x%08x", guid[0], guid[1], guid[2], guid[3]);
}

int DumpSerializedFile(const DataDumpOptions& options, const DiskFile& input, std::string* report, std::string* error)
{
    void* memory = LabelledAlloc(sizeof(SerializedFile), alignof(SerializedFile), kMemSerialization, 0, __FILE__,
                                 __LINE__);
    std::unique_ptr<SerializedFile, SerializedFileReleaser> file(new (memory) SerializedFile());
    int result;
    {
        // The capture lives only for this block: its messages must be read before it ends, and
        // later logging is not collected.
        ReaderLogCapture log;
        // Ownership of the block reader passes to the file, but it still refers to input, which
        // the caller keeps alive past this function.
        result = file->InitializeRead(options.path.c_str(), std::make_unique<FileBlockReader>(input), nullptr, 0, 0, -1);
        if (result != kSerializedFileOK)
        {
            *error = Refusal("serialized file reader", options.path, result,
                             result == kSerializedFileTooNew ? "format too new" : "invalid file", log.Messages());
            return 2;
        }
    }

    // The reader accepted the file, so its 20-byte header is there.
    std::uint8_t header[20] = {};
    if (!input.ReadAt(0, header, sizeof(header)))
    {
        *error = "cannot read " + options.path;
        return 1;
    }
    // These header numbers are big-endian in the file even when the rest is little-endian.
    // IsBigEndian is only reported here and passed on to DumpFields for the objects' data.
    const std::uint32_t metadataSize = BigEndian32(header);
    const std::uint32_t fileSize = BigEndian32(header + 4);
    const std::uint32_t dataOffset = BigEndian32(header + 12);
    const char* endianness = file->IsBigEndian() ? "big" : "little";
    const auto& types = file->GetTypes();
    const auto& externals = file->GetExternals();
    const auto& objects = file->GetObjects();
    std::string& out = *report;

    // The JSON is put together by hand: this branch leaves the "objects" list open, the loop below
    // fills it, and the end of the function closes the list and the object. A new early return in
    // between would leave broken JSON in the report.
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
            // Externals are numbered from 1 here and in the text form, so externals[0] is shown as
            // 1.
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
        // An empty name stands for a class that is not registered. The text form spells that out,
        // while the JSON keeps the empty string for its reader to test.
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
            FieldDumpStyle style = options.json ? FieldDumpStyle::Json : FieldDumpStyle::Text;
            std::string fields;
            // The reader keeps every object range inside the file.
            Bytes data;
            // The buffer is sized only when there is a tree to read the data with, so objects
            // without one cost no memory or reading.
            if (tree != nullptr)
                data.resize(info.byteSize);
            // A missing tree or an unreadable object is noted in place and the dump goes on, still
            // returning 0. The JSON placeholders are complete values, null or a list with one
            // error, so the document stays well formed.
            if (tree == nullptr)
                fields = options.json ? "null" : "    (no type tree)\n";
            else if (!input.ReadAt(info.byteStart, data.data(), data.size()))
                fields = options.json ? "[{\"error\":\"cannot read the object's data\"}]"
                                      : "    (cannot read the object's data)\n";
            else
                fields = DumpFields(*tree, data.data(), data.size(), info.byteStart, file->IsBigEndian(), style);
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
    // Takes the compression bits alone; callers mask the block flags with kBlockCompressionMask
    // first, or other flag bits would turn a known type into "unknown".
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
    // The <= lets the loop see the empty part after a final slash. For "a/" the first pass takes
    // "a" and sets start to 2, equal to the size; the second finds an empty part and refuses. For
    // "a" start becomes 2, past the size of 1, and the loop ends.
    while (start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        // Whole parts are compared, so "a/../b" is refused but "a..b" is an ordinary name. An
        // empty part also refuses "a//b".
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool MakeParentFolders(const std::string& root, const std::string& relative)
{
    std::size_t slash = 0;
    // Makes the folders from the outside in: for "a/b/c.txt" first root/a, then root/a/b. The last
    // part is the file's name and gets no folder. The root itself must exist already.
    while ((slash = relative.find('/', slash)) != std::string::npos)
    {
        const std::string folder = root + "/" + relative.substr(0, slash);
        // A folder that exists is fine, as nodes often share one. If the name belongs to a file
        // instead, the next mkdir or the opening of the target fails.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        ++slash;
    }
    return true;
}

// Writes one node; on failure no file of it is left and *why says what
// went wrong.
bool ExtractNode(ArchiveStorageReader& reader, const ArchiveNodeEntry& node, const std::string& folder, Bytes& buffer,
                 std::string* why)
{
    if (!MakeParentFolders(folder, node.path))
    {
        *why = "cannot make its folders";
        return false;
    }
    const std::string target = folder + "/" + node.path;
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr)
    {
        *why = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    // Copies in pieces of the buffer's size: a node of 2.5 MiB with a 1 MiB buffer takes reads of
    // 1, 1 and 0.5 MiB. A node of size 0 skips the loop and leaves an empty file.
    for (std::uint64_t done = 0; ok && done < node.size;)
    {
        const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), node.size - done);
        std::uint64_t got = 0;
        // A short read counts as a failure too. Adding got to the offset names the place where the
        // data stopped, not the start of the piece.
        if (!reader.Read(node.offset + done, want, buffer.data(), &got) || got != want)
        {
            *why = Printf("the archive's data cannot be read at %" PRIu64, node.offset + done + got);
            ok = false;
        }
        else if (std::fwrite(buffer.data(), 1, got, file) != got)
        {
            *why = "cannot write " + target;
            ok = false;
        }
        done += got;
    }
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed in every case, and the test of ok keeps an
    // earlier message from being replaced.
    if (std::fclose(file) != 0 && ok)
    {
        *why = "cannot write " + target;
        ok = false;
    }
    if (!ok)
        std::remove(target.c_str());
    return ok;
}

// Every path is checked before anything is written; then every node that
// can be read is extracted, and each one that cannot is named.
bool ExtractNodes(ArchiveStorageReader& reader, const std::string& folder, std::string* error)
{
    std::string unsafe;
    for (const ArchiveNodeEntry& node : reader.GetNodes())
    {
        // Directory nodes are exempt because the extraction loop skips them, so their paths are
        // never used to write. Bad paths are gathered instead of stopping at the first, so that
        // the message names them all.
        if ((node.flags & kNodeDirectory) == 0 && !IsSafeNodePath(node.path))
            unsafe += std::string(unsafe.empty() ? "" : ", ") + "unsafe path \"" + node.path + "\"";
    }
    if (!unsafe.empty())
    {
        *error = "refusing to extract any node: " + unsafe;
        return false;
    }
    // Makes only the last folder of the path; its parents must exist. A folder that is already
    // there is used as it is, and files of the same name in it are overwritten.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        *error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    // One 1 MiB buffer serves all nodes; its size is also the largest piece ExtractNode reads at
    // once.
    Bytes buffer(1 << 20);
    std::string failures;
    int failed = 0;
    for (const ArchiveNodeEntry& node : reader.GetNodes())
    {
        if ((node.flags & kNodeDirectory) != 0)
            continue;
        std::string why;
        if (!ExtractNode(reader, node, folder, buffer, &why))
        {
            // A failed node does not stop the loop. The nodes that worked stay on disk even though
            // the function then returns false.
            failures += std::string(failures.empty() ? "" : "; ") + node.path + ": " + why;
            ++failed;
        }
    }
    if (failed != 0)
    {
        *error = Printf("cannot extract %d node%s: ", failed, failed == 1 ? "" : "s") + failures;
        return false;
    }
    return true;
}

// An old web archive keeps its directory inside its stream; the reader
// learns it from the bytes read from the start.
void CompleteDirectory(ArchiveStorageReader& reader)
{
    // The last start is taken as the end of the stream. With no starts the end is 0 and nothing is
    // read.
    const std::uint64_t end = reader.GetUncompressedStarts().empty() ? 0 : reader.GetUncompressedStarts().back();
    Bytes buffer(1 << 20);
    // The bytes are thrown away: the reads matter for what the reader learns from them. The loop
    // stops as soon as the directory is complete, so the rest of the stream need not be unpacked.
    for (std::uint64_t offset = 0; offset < end && !reader.IsDirectoryComplete();)
    {
        std::uint64_t got = 0;
        // Short reads are accepted and move the offset by what came. A read of 0 bytes must end
        // the loop, since the offset would no longer advance.
        if (!reader.Read(offset, std::min<std::uint64_t>(buffer.size(), end - offset), buffer.data(), &got) ||
            got == 0)
            break;
        offset += got;
    }
}

int DumpArchive(const DataDumpOptions& options, std::string* report, std::string* error)
{
    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    // Gives the reader back on each return path. The header, blocks and nodes below are references
    // into the reader, so it has to live until the function ends.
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

    // This must come before the nodes are listed or extracted. A failure here is not reported; the
    // dump goes on with the nodes the reader knows by then.
    if (!reader->IsDirectoryComplete())
    {
        ReaderLogCapture log;
        CompleteDirectory(*reader);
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

    // Extraction runs after the report is complete, so on return code 3 the caller has both the
    // full listing and the error.
    if (!options.extractDir.empty() && !ExtractNodes(*reader, options.extractDir, error))
        return 3;
    return 0;
}
} // namespace

bool ParseDataDumpArguments(int argc, const char* const* argv, DataDumpOptions* options, std::string* error)
{
    *options = DataDumpOptions();
    // Starts at 1 to pass over the program's name. Options and the file may come in any order,
    // since each argument is judged alone.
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
            // The next argument is taken as the folder whatever it looks like, even one that
            // begins with a dash, and ++i keeps it from being read again as the file.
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
    DiskFile input;
    if (!input.Open(options.path, error))
        return 1;
    // The signature alone chooses the reader.
    std::uint8_t head[kSignatureBytes] = {};
    // A file shorter than 64 bytes is asked only for what it has, as ReadAt fails on a short read.
    // The stream gets the same size, so the zeros after the data are not taken for file content.
    const std::uint64_t headSize = std::min<std::uint64_t>(sizeof(head), input.Size());
    if (!input.ReadAt(0, head, headSize))
    {
        *error = "cannot read " + options.path;
        return 1;
    }
    ArchiveMemoryStream stream(head, headSize);
    if (IsArchiveSignature(stream))
        return DumpArchive(options, report, error);
    // Checked before the serialized reader runs, so a request that cannot be met fails with an
    // empty report instead of being ignored.
    if (!options.extractDir.empty())
    {
        *error = "--extract needs an archive";
        return 1;
    }
    return DumpSerializedFile(options, input, report, error);
}
