/*
 * Collects objects as bytes plus type trees and lays them out as one serialized file in the chosen
 * format version. Adding an engine object runs its stream-write transfer while this writer answers
 * reference lookups, then builds or reuses the tree for its class and script type, and rewrites
 * the bytes through that tree when byte order or padding must change. Building assembles header,
 * metadata and object data without changing the writer. References are resolved during the add, so
 * whatever an object refers to has to be declared or mapped before that object is added.
 */
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Appends values in the byte order of the file.
class ByteSink
{
public:
    // The caller passes the bigEndian option as swap, so native order is taken to be
    // little-endian.
    explicit ByteSink(bool swap) : m_Swap(swap) {}

    // The width written is sizeof(T), so callers cast to the exact field type. A bare size() would
    // otherwise write as many bytes as std::size_t has.
    template <class T>
    void Put(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
    }
    void PutString(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        m_Bytes.push_back(0);
    }
    void PutBytes(const std::uint8_t* bytes, std::size_t size) { m_Bytes.insert(m_Bytes.end(), bytes, bytes + size); }
    // Pads relative to the start of this sink, not of the finished file.
    void Align4()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }
    std::vector<std::uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
    bool m_Swap;
};

// The header words written with this are big-endian whatever the byte order of the rest:
// 0x01020304 gives the bytes 01 02 03 04. The four bytes have to exist already, as nothing is
// appended.
void PutBigEndian32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    out[offset] = std::uint8_t(value >> 24);
    out[offset + 1] = std::uint8_t(value >> 16);
    out[offset + 2] = std::uint8_t(value >> 8);
    out[offset + 3] = std::uint8_t(value);
}

// Every size and offset of the format is 32-bit.
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFu;

// Rounds up to a multiple, which need not be a power of two: with alignment 8, 13 becomes 20 / 8 *
// 8 = 16, and 16 stays 16. An alignment of 0 or 1 leaves the value alone, which also keeps 0 out
// of the division. The arithmetic is 64-bit so that callers can compare the result with
// kMaxFileSize before narrowing it.
std::uint64_t AlignUp64(std::uint64_t value, std::uint32_t alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}


// Copies one field of natively written data to out, swapping multi-byte
// values when asked and dropping the alignment padding when asked.
bool ConvertNode(const TypeTreeIterator& node, const std::vector<std::uint8_t>& in, std::size_t& position,
                 std::vector<std::uint8_t>& out, bool swap, bool keepAlignment)
{
    const TypeTreeNode& info = node.GetNode();
    TypeTreeIterator child = node.Children();
    if (info.m_IsArray != 0)
    {
        // "size" then "data" repeated.
        if (child.IsNull() || child.Next().IsNull() || position + 4 > in.size())
            return false;
        // The count is read from the native input before the call below converts it, because the
        // copy in out may already be byte-swapped.
        std::int32_t count;
        std::memcpy(&count, in.data() + position, 4);
        if (!ConvertNode(child, in, position, out, swap, keepAlignment) || count < 0)
            return false;
        // One element node describes all the elements, so it is walked again for each of them
        // while position moves on. A count of 0 leaves just the count in the output.
        const TypeTreeIterator element = child.Next();
        for (std::int32_t i = 0; i < count; ++i)
        {
            if (!ConvertNode(element, in, position, out, swap, keepAlignment))
                return false;
        }
    }
    else if (child.IsNull())
    {
        // A leaf is copied by the size its node records. A negative size cannot be copied, so the
        // walk fails.
        const std::int32_t size = info.m_ByteSize;
        if (size < 0 || position + std::size_t(size) > in.size())
            return false;
        const std::size_t at = out.size();
        out.insert(out.end(), in.begin() + std::ptrdiff_t(position), in.begin() + std::ptrdiff_t(position + size));
        // Only leaves of 2, 4 or 8 bytes count as numbers: 01 00 00 00 becomes 00 00 00 01. Leaves
        // of other sizes keep their byte order.
        if (swap && (size == 2 || size == 4 || size == 8))
            std::reverse(out.begin() + std::ptrdiff_t(at), out.end());
        position += std::size_t(size);
    }
    else
    {
        for (; !child.IsNull(); child = child.Next())
        {
            if (!ConvertNode(child, in, position, out, swap, keepAlignment))
                return false;
        }
    }
    if ((info.m_MetaFlag & kAlignBytesFlag) != 0)
    {
        // The input is native data and has its padding in either case, so position always skips
        // it; only the output padding is optional. For example, a flagged array of five single
        // bytes starting at 0 ends at 4 + 5 = 9 and position moves to 12, while out grows to 12 or
        // stays at 9.
        position = (position + 3) & ~std::size_t(3);
        if (keepAlignment)
            out.resize((out.size() + 3) & ~std::size_t(3), 0);
    }
    return true;
}
} // namespace

