/*
 * Opens a serialized file, parses its metadata into tables of types, objects, script types and
 * externals, and then reads single objects from it on demand. InitializeRead leads to ReadHeader,
 * which checks the header, loads the metadata block and has ReadMetadataImpl fill the tables;
 * script extraction for old versions and class ID patching follow, in that order. Lookups go
 * through FindObject, which relies on the strictly increasing local IDs that parsing enforces.
 * ReadObject then picks a tree-guided, byte-swapping or plain stream read. Lookups need an
 * InitializeRead that returned kSerializedFileOK, since a failed parse can leave the tables partly
 * filled.
 */
#include "Runtime/Serialization/SerializedFile.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// All six hide flags: header bits 14 to 19.
constexpr int kAllHideFlags = 0x3F;

void LogError(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0);
}

// Built byte by byte, so the result does not depend on the host's byte order or on alignment: the
// bytes 0, 0, 1, 2 give 258.
std::uint32_t FromBigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
} // namespace

// FileIdentifierPages ---------------------------------------------------------

FileIdentifierPages::~FileIdentifierPages()
{
    // m_Pages holds raw pointers, so shrinking to zero through pop_back is what runs the element
    // destructors and frees the pages.
    resize(0);
}

void FileIdentifierPages::push_back(const FileIdentifier& identifier)
{
    // True when the last page is full, and also for an empty container, where 0 equals 0. Existing
    // pages are never moved, so references to elements stay valid while the container grows.
    if (m_Count == m_Pages.size() * kPageSize)
    {
        void* memory = LabelledAlloc(sizeof(FileIdentifier) * kPageSize, 8, m_Pages.get_memory_label(), 0, __FILE__,
                                     __LINE__);
        m_Pages.push_back(static_cast<FileIdentifier*>(memory));
    }
    FileIdentifier* slot = &m_Pages[m_Count / kPageSize][m_Count % kPageSize];
    new (slot) FileIdentifier(identifier);
    ++m_Count;
}

void FileIdentifierPages::pop_back()
{
    // The container must not be empty. The count drops first because the last element sits at
    // index m_Count - 1.
    --m_Count;
    m_Pages[m_Count / kPageSize][m_Count % kPageSize].~FileIdentifier();
    // One emptied page is kept as a spare, so pushing and popping around a page border does not
    // allocate each time. With two pages, going from kPageSize + 1 to kPageSize elements keeps the
    // second page, and push_back would reuse it; the next pop frees it.
    if (m_Count / kPageSize + 1 < m_Pages.size())
    {
        LabelledFree(m_Pages.back(), m_Pages.get_memory_label());
        m_Pages.pop_back();
    }
    // The test above never frees the first page, because 0 / kPageSize + 1 is not below 1, so it
    // is released here once nothing is left.
    if (m_Count == 0 && !m_Pages.empty())
    {
        LabelledFree(m_Pages.back(), m_Pages.get_memory_label());
        m_Pages.pop_back();
    }
}

void FileIdentifierPages::resize(std::size_t count)
{
    while (m_Count > count)
        pop_back();
    const FileIdentifier empty;
    while (m_Count < count)
        push_back(empty);
}

// Metadata parsing ------------------------------------------------------------

// A bounded cursor over the metadata block: every value and string must
// lie inside it, otherwise the parse fails.
class MetadataParser
{
public:
    MetadataParser(const std::uint8_t* begin, std::size_t size, bool swap)
        : m_Begin(begin), m_Cursor(begin), m_End(begin + size), m_Swap(swap)
    {
    }

