#pragma once
// SerializedFileWriter: a file tool (never linked into the player) that
// writes serialized files from engine objects through their stream-write
// and type-tree-build transfers. It writes format version 17 by default and
// the older layouts the reader must read (metadata at the end before 9,
// recursive type trees, 32-bit local ids before 14, the stripped byte of 15
// and 16, script types, the external reference variants), with or without
// type trees, little- or big-endian, with object starts aligned; a few
// knobs damage the result on purpose for negative tests.
//
// References between objects of the file are written as {0, local id}; a
// behaviour's script becomes one of the file's script types (declare the
// script first);
// references to other objects must be mapped with MapReference first
// (unmapped ones are written as null). One thread; while Add* runs, the
// writer is the process's file reference resolver.

#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Serialization/FileReferenceResolver.h"
#include "Runtime/Serialization/SerializedFileFormat.h"
#include "Runtime/Serialization/TypeTree.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Object;

struct SerializedWriterOptions
{
    int version = kMaxSerializedFileVersion;
    bool typeTrees = true;
    bool bigEndian = false;
    // Object starts (and the data offset) are multiples of this.
    std::uint32_t objectAlignment = 8;
    std::string engineVersion = kOrvanVersionString;
    std::int32_t targetPlatform = kSerializedFileTargetPlatform;

    // Damage, for negative tests.
    std::uint32_t headerVersionOverride = 0; // written into the header when not 0
    std::int64_t lastObjectSizeDelta = 0;    // added to the last object's stored byte size
    std::int32_t externalCountOverride = -1; // stored instead of the real count when not -1
    std::int32_t objectCountOverride = -1;   // stored instead of the real count when not -1
    // Stored layout hash of the type of each class id listed (all zero
    // for the others), for the bundle compatibility checks.
    std::map<int, std::array<std::uint32_t, 4>> typeHashes;

};

class SerializedFileWriter final : public IFileReferenceResolver
{
public:
    explicit SerializedFileWriter(const SerializedWriterOptions& options = SerializedWriterOptions());
    ~SerializedFileWriter();
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    // Declares the object's local id before any object is written, so that
    // references between objects of the file resolve whatever the order.
    void DeclareObject(const Object& object, LocalIdentifierInFileType localID);
    // References to the instance id are written as the reference.
    void MapReference(int instanceID, FileReference reference);

    // The object's data (stream write) and type tree (type-tree build).
    // Objects are stored in increasing local-id order whatever the order
    // of the calls. False when the object's data cannot be converted to the
    // file's byte order or layout by its own tree; the writer then fails
    // (Build gives no bytes, WriteToFile false).
    bool AddObject(Object& object, LocalIdentifierInFileType localID);
    // Data and tree given by the caller (the tree may be null).
    void AddRawObject(LocalIdentifierInFileType localID, int classID, std::vector<std::uint8_t> data,
                      const TypeTree* tree, std::int16_t scriptTypeIndex = -1, std::uint8_t stripped = 0);
    // Returns the local file index of the reference (1, 2, ...).
    int AddExternal(const std::string& pathName, const std::uint32_t guid[4] = nullptr, std::int32_t type = 0);
    void AddScriptType(std::int32_t localFileIndex, LocalIdentifierInFileType localID);
    // The script type of a behaviour whose script the reference names, added
    // on first use: behaviours of different scripts store different fields,
    // so each script needs its own type (and tree) in the file.
    std::int16_t ScriptTypeIndex(const FileReference& script);

    // Empty when the writer failed or the file would not fit the format's
    // 32-bit sizes.
    std::vector<std::uint8_t> Build() const;
    bool WriteToFile(const std::string& path) const;

    int FileRefToInstanceID(const FileReference& reference) override;
    FileReference InstanceIDToFileRef(int instanceID) override;

private:
    struct PendingObject
    {
        int classID;
        std::int16_t scriptTypeIndex;
        std::uint8_t stripped;
        std::vector<std::uint8_t> data;
        std::shared_ptr<TypeTree> tree; // shared: one tree per type
    };
    struct External
    {
        std::string pathName;
        std::uint32_t guid[4];
        std::int32_t type;
    };

    std::vector<std::uint8_t> BuildMetadata(std::uint32_t dataOffset,
                                            const std::vector<std::uint32_t>& objectStarts) const;

    SerializedWriterOptions m_Options;
    std::map<LocalIdentifierInFileType, PendingObject> m_Objects;
    std::map<int, FileReference> m_References;
    // By class id and script type: each script's behaviours have their own.
    std::map<std::pair<int, std::int16_t>, std::shared_ptr<TypeTree>> m_TreesByType;
    std::vector<External> m_Externals;
    std::vector<LocalSerializedObjectIdentifier> m_ScriptTypes;
    bool m_Failed = false;
};

// Rewrites natively written object data by walking it with its type tree
// (arrays by their stored counts, alignment after flagged fields): swaps
// every multi-byte value when asked, drops the alignment padding unless
// asked to keep it. False (data unchanged) when the data does not match.
bool ConvertObjectDataByTypeTree(const TypeTree& tree, std::vector<std::uint8_t>& data, bool swap,
                                 bool keepAlignment);

// Writes a companion resource file (".resG" or ".res" beside the file).
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