bool ConvertObjectDataByTypeTree(const TypeTree& tree, std::vector<std::uint8_t>& data, bool swap,
                                  bool keepAlignment)
{
    // The result is built aside and swapped in at the end, so a walk that fails halfway leaves the
    // caller's bytes as they were.
    std::vector<std::uint8_t> out;
    out.reserve(data.size());
    std::size_t position = 0;
    // The walk has to end exactly at the end of the data. Leftover bytes mean that tree and data
    // disagree, even if every node could be read.
    if (!ConvertNode(tree.Root(), data, position, out, swap, keepAlignment) || position != data.size())
        return false;
    data.swap(out);
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

SerializedFileWriter::SerializedFileWriter(const SerializedWriterOptions& options) : m_Options(options) {}

SerializedFileWriter::~SerializedFileWriter() = default;

void SerializedFileWriter::DeclareObject(const Object& object, LocalIdentifierInFileType localID)
{
    // File index 0 means this file; externals start at 1. Declaring the same instance again
    // replaces its earlier reference.
    m_References[object.GetInstanceID()] = FileReference{0, localID};
}

void SerializedFileWriter::MapReference(int instanceID, FileReference reference)
{
    m_References[instanceID] = reference;
}

int SerializedFileWriter::FileRefToInstanceID(const FileReference& reference)
{
    // The map is keyed the other way round, so this is a linear search. If several instances share
    // a reference, the lowest instance id is returned, and 0 if none has it.
    for (const auto& [instanceID, mapped] : m_References)
    {
        if (mapped.fileIndex == reference.fileIndex && mapped.localID == reference.localID)
            return instanceID;
    }
    return 0;
}

FileReference SerializedFileWriter::InstanceIDToFileRef(int instanceID)
{
    auto it = m_References.find(instanceID);
    return it != m_References.end() ? it->second : FileReference{};
}

bool SerializedFileWriter::AddObject(Object& object, LocalIdentifierInFileType localID)
{
    DeclareObject(object, localID);
    // The resolver is global to the process. The previous one is put back once both transfers have
    // run, and before the conversion that can return early.
    IFileReferenceResolver* previous = GetFileReferenceResolver();
    SetFileReferenceResolver(this);

    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer write(kReadWriteFromSerializedFile);
    write.GetCachedWriter().BeginWrite(&cache);
    object.TransferStreamedWrite(write);
    (void)write.GetCachedWriter().FinishWrite();

    // A behaviour's script is one of the file's script types; objects of
    // one class and script type share one type (and one tree) in the file.
    std::int16_t scriptTypeIndex = -1;
    if (const auto* behaviour = dynamic_cast<const MonoBehaviour*>(&object))
    {
        // The script is looked up like any other reference. If it was not declared or mapped, the
        // local id is 0 and the object keeps script type -1.
        const FileReference script = InstanceIDToFileRef(behaviour->GetScriptInstanceID());
        if (script.localID != 0)
            scriptTypeIndex = ScriptTypeIndex(script);
    }
    // Indexing creates an empty entry for a new class and script type, and the first such object
    // fills it. Later objects reuse that tree, also for converting their own data, so objects
    // sharing a key must have the same layout.
    std::shared_ptr<TypeTree>& tree = m_TreesByType[{object.GetClassID(), scriptTypeIndex}];
    if (tree == nullptr)
    {
        tree = std::make_shared<TypeTree>(kMemTempAlloc);
        TypeTreeBuildTransfer build(*tree, kReadWriteFromSerializedFile);
        object.TransferTypeTree(build);
    }
    SetFileReferenceResolver(previous);

    PendingObject pending{object.GetClassID(), scriptTypeIndex, 0, std::vector<std::uint8_t>(buffer.begin(), buffer.end()), tree};
    // Version 3 trees cannot record alignment, so their data has none.
    const bool keepAlignment = m_Options.version != 3 || !m_Options.typeTrees;
    // Data its own tree cannot walk would be stored in the wrong byte order
    // or layout: the writer refuses the object and fails its output.
    if ((m_Options.bigEndian || !keepAlignment) &&
        !ConvertObjectDataByTypeTree(*tree, pending.data, m_Options.bigEndian, keepAlignment))
    {
        // The failure is permanent: adding further objects does not clear it, and Build checks it
        // before anything else.
        m_Failed = true;
        return false;
    }
    // An object added under a local id already in use replaces the earlier one.
    m_Objects[localID] = std::move(pending);
    return true;
}

void SerializedFileWriter::AddRawObject(LocalIdentifierInFileType localID, int classID, std::vector<std::uint8_t> data,
                                        const TypeTree* tree, std::int16_t scriptTypeIndex, std::uint8_t stripped)
{
    std::shared_ptr<TypeTree> copy;
    if (tree != nullptr)
    {
        // The nodes and strings are copied, so the caller's tree need not outlive this call. The
        // data gets no conversion here, so it must already be in the byte order and layout of the
        // file.
        copy = std::make_shared<TypeTree>(kMemTempAlloc);
        copy->Nodes() = tree->Nodes();
        copy->StringBuffer() = tree->StringBuffer();
    }
    m_Objects[localID] = PendingObject{classID, scriptTypeIndex, stripped, std::move(data), copy};
}

int SerializedFileWriter::AddExternal(const std::string& pathName, const std::uint32_t guid[4], std::int32_t type)
{
    External external{pathName, {}, type};
    // Without a guid the four words stay zero from the initializer above.
    if (guid != nullptr)
        std::memcpy(external.guid, guid, sizeof(external.guid));
    m_Externals.push_back(external);
    // The size after the append is the new entry's one-based index, so the first external gets 1
    // and 0 stays free for this file.
    return int(m_Externals.size());
}

void SerializedFileWriter::AddScriptType(std::int32_t localFileIndex, LocalIdentifierInFileType localID)
{
    // The position in this list is the script type index stored with objects, so the order of the
    // calls matters. Duplicates are not merged here.
    m_ScriptTypes.push_back(LocalSerializedObjectIdentifier{localFileIndex, localID});
}

std::int16_t SerializedFileWriter::ScriptTypeIndex(const FileReference& script)
{
    const LocalSerializedObjectIdentifier identifier{script.fileIndex, script.localID};
    // Returns the position of the first equal entry, or appends one. With two entries present, a
    // new script gets index 2 and asking for it again gives 2 as well.
    auto found = std::find(m_ScriptTypes.begin(), m_ScriptTypes.end(), identifier);
    if (found == m_ScriptTypes.end())
        found = m_ScriptTypes.insert(m_ScriptTypes.end(), identifier);
    return std::int16_t(found - m_ScriptTypes.begin());
}

std::vector<std::uint8_t> SerializedFileWriter::BuildMetadata(std::uint32_t dataOffset,
                                                              const std::vector<std::uint32_t>& objectStarts) const
{
    // The version decides which fields exist and how wide they are, so the order of the writes
    // below is the format itself. objectStarts holds one absolute offset per object, in the order
    // of m_Objects.
    const int v = m_Options.version;
    ByteSink sink(m_Options.bigEndian);
    if (v >= 7)
        sink.PutString(m_Options.engineVersion);
    if (v >= 8)
        sink.Put(m_Options.targetPlatform);

    // One type per class (and from 17 on per script type), in order of first appearance; its key is the
    // position from 17 on and the class id before.
    std::vector<const PendingObject*> types;
    // Filled here and read again in the object table, where each object names its type.
    std::map<LocalIdentifierInFileType, std::int32_t> typeOfObject;
    for (const auto& [localID, object] : m_Objects)
    {
        // The first object of a type stands for all of them: its tree, and from 17 on its stripped
        // byte, are the ones written for the type. Before 17 script types are not compared, so
        // objects of one class share a single entry.
        std::size_t index = 0;
        while (index < types.size() && (types[index]->classID != object.classID ||
                                        (v >= 17 && types[index]->scriptTypeIndex != object.scriptTypeIndex)))
            ++index;
        if (index == types.size())
            types.push_back(&object);
        typeOfObject[localID] = v >= 17 ? std::int32_t(index) : object.classID;
    }

    auto putTree = [&](const PendingObject& object) {
        dynamic_array<std::uint8_t> tree(kMemTempAlloc);
        // An object without a tree still gets an empty one written, so that the type entry keeps
        // its form.
        if (object.tree != nullptr)
            WriteTypeTree(*object.tree, tree, v, m_Options.bigEndian);
        else
            WriteTypeTree(TypeTree(kMemTempAlloc), tree, v, m_Options.bigEndian);
        sink.PutBytes(tree.data(), tree.size());
    };

    if (v < 13)
    {
        // Before 13 the type list exists only to carry trees: without them the count is 0 and no
        // entries follow. From 13 on, the entries are written either way, after a byte telling
        // whether trees are included.
        sink.Put(std::int32_t(m_Options.typeTrees ? types.size() : 0));
        if (m_Options.typeTrees)
        {
            for (const PendingObject* type : types)
            {
                sink.Put(std::int32_t(type->classID));
                putTree(*type);
            }
        }
    }
    else
    {
        sink.Put(std::uint8_t(m_Options.typeTrees ? 1 : 0));
        sink.Put(std::int32_t(types.size()));
        for (const PendingObject* type : types)
        {
            sink.Put(std::int32_t(type->classID));
            bool isScript = type->classID < 0;
            if (v >= 17)
            {
                sink.Put(type->stripped);
                sink.Put(type->scriptTypeIndex);
                isScript = type->classID == kMonoBehaviourClassID;
            }
            if (isScript)
            {
                // Script types carry four extra words ahead of the type's own hash, written as
                // zero. Before 17 a negative class id marks them; from 17 on the MonoBehaviour
                // class id does.
                for (int i = 0; i < 4; ++i)
                    sink.Put(std::uint32_t(0));
            }
            const auto hash = m_Options.typeHashes.find(type->classID);
            for (int i = 0; i < 4; ++i)
                sink.Put(hash != m_Options.typeHashes.end() ? hash->second[std::size_t(i)] : std::uint32_t(0));
            if (m_Options.typeTrees)
                putTree(*type);
        }
    }

    if (v >= 7 && v <= 13)
        sink.Put(std::uint32_t(0));

    // The override changes the stored number only; every object is still written below.
    sink.Put(m_Options.objectCountOverride != -1 ? m_Options.objectCountOverride : std::int32_t(m_Objects.size()));
    std::size_t index = 0;
    for (const auto& [localID, object] : m_Objects)
    {
        if (v >= 14)
        {
            sink.Align4();
            sink.Put(std::int64_t(localID));
        }
        else
        {
            sink.Put(std::int32_t(localID));
        }
        std::uint32_t size = std::uint32_t(object.data.size());
        // The last object is the one with the highest local id. Only its recorded size changes,
        // not its data.
        if (index + 1 == m_Objects.size())
            size = std::uint32_t(std::int64_t(size) + m_Options.lastObjectSizeDelta);
        // From 9 on, starts are stored relative to the data offset: an object at 4104 with data at
        // 4096 is stored as 8. Older versions store the offset from the start of the file.
        sink.Put(std::uint32_t(objectStarts[index] - (v >= 9 ? dataOffset : 0)));
        sink.Put(size);
        // This is the position in the type list from 17 on. Before that it is the class id, which
        // is followed by a 16-bit class id as well.
        sink.Put(typeOfObject[localID]);
        if (v < 17)
        {
            sink.Put(std::int16_t(object.classID));
            sink.Put(std::int16_t(v >= 11 ? object.scriptTypeIndex : 0));
            if (v == 15 || v == 16)
                sink.Put(object.stripped);
        }
        ++index;
    }

    if (v >= 11)
    {
        sink.Put(std::int32_t(m_ScriptTypes.size()));
        for (const LocalSerializedObjectIdentifier& script : m_ScriptTypes)
        {
            sink.Put(script.localSerializedFileIndex);
            if (v >= 14)
            {
                sink.Align4();
                sink.Put(std::int64_t(script.localIdentifierInFile));
            }
            else
            {
                sink.Put(std::int32_t(script.localIdentifierInFile));
            }
        }
    }

    sink.Put(m_Options.externalCountOverride != -1 ? m_Options.externalCountOverride
                                                   : std::int32_t(m_Externals.size()));
    for (const External& external : m_Externals)
    {
        // Each external begins with an empty string from version 6 on, which takes one zero byte.
        if (v >= 6)
            sink.PutString("");
        if (v >= 5)
        {
            for (std::uint32_t word : external.guid)
                sink.Put(word);
            sink.Put(external.type);
        }
        sink.PutString(external.pathName);
    }
    if (v >= 5)
        sink.PutString("");
    return std::move(sink.Bytes());
}

std::vector<std::uint8_t> SerializedFileWriter::Build() const
{
    if (m_Failed)
        return {};
    const int v = m_Options.version;
    std::vector<std::uint8_t> file(kSerializedFileHeaderSize, 0);
    std::vector<std::uint32_t> starts;
    const std::uint32_t alignment = m_Options.objectAlignment;

    if (v >= 9)
    {
        // Metadata size does not depend on the object starts, so measure it
        // with placeholders first.
        std::vector<std::uint32_t> placeholder(m_Objects.size(), 0);
        // The starts are fixed-width words and the alignment inside the metadata depends only on
        // positions within it, so zeros give the same size as the real values. The data offset
        // needs that size before any start can be known.
        const std::size_t metadataSize = BuildMetadata(0, placeholder).size();
        const std::uint64_t wideDataOffset = AlignUp64(kSerializedFileHeaderSize + metadataSize, alignment);
        if (wideDataOffset > kMaxFileSize)
            return {};
        const std::uint32_t dataOffset = std::uint32_t(wideDataOffset);
        std::uint64_t position = dataOffset;
        for (const auto& [localID, object] : m_Objects)
        {
            position = AlignUp64(position, alignment);
            if (position > kMaxFileSize)
                return {};
            // Each start is checked before it is narrowed to 32 bits. The end of the last object
            // is checked after the loop.
            starts.push_back(std::uint32_t(position));
            position += object.data.size();
        }
        if (position > kMaxFileSize)
            return {};
        const std::vector<std::uint8_t> metadata = BuildMetadata(dataOffset, starts);
        file.insert(file.end(), metadata.begin(), metadata.end());
        file.resize(dataOffset, 0);
        std::size_t index = 0;
        for (const auto& [localID, object] : m_Objects)
        {
            // Fills the gap up to the aligned start with zeros. This can only grow the file, as
            // each start was computed at or after the end of the object before it.
            file.resize(starts[index++], 0);
            file.insert(file.end(), object.data.begin(), object.data.end());
        }
        // The header was reserved as zeros and is filled in last, when the sizes are known:
        // metadata size at 0, file size at 4, version at 8, and from version 9 on data offset at
        // 12 and byte order at 16.
        PutBigEndian32(file, 0, std::uint32_t(metadata.size()));
        PutBigEndian32(file, 12, dataOffset);
        file[16] = m_Options.bigEndian ? 1 : 0;
    }
    else
    {
        // Before 9 the objects follow the header directly and the metadata comes last, so the
        // starts are known at once and no measuring pass is needed.
        for (const auto& [localID, object] : m_Objects)
        {
            const std::uint64_t start = AlignUp64(file.size(), alignment);
            if (start + object.data.size() > kMaxFileSize)
                return {};
            file.resize(start, 0);
            starts.push_back(std::uint32_t(start));
            file.insert(file.end(), object.data.begin(), object.data.end());
        }
        const std::vector<std::uint8_t> metadata = BuildMetadata(0, starts);
        if (file.size() + 1 + metadata.size() > kMaxFileSize)
            return {};
        file.push_back(m_Options.bigEndian ? 1 : 0);
        file.insert(file.end(), metadata.begin(), metadata.end());
        // The byte order flag sits just before the metadata and is counted in its size, hence the
        // 1.
        PutBigEndian32(file, 0, std::uint32_t(metadata.size() + 1));
    }
    PutBigEndian32(file, 4, std::uint32_t(file.size()));
    PutBigEndian32(file, 8, m_Options.headerVersionOverride != 0 ? m_Options.headerVersionOverride : std::uint32_t(v));
    return file;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    const std::vector<std::uint8_t> bytes = Build();
    // An empty result means Build failed, so the path is not opened and a file already there is
    // kept.
    return !bytes.empty() && WriteBytes(path, bytes);
}