    template <class T>
    bool Read(T& value)
    {
        // The cursor never passes m_End, so the difference is not negative and the cast is exact.
        // Comparing what remains, instead of advancing first, keeps the cursor inside the block.
        if (std::size_t(m_End - m_Cursor) < sizeof(T))
            return Fail();
        // Values in the metadata can start at odd addresses, hence a byte copy and no direct load.
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    bool ReadString(LabelledString* out)
    {
        // The search stops at the end of the block, so an unterminated string fails instead of
        // running on. A null out skips the string but still checks it.
        const void* zero = std::memchr(m_Cursor, 0, std::size_t(m_End - m_Cursor));
        if (zero == nullptr)
            return Fail();
        const std::uint8_t* end = static_cast<const std::uint8_t*>(zero);
        if (out != nullptr)
            out->assign(reinterpret_cast<const char*>(m_Cursor), std::size_t(end - m_Cursor));
        m_Cursor = end + 1;
        return true;
    }
    bool Skip(std::size_t bytes)
    {
        if (std::size_t(m_End - m_Cursor) < bytes)
            return Fail();
        m_Cursor += bytes;
        return true;
    }
    // Padding to the next multiple of 4 from the start of the metadata.
    bool Align4() { return Skip((4 - std::size_t(m_Cursor - m_Begin) % 4) % 4); }
    // A count is plausible when that many records of the smallest size fit.
    bool CheckCount(std::int32_t count, std::size_t minimumRecordSize)
    {
        // The product is formed in 64 bits, so a huge count cannot wrap to a small one. With 400
        // bytes left and 20-byte records, 20 passes and 21 fails. Callers run this before sizing
        // arrays, which bounds those allocations by the metadata size.
        if (count < 0 || std::uint64_t(count) * minimumRecordSize > std::uint64_t(m_End - m_Cursor))
            return Fail();
        return true;
    }
    // Returned by reference so that ReadTypeTree can move the cursor past the tree it consumed.
    const std::uint8_t*& Cursor() { return m_Cursor; }
    const std::uint8_t* End() const { return m_End; }
    // Moving the cursor to the end makes later value reads fail too, and the false result lets
    // callers write "return Fail()".
    bool Fail()
    {
        m_Cursor = m_End;
        return false;
    }

private:
    const std::uint8_t* m_Begin;
    // Stays between m_Begin and m_End. The parser does not own the block, which must outlive it.
    const std::uint8_t* m_Cursor;
    const std::uint8_t* m_End;
    bool m_Swap;
};

// SerializedFile ----------------------------------------------------------------

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile()
{
    for (auto& [key, type] : m_Types)
    {
        if (type.m_OldType != nullptr)
        {
            // The tree was built with placement new in labelled memory, so it needs an explicit
            // destructor call and a free under the same label that readTree used.
            type.m_OldType->~TypeTree();
            LabelledFree(type.m_OldType, kMemTypeTree);
        }
    }
    for (ResourceImage& image : m_ResourceImages)
    {
        if (image.bytes != nullptr)
            LabelledFree(image.bytes, kMemResource);
    }
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. The
    // acquire-release order makes writes by other former owners visible before destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The object must have been placed in kMemSerialization memory, and no member may be
        // touched after this.
        this->~SerializedFile();
        LabelledFree(this, kMemSerialization);
    }
}

int SerializedFile::InitializeRead(const char* path, const ResourceImage* resourceImages, std::uint64_t cacheSize,
                                   std::uint32_t loadFlags, std::uint64_t readOffset, std::int64_t readSize)
{
    std::unique_ptr<CacheReaderBase> reader(new FileCacherRead(path, cacheSize));
    return InitializeRead(path, std::move(reader), resourceImages, loadFlags, readOffset, readSize);
}

int SerializedFile::InitializeRead(const char* path, std::unique_ptr<CacheReaderBase> reader,
                                   const ResourceImage* resourceImages, std::uint32_t loadFlags,
                                   std::uint64_t readOffset, std::int64_t readSize)
{
    m_Path = path;
    m_Reader = std::move(reader);
    m_ReadOffset = readOffset;
    // A negative size means the whole store. The read offset is not deducted here; ReadHeader
    // limits the range to what lies behind the offset.
    m_ReadSize = readSize < 0 ? m_Reader->GetStoreLength() : std::uint64_t(readSize);
    if (resourceImages != nullptr)
    {
        // Copies the pointers, not the bytes. The destructor frees them, so the caller hands over
        // ownership and must not release the images itself.
        for (int i = 0; i < kMaxResourceImages; ++i)
            m_ResourceImages[i] = resourceImages[i];
    }
    m_LoadFlags = loadFlags;
    m_ReadFlags = loadFlags | kReadFlagFromFile;
    // Provisional: ReadHeader replaces it with the byte order stored in the file.
    m_BigEndian = (loadFlags & kLoadFlagBigEndian) != 0;
    return ReadHeader();
}

int SerializedFile::ReadHeader()
{
    const std::uint64_t storeLength = m_Reader->GetStoreLength();
    // An offset past the end counts as zero bytes instead of wrapping around. With a store of 1000
    // bytes, an offset of 200 and a read size of 1000, 800 bytes are available.
    const std::uint64_t available = std::min(m_ReadSize, storeLength > m_ReadOffset ? storeLength - m_ReadOffset : 0);
    if (available < kSerializedFileHeaderSize)
        return kSerializedFileInvalid;

    std::uint8_t header[kSerializedFileHeaderSize];
    m_Reader->ReadRange(header, m_ReadOffset, sizeof(header));
    // These four words are big-endian whatever the file's endianess byte says; that byte governs
    // the metadata and the object data.
    const std::uint32_t metadataSize = FromBigEndian32(header);
    const std::uint32_t fileSize = FromBigEndian32(header + 4);
    const std::uint32_t version = FromBigEndian32(header + 8);
    const std::uint32_t dataOffset = FromBigEndian32(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return kSerializedFileInvalid;
    // Tested apart from the other failures so that the caller can tell a newer format from a
    // damaged file.
    if (version > std::uint32_t(kMaxSerializedFileVersion))
        return kSerializedFileTooNew;
    // Version 0 is not a format this reader knows either.
    if (version < std::uint32_t(kMinSerializedFileVersion))
        return kSerializedFileInvalid;
    m_Version = std::int32_t(version);

    std::uint64_t metadataStart;
    std::uint64_t metadataLength;
    std::uint8_t endianess;
    // Before version 9 the metadata sits at the end of the file and begins with the endianess
    // byte. With a file size of 1000 and a metadata size of 200, that byte is at 800, the parsed
    // block covers 801 to 999, and objects must end by 800. The zero size is rejected above
    // because the length is reduced by one.
    if (m_Version < 9)
    {
        if (metadataSize == 0 || metadataSize > fileSize || available < fileSize)
            return kSerializedFileInvalid;
        const std::uint64_t endianessPosition = m_ReadOffset + fileSize - metadataSize;
        m_Reader->ReadRange(&endianess, endianessPosition, 1);
        metadataStart = endianessPosition + 1;
        metadataLength = metadataSize - 1;
        m_DataOffset = 0;
        m_ObjectLimit = fileSize - metadataSize;
    }
    else
    {
        if (fileSize < dataOffset || available < fileSize || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kSerializedFileInvalid;
        // The metadata block must lie inside the file.
        if (std::uint64_t(kSerializedFileHeaderSize) + metadataSize > fileSize)
            return kSerializedFileInvalid;
        // From version 9 the endianess byte is in the header, the metadata follows directly, and
        // object positions count from the header's data offset.
        endianess = header[16];
        metadataStart = m_ReadOffset + kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        m_DataOffset = dataOffset;
        m_ObjectLimit = fileSize;
    }
    if (endianess >= 2)
        return kSerializedFileInvalid;
    m_BigEndian = endianess != 0;

    dynamic_array<std::uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized(std::size_t(metadataLength));
    if (metadataLength != 0)
        m_Reader->ReadRange(metadata.data(), metadataStart, metadataLength);
    const bool parsed = m_BigEndian ? ReadMetadataSwapped(metadata.data(), metadata.size())
                                    : ReadMetadata(metadata.data(), metadata.size());
    if (!parsed)
        return kSerializedFileInvalid;
    // Versions up to 10 store no script table, so it is rebuilt from the objects themselves. This
    // must come before the patching step, which looks scripts up in that table.
    if (m_Version <= 10 && !ExtractScriptTypesFromObjects())
        return kSerializedFileInvalid;
    PatchRemappedClassIDs();
    return kSerializedFileOK;
}

bool SerializedFile::ReadMetadata(const std::uint8_t* metadata, std::size_t size)
{
    return ReadMetadataImpl<false>(metadata, size);
}

bool SerializedFile::ReadMetadataSwapped(const std::uint8_t* metadata, std::size_t size)
{
    return ReadMetadataImpl<true>(metadata, size);
}

// Parses the block strictly in stored order, with the version deciding which fields exist; a field
// read under the wrong condition would shift everything after it. False can come after some tables
// have been filled, and ReadHeader then rejects the file.
template <bool kSwap>
bool SerializedFile::ReadMetadataImpl(const std::uint8_t* metadata, std::size_t size)
{
    MetadataParser parser(metadata, size, kSwap);
    const int v = m_Version;

    if (v >= 7 && !parser.ReadString(&m_EngineVersion))
        return false;
    if (v >= 8)
    {
        if (!parser.Read(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            LogError(Format("The file can not be loaded because it was created for another build target that is not "
                            "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                            "target platform that it is used by.\nFile's Build target is: %d\n",
                            m_TargetPlatform));
            return false;
        }
    }

    // From version 17 an object record names its type by index and leaves out these values, so
    // they are kept by type index until the objects are parsed.
    struct TypeFacts
    {
        std::int32_t classID;
        std::uint8_t stripped;
        std::int16_t scriptTypeIndex;
    };
    dynamic_array<TypeFacts> typeFacts(kMemTempAlloc);

    auto readTree = [&](SerializedType& type) -> bool {
        void* memory = LabelledAlloc(sizeof(TypeTree), alignof(TypeTree), kMemTypeTree, 0, __FILE__, __LINE__);
        TypeTree* tree = new (memory) TypeTree(kMemTypeTree);
        // The tree is attached to the type only once it has been read completely. A failed one is
        // destroyed here, so the file's destructor never meets it.
        if (!ReadTypeTree(*tree, parser.Cursor(), parser.End(), v, kSwap))
        {
            tree->~TypeTree();
            LabelledFree(memory, kMemTypeTree);
            return parser.Fail();
        }
        type.m_OldType = tree;
        return true;
    };

    if (v < 13)
    {
        std::int32_t typeCount;
        if (!parser.Read(typeCount))
            return false;
        // Versions before 13 have no flag for trees: each listed type comes with one, so a
        // positive count is the flag.
        m_EnableTypeTree = typeCount > 0;
        // A stored tree takes at least a few bytes per type.
        if (typeCount > 0 && !parser.CheckCount(typeCount, 8))
            return false;
        for (std::int32_t i = 0; i < typeCount; ++i)
        {
            std::int32_t classID;
            if (!parser.Read(classID))
                return false;
            SerializedType& type = m_Types[classID];
            if (type.m_OldType != nullptr)
                return false; // a key stored twice would leak or swap trees
            if (!readTree(type))
                return false;
        }
    }
    else
    {
        std::uint8_t enableTypeTree;
        std::int32_t typeCount;
        if (!parser.Read(enableTypeTree) || !parser.Read(typeCount))
            return false;
        m_EnableTypeTree = enableTypeTree != 0;
        // The smallest record is a 4-byte class ID and a 16-byte hash, 20 bytes in total. From
        // version 17 a stripped byte and a 2-byte script index raise that to 23. Script IDs and
        // trees come on top, so this is only a lower bound.
        if (!parser.CheckCount(typeCount, v >= 17 ? 7 + 16 : 4 + 16))
            return false;
        for (std::int32_t i = 0; i < typeCount; ++i)
        {
            std::int32_t classID;
            std::int32_t key;
            bool isScript;
            TypeFacts facts{0, 0, -1};
            if (!parser.Read(classID))
                return false;
            if (v >= 17)
            {
                if (!parser.Read(facts.stripped) || !parser.Read(facts.scriptTypeIndex))
                    return false;
                if (classID > 65535)
                {
                    LogError(Format("Invalid serialized file version. File: \"%s\" uses new 32-bit ClassIDs and "
                                    "cannot be loaded with this version anymore.",
                                    m_Path.c_str()));
                    return false;
                }
                facts.classID = classID;
                typeFacts.push_back(facts);
                // From version 17 types are keyed by their position, so several script types can
                // share one class ID. Earlier versions key by the stored ID itself, where a
                // negative value marks a script type. The typeID of an object uses the same key.
                key = i;
                isScript = classID == kMonoBehaviourClassID;
            }
            else
            {
                key = classID;
                isScript = classID < 0;
            }
            SerializedType& type = m_Types[key];
            if (type.m_OldType != nullptr)
                return false;
            // The script ID is present for script types only and comes before the hash.
            if (isScript)
            {
                for (std::uint32_t& word : type.m_ScriptID)
                {
                    if (!parser.Read(word))
                        return false;
                }
            }
            for (std::uint32_t& word : type.m_OldTypeHash)
            {
                if (!parser.Read(word))
                    return false;
            }
            if (m_EnableTypeTree && !readTree(type))
                return false;
        }
    }

    // Versions 7 to 13 have four bytes here that are not used; skipping them puts the cursor on
    // the object count.
    if (v >= 7 && v <= 13 && !parser.Skip(4))
        return false;

    std::int32_t objectCount;
    if (!parser.Read(objectCount))
        return false;
    // An 8-byte or 4-byte local ID plus start, size and type ID at 4 bytes each: 20 or 16 bytes.
    // Padding and version-specific extras are left out, since the check needs only a minimum.
    const std::size_t minimumObjectSize = v >= 14 ? 8 + 12 : 4 + 12;
    if (!parser.CheckCount(objectCount, minimumObjectSize))
        return false;
    m_Objects.reserve(std::size_t(objectCount));
    for (std::int32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo info{};
        if (v >= 14)
        {
            // Padding comes before the ID, counted from the start of the metadata: a cursor at
            // offset 13 skips 3 bytes and reads at 16.
            if (!parser.Align4() || !parser.Read(info.localID))
                return false;
        }
        else
        {
            std::int32_t localID;
            if (!parser.Read(localID))
                return false;
            info.localID = localID;
        }
        if (!parser.Read(info.byteStart) || !parser.Read(info.byteSize) || !parser.Read(info.typeID))
            return false;
        // -1 means no script. For versions up to 10 it stays so until
        // ExtractScriptTypesFromObjects fills it in, which is why the two stored bytes are skipped
        // below.
        info.scriptTypeIndex = -1;
        if (v < 17)
        {
            if (!parser.Read(info.classID))
                return false;
            if (v >= 11)
            {
                if (!parser.Read(info.scriptTypeIndex))
                    return false;
            }
            else if (!parser.Skip(2))
            {
                return false;
            }
            // Only versions 15 and 16 store this byte in the object record. Older ones leave it at
            // the zero set by the initializer, and newer ones take it from the type.
            if ((v == 15 || v == 16) && !parser.Read(info.stripped))
                return false;
        }
        else
        {
            // The type ID is an index here and comes from the file, so it is checked before use.
            if (info.typeID < 0 || std::size_t(info.typeID) >= typeFacts.size())
                return false;
            const TypeFacts& facts = typeFacts[std::size_t(info.typeID)];
            info.classID = std::int16_t(facts.classID);
            info.scriptTypeIndex = facts.scriptTypeIndex;
            info.stripped = facts.stripped;
        }
        // The sums are 64-bit so that large stored values cannot wrap past the checks. With a
        // byteStart of 100, a size of 50 and a data offset of 4096, start is 4196 and the object
        // ends at 4246, which must not exceed m_ObjectLimit.
        const std::uint64_t start = std::uint64_t(info.byteStart) + m_DataOffset;
        const std::uint64_t end = std::uint64_t(info.byteStart) + info.byteSize;
        if (end > 0xFFFFFFFFull || start + info.byteSize > m_ObjectLimit || start > 0xFFFFFFFFull)
            return false;
        // The binary searches need increasing ids.
        if (!m_Objects.empty() && m_Objects.back().localID >= info.localID)
            return false;
        // From here on byteStart counts from the start of the file, with the data offset included,
        // so readers add m_ReadOffset and nothing else.
        info.byteStart = std::uint32_t(start);
        m_Objects.push_back(info);
    }

    // Without type trees the bytes can be decoded only by the engine's own layout, so the version
    // has to match exactly. Files with trees can be read field by field instead; empty files and
    // builtin resources are exempt.
    if (!m_Objects.empty() && !m_EnableTypeTree && (m_LoadFlags & kLoadFlagBuiltinResources) == 0 &&
        !CheckEngineVersion())
    {
        LogError(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                        m_Path.c_str(), kOrvanVersionString, m_EngineVersion.c_str()));
        return false;
    }

    if (v >= 11)
    {
        std::int32_t scriptCount;
        // A file index of 4 bytes plus a local ID of 8 or 4 bytes, again without padding.
        if (!parser.Read(scriptCount) || !parser.CheckCount(scriptCount, v >= 14 ? 12 : 8))
            return false;
        m_ScriptTypes.resize_initialized(std::size_t(scriptCount));
        for (LocalSerializedObjectIdentifier& script : m_ScriptTypes)
        {
            if (!parser.Read(script.localSerializedFileIndex))
                return false;
            if (v >= 14)
            {
                if (!parser.Align4() || !parser.Read(script.localIdentifierInFile))
                    return false;
            }
            else
            {
                std::int32_t localID;
                if (!parser.Read(localID))
                    return false;
                script.localIdentifierInFile = localID;
            }
        }
    }

    std::int32_t externalCount;
    if (!parser.Read(externalCount) || !parser.CheckCount(externalCount, v >= 5 ? 22 : 1))
        return false;
    m_Externals.resize(std::size_t(externalCount));
    for (std::int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier& external = m_Externals[std::size_t(i)];
        // This string and the one after the loop are not kept, but they must be read past, and a
        // missing terminator still fails the parse.
        if (v >= 6 && !parser.ReadString(nullptr))
            return false;
        if (v >= 5)
        {
            for (std::uint32_t& word : external.guid)
            {
                if (!parser.Read(word))
                    return false;
            }
            if (!parser.Read(external.type))
                return false;
        }
        if (!parser.ReadString(&external.pathName))
            return false;
    }

    if (v >= 5 && !parser.ReadString(nullptr))
        return false;
    return true;
}

// When the stored string contains a line feed, only the part after it counts and must equal the
// build revision; the text before it is ignored. Otherwise the whole string must equal the engine
// version.
bool SerializedFile::CheckEngineVersion() const
{
    const char* stored = m_EngineVersion.c_str();
    if (const char* lineFeed = std::strchr(stored, '\n'))
        return std::strcmp(lineFeed + 1, kEngineBuildRevision) == 0;
    // Files before version 7 have no version string, which never matches.
    return m_Version >= 7 && std::strcmp(stored, kOrvanVersionString) == 0;
}

// Rebuilds the script table by reading the m_Script reference out of the stored bytes of each
// script behaviour. It needs the type's tree to find the field, and one object that cannot be
// resolved fails the whole file.
bool SerializedFile::ExtractScriptTypesFromObjects()
{
    for (SerializedObjectInfo& info : m_Objects)
    {
        if (info.classID != kMonoBehaviourClassID)
            continue;
        auto failed = [] {
            LogError("Script extraction failure");
            return false;
        };
        auto type = m_Types.find(info.typeID);
        if (type == m_Types.end() || type->second.m_OldType == nullptr)
            return failed();
        std::uint64_t offset = 0;
        bool found = false;
        // Adds up the sizes of the fields before m_Script. A 12-byte field and then a 1-byte field
        // with the align flag give 12, 13 and, after rounding, 16.
        for (TypeTreeIterator child = type->second.m_OldType->Root().Children(); !child.IsNull(); child = child.Next())
        {
            if (std::strcmp(child.Name(), "m_Script") == 0)
            {
                found = true;
                break;
            }
            const TypeTreeNode& node = child.GetNode();
            // A negative size gives no fixed length to add, so the position of what follows cannot
            // be computed from the tree alone.
            if (node.m_ByteSize < 0)
                return failed();
            offset += std::uint64_t(node.m_ByteSize);
            if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
                offset = (offset + 3) & ~std::uint64_t(3);
        }
        // The reference takes 8 bytes, a file index and a local ID, and must lie inside the
        // object.
        if (!found || offset + 8 > info.byteSize)
            return failed();
        std::int32_t pair[2];
        m_Reader->ReadRange(pair, m_ReadOffset + info.byteStart + offset, sizeof(pair));
        // ReadRange delivers raw bytes, so the swap that a transfer would do is done by hand.
        if (m_BigEndian)
        {
            SwapEndianBytes(pair[0]);
            SwapEndianBytes(pair[1]);
        }
        const LocalSerializedObjectIdentifier script{pair[0], pair[1]};
        // Behaviours with the same script share one table entry, so a second one gets the existing
        // index.
        auto it = std::find(m_ScriptTypes.begin(), m_ScriptTypes.end(), script);
        if (it == m_ScriptTypes.end())
        {
            m_ScriptTypes.push_back(script);
            it = m_ScriptTypes.end() - 1;
        }
        info.scriptTypeIndex = std::int16_t(it - m_ScriptTypes.begin());
    }
    return true;
}

void SerializedFile::PatchRemappedClassIDs()
{
    static constexpr std::uint32_t kDefaultResourcesGUID[4] = {0, 0, 14, 0};
    for (SerializedObjectInfo& info : m_Objects)
    {
        // Only classID is rewritten. typeID keeps the stored value, so the type table lookup still
        // works, and for files keyed by class ID the two then differ, which sends ReadObject to
        // the stored tree if there is one.
        switch (info.classID)
        {
            case 241: info.classID = 240; break;
            case 243: info.classID = 273; break;
            case 245: info.classID = 272; break;
            case 1012: info.classID = 1011; break;
            default: break;
        }
        if (info.classID != kMonoBehaviourClassID || info.scriptTypeIndex < 0 ||
            std::size_t(info.scriptTypeIndex) >= m_ScriptTypes.size())
            continue;
        // File indices are one-based: 1 stands for m_Externals[0], while zero or less names no
        // external and is passed over.
        const LocalSerializedObjectIdentifier& script = m_ScriptTypes[std::size_t(info.scriptTypeIndex)];
        if (script.localSerializedFileIndex <= 0 || script.localIdentifierInFile != 12000 ||
            std::size_t(script.localSerializedFileIndex - 1) >= m_Externals.size())
            continue;
        const FileIdentifier& external = m_Externals[std::size_t(script.localSerializedFileIndex - 1)];
        if (std::memcmp(external.guid, kDefaultResourcesGUID, sizeof(kDefaultResourcesGUID)) == 0 ||
            std::strcmp(external.pathName.c_str(), "library/orvan default resources") == 0)
        {
            // The object stops being a script behaviour, so its script index is cleared as well;
            // otherwise GetProduceData would still report a script for it.
            info.classID = 218;
            info.scriptTypeIndex = -1;
        }
    }
}

const SerializedObjectInfo* SerializedFile::FindObject(LocalIdentifierInFileType localID) const
{
    // Tries the last hit and its successor first, so loading objects in file order rarely needs
    // the binary search. Relaxed order is enough because the value is only a hint: the index is
    // checked against the table and the ID compared, so a stale one costs time, not correctness.
    const std::size_t last = m_LastFoundObject.load(std::memory_order_relaxed);
    for (std::size_t i = last; i < last + 2 && i < m_Objects.size(); ++i)
    {
        if (m_Objects[i].localID == localID)
        {
            m_LastFoundObject.store(i, std::memory_order_relaxed);
            return &m_Objects[i];
        }
    }
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                               [](const SerializedObjectInfo& info, LocalIdentifierInFileType id) {
                                   return info.localID < id;
                               });
    // lower_bound gives the first ID not below the wanted one, so a gap in the IDs must be told
    // apart from a hit.
    if (it == m_Objects.end() || it->localID != localID)
        return nullptr;
    m_LastFoundObject.store(std::size_t(it - m_Objects.begin()), std::memory_order_relaxed);
    return &*it;
}

int SerializedFile::GetClassID(LocalIdentifierInFileType localID) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    return info != nullptr ? info->classID : -1;
}

// Null means either an unknown ID or a type stored without a tree. The tree belongs to the file
// and dies with it.
const TypeTree* SerializedFile::GetTypeTree(LocalIdentifierInFileType localID) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    if (info == nullptr)
        return nullptr;
    auto type = m_Types.find(info->typeID);
    return type != m_Types.end() ? type->second.m_OldType : nullptr;
}

LocalIdentifierInFileType SerializedFile::GetHighestID() const
{
    // The table is sorted, so the last entry has the highest ID; an empty file gives 0.
    return m_Objects.empty() ? 0 : m_Objects.back().localID;
}

bool SerializedFile::GetProduceData(LocalIdentifierInFileType localID, SerializedProduceData& out) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    if (info == nullptr)
        return false;
    out.classID = info->classID;
    // The index -1 tells the caller that there is no script. An unknown ID returns earlier and
    // leaves out untouched.
    out.script = LocalSerializedObjectIdentifier{-1, 0};
    if (info->scriptTypeIndex >= 0 && std::size_t(info->scriptTypeIndex) < m_ScriptTypes.size())
        out.script = m_ScriptTypes[std::size_t(info->scriptTypeIndex)];
    out.label = m_ObjectLabel;
    return true;
}

void SerializedFile::GetAllFileIDs(dynamic_array<LocalIdentifierInFileType>& out) const
{
    for (const SerializedObjectInfo& info : m_Objects)
    {
        const RTTI* rtti = FindRTTIByClassID(info.classID);
        // Lists only objects whose class is registered and has a factory. IDs are appended, so
        // earlier contents of out remain.
        if (rtti != nullptr && rtti->factory != nullptr)
            out.push_back(info.localID);
    }
}

void SerializedFile::GetClassIDsInFile(ClassIDSet& out) const
{
    for (const SerializedObjectInfo& info : m_Objects)
    {
        // The set has a fixed range, so class IDs outside it are left out.
        if (info.classID >= 0 && info.classID < kClassIDSetSize)
            out.Set(info.classID);
    }
}

void SerializedFile::ReadObject(LocalIdentifierInFileType localID, int mode, bool persistent,
                                const TypeTree** outTypeTree, bool* outSafeRead, Object& object)
{
    if (outSafeRead != nullptr)
        *outSafeRead = false;
    // An unknown ID leaves the object and outTypeTree untouched, with outSafeRead already false.
    const SerializedObjectInfo* info = FindObject(localID);
    if (info == nullptr)
        return;
    // operator[] adds an empty entry when the type ID has none, so this can change the map; such
    // an entry has no tree and leads to a stream read.
    SerializedType& type = m_Types[info->typeID];

    // -1 means not compared yet, 0 that the stored layout equals the engine's, 1 that it differs.
    // The first object read of a type decides for later ones. When the two IDs differ the state
    // stays -1, which leads to the stored tree just as 1 does.
    if (m_EnableTypeTree && type.m_TypeTreeState == -1 && info->classID == info->typeID)
    {
        if (type.m_OldType == nullptr)
        {
            type.m_TypeTreeState = 1;
        }
        else
        {
            TypeTree engineTree(kMemTempAlloc);
            TypeTreeBuildTransfer build(engineTree, m_ReadFlags | kTypeTreeCompareFlag, &object,
                                        std::int32_t(FindRTTIByClassID(object.GetClassID()) != nullptr
                                                         ? FindRTTIByClassID(object.GetClassID())->size
                                                         : 0));
            object.TransferTypeTree(build);
            // Equal trees allow the faster stream read, which follows the engine's field order
            // without looking at the stored names.
            type.m_TypeTreeState = IsTypeTreeEqual(engineTree.Root(), type.m_OldType->Root()) ? 0 : 1;
        }
    }

    TransferInstructionFlags flags = m_ReadFlags | kReadWriteFromSerializedFile;
    if (m_BigEndian)
        flags |= kSwapEndianess;
    if (mode == 1)
        flags |= kTransferFlagLoadingThread;
    object.SetIsPersistent(persistent);

    const std::uint64_t start = m_ReadOffset + info->byteStart;
    const std::uint64_t size = info->byteSize;
    // Every reader gets the companion images: a class whose bulk bytes lie
    // there must find them however its data is read.
    ResourceImageGroup images{m_ResourceImages};
    // A stream read is used when there is no stored tree or when it proved equal. Otherwise the
    // tree guides the read, since the stored fields may differ from those the object has now.
    if (type.m_OldType != nullptr && type.m_TypeTreeState != 0)
    {
        TypeTreeReadTransfer transfer;
        transfer.SetUserData(&images);
        CachedReader& reader =
            transfer.BeginReading(type.m_OldType->Root(), std::int64_t(start), std::int64_t(size), flags, m_ObjectLabel);
        reader.BeginRead(m_Reader.get(), start, size);
        // Fields that the stored tree lacks are not filled by the transfer, so the object is reset
        // first and they do not keep earlier contents.
        object.Reset();
        object.TransferSafeRead(transfer);
        const std::uint64_t read = reader.EndRead() - start;
        // Only an overrun counts as an error here. The stream reads below must consume exactly the
        // stored size, because they assume identical layouts: 96 of 100 bytes is reported there
        // but not here.
        if (read > size)
            ReportMismatchedSerialization(info->classID, size, read, object);
        if (outSafeRead != nullptr)
            *outSafeRead = true;
    }
    else if (m_BigEndian)
    {
        StreamReadSwapTransfer transfer(flags, m_ObjectLabel);
        transfer.SetUserData(&images);
        transfer.GetCachedReader().BeginRead(m_Reader.get(), start, size);
        object.TransferStreamedSwapRead(transfer);
        const std::uint64_t read = transfer.GetCachedReader().EndRead() - start;
        if (read != size)
            ReportMismatchedSerialization(info->classID, size, read, object);
    }
    else
    {
        StreamReadTransfer transfer(flags, m_ObjectLabel);
        transfer.SetUserData(&images);
        transfer.GetCachedReader().BeginRead(m_Reader.get(), start, size);
        object.TransferStreamedRead(transfer);
        const std::uint64_t read = transfer.GetCachedReader().EndRead() - start;
        if (read != size)
            ReportMismatchedSerialization(info->classID, size, read, object);
    }

    // The caller gets a pointer into this file's type table, or null without a tree, and must not
    // free it.
    if (outTypeTree != nullptr)
        *outTypeTree = type.m_OldType;
    if ((m_ReadFlags & kLoadFlagBuiltinResources) != 0)
        object.SetHideFlags(kAllHideFlags);
}

// Only logs: the object keeps whatever was read. The message carries its instance ID so that the
// log entry can be traced to it.
void SerializedFile::ReportMismatchedSerialization(int classID, std::uint64_t expected, std::uint64_t read,
                                                   Object& object)
{
    std::string message;
    if (classID == kMonoBehaviourClassID)
    {
        std::string script = "script unknown or not yet loaded";
        // The class the behaviour was bound to when produced: looking its
        // script up again could load objects inside this read.
        IScriptBehaviourSupport& support = GetScriptBehaviourSupport();
        // The cast is valid only for components, so the base class is checked first; other objects
        // keep the "unknown" text.
        const ScriptingClassPtr klass = object.IsDerivedFrom(kComponentClassID)
                                            ? support.GetBehaviourScriptClass(static_cast<Orvan::Component&>(object))
                                            : nullptr;
        if (klass != nullptr)
            script = "probably " + support.ScriptingClassGetName(klass) + "?";
        message = Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes "
                         "but expected %d bytes)\nDid you #ifdef ORVAN_EDITOR a section of your serialized properties "
                         "in any of your scripts?",
                         script.c_str(), int(read), int(expected));
    }
    else
    {
        message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                         ClassIDToName(classID), int(read), int(expected));
    }
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, object.GetInstanceID());
}
