/*
 * Carries a bundle from an archive path to a registered AssetBundle object in two stages joined by
 * m_ArchiveReader. OpenArchive sets that pointer; CompleteOnMainThread later picks it up, loads
 * the serialized files and passes the reader to the bundle object. Until that handover the
 * operation owns the reader and the data path, and its destructor disposes of both; afterwards
 * they belong to the bundle. A result set in the first stage makes the second one release the
 * archive and stop.
 */
#include "Runtime/Files/AssetBundleLoadOperation.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Files/AssetBundleCompatibility.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Player/SceneUnloading.h"
#include "Runtime/Serialization/PersistentManager.h"

#include <memory>

namespace
{
constexpr std::uint64_t kCRCChunkSize = 32768;
constexpr std::uint32_t kBundleFileLoadFlags = 256;

// Takes the pointer by reference so the caller's copy is cleared too, which makes a second call
// harmless. The label has to match the one OpenArchive allocates with.
void DestroyReader(ArchiveStorageReader*& reader)
{
    if (reader != nullptr)
        reader->Release(kMemFile);
    reader = nullptr;
}
} // namespace

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(std::string bundleName)
    : m_BundleName(std::move(bundleName))
{
    // The caller's reference and the one its feeder holds until it is done.
    AddRef();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    // The reader goes first because it may still use the archive inside the folder that is deleted
    // below.
    ReleaseArchive();
    if (m_DataPath.empty())
        return;
    // A cached folder outlives the operation and just loses its in-use mark; an uncached one was
    // temporary and is deleted. After a successful load the path is empty, so neither happens.
    if (m_DataPathIsCached)
        GetCachingManager().ReleaseEntryInUse(m_DataPath);
    else
        DeleteFileOrDirectory(m_DataPath.c_str());
}

// Uses nothing but its arguments, so a message can be built without an operation. Codes outside
// the table get the internal error text.
std::string AssetBundleLoadFromAsyncOperation::FormatResultMessage(std::int32_t code, const char* bundleName)
{
    switch (code)
    {
    case kAssetBundleLoadNone:
        return std::string();
    case kAssetBundleLoadCancelled:
        return Format("Cancelled loading AssetBundle '%s'.", bundleName);
    case kAssetBundleLoadInvalidCRC:
        return Format("AssetBundle '%s' has invalid crc!", bundleName);
    case kAssetBundleLoadCacheFailure:
        return Format("Failed to initialize cache for the AssetBundle '%s'.", bundleName);
    case kAssetBundleLoadNotValidBundle:
        return Format("The '%s' file is not a valid AssetBundle.", bundleName);
    case kAssetBundleLoadNoSerializedData:
        return Format("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", bundleName);
    case kAssetBundleLoadNotCompatible:
        return Format("The AssetBundle '%s' can't be loaded because it was not built with the right version or build "
                      "target.",
                      bundleName);
    case kAssetBundleLoadAlreadyLoaded:
        return Format("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is "
                      "already loaded.",
                      bundleName);
    case kAssetBundleLoadReadFailure:
        return Format("Failed to read data for the AssetBundle '%s'.", bundleName);
    case kAssetBundleLoadConversionFailure:
        return Format("Failed to decompress data for the AssetBundle '%s'.", bundleName);
    default:
        return Format("The AssetBundle '%s' can't be loaded because of internal error.", bundleName);
    }
}

void AssetBundleLoadFromAsyncOperation::SetResult(std::int32_t code, const char* text)
{
    // The test and the store happen under one lock, so of two threads failing at once exactly one
    // sets the code and its text stays paired with it.
    Mutex::AutoLock lock(m_ResultMutex);
    if (m_Result.load(std::memory_order_acquire) != kAssetBundleLoadNone)
        return;
    if (code != kAssetBundleLoadNone)
        m_ResultText = text != nullptr ? std::string(text) : FormatResultMessage(code, m_BundleName.c_str());
    // Stored after the text is written and while the mutex is held: a thread that sees the code
    // and calls GetResultString waits for the lock and gets the finished text.
    m_Result.store(code, std::memory_order_seq_cst);
}

std::string AssetBundleLoadFromAsyncOperation::GetResultString() const
{
    Mutex::AutoLock lock(m_ResultMutex);
    return m_ResultText;
}

// A failure counts as done at once, even if the preload queue has not finished with the operation.
bool AssetBundleLoadFromAsyncOperation::IsDone() const
{
    return GetResult() != kAssetBundleLoadNone || PreloadManagerOperation::IsDone();
}

// Works on a local reader and replaces m_ArchiveReader only once the new archive has opened and
// needs no conversion. Returns of 1, and of -1 for a failed open, therefore leave an earlier
// reader in place and set no result; the caller has to act on them.
int AssetBundleLoadFromAsyncOperation::OpenArchive(const char* path, std::uint64_t offset)
{
    ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
    if (reader == nullptr)
        return -1;
    const int result = reader->InitializeFromPath(path, offset);
    // An archive with an incomplete directory, or with compressed blocks that can only be
    // streamed, cannot serve reads at arbitrary offsets, so it is reported as needing conversion.
    if (result == 0 && (!reader->IsDirectoryComplete() || reader->HasStreamedCompressedBlocks()))
    {
        DestroyReader(reader);
        return 1;
    }
    if (result == 0)
    {
        ReleaseArchive();
        m_ArchiveReader = reader;
        // VerifyCRC reads through m_ArchiveReader, so the member is assigned before the check and
        // the file is closed after it.
        if (VerifyCRC())
        {
            m_ArchiveReader->CloseFile();
            return 0;
        }
        // The member holds the same pointer, so ReleaseArchive destroys the reader and the local
        // copy must not be used again. VerifyCRC has already set the result.
        reader = nullptr;
        ReleaseArchive();
        return -1;
    }
    DestroyReader(reader);
    return -1;
}

void AssetBundleLoadFromAsyncOperation::ReleaseArchive()
{
    DestroyReader(m_ArchiveReader);
}

// Checksums the uncompressed content in order, one chunk at a time, so memory use does not grow
// with the bundle. With 70000 bytes the reads are 32768, 32768 and 4464. An expected value of 0
// means no check was asked for.
bool AssetBundleLoadFromAsyncOperation::VerifyCRC()
{
    if (m_ExpectedCRC == 0)
        return true;
    std::uint64_t total = 0;
    for (const ArchiveBlockEntry& block : m_ArchiveReader->GetBlocks())
        total += block.uncompressedSize;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kCRCChunkSize]);
    std::uint32_t crc = CRC32Init();
    for (std::uint64_t offset = 0; offset < total;)
    {
        const std::uint64_t want = std::min<std::uint64_t>(kCRCChunkSize, total - offset);
        std::uint64_t got = 0;
        // A failed or empty read ends the loop, which also prevents spinning on an offset that no
        // longer moves. The checksum of the bytes read so far is then compared, so a truncated
        // archive is reported as a CRC mismatch.
        if (!m_ArchiveReader->Read(offset, want, buffer.get(), &got) || got == 0)
            break;
        crc = CRC32Update(crc, buffer.get(), std::size_t(got));
        offset += got;
    }
    crc = CRC32Finalize(crc);
    if (crc == m_ExpectedCRC)
        return true;
    const std::string text = Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                    m_ExpectedCRC, crc, m_BundleName.c_str());
    SetResult(kAssetBundleLoadInvalidCRC, text.c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::CompleteOnMainThread()
{
    if (LoadArchiveFiles())
        return;
    const std::int32_t code = GetResult();
    // Cancelling is a request rather than an error, so it is not logged.
    if (code != kAssetBundleLoadNone && code != kAssetBundleLoadCancelled)
    {
        const std::string text = GetResultString();
        ReportLogEntry(text.c_str(), 0, "", 0, kLogModeError, 0);
    }
}

// Expects the archive to be mounted and leaves the reader itself alive for the destructor. Files
// are unloaded before the archive is removed, because their streams are read through it. The
// loaded test matters when LoadStream failed midway and the later files were never opened.
void AssetBundleLoadFromAsyncOperation::UnloadArchiveFiles(const std::vector<std::string>& files)
{
    PersistentManager& persistentManager = GetPersistentManager();
    for (const std::string& file : files)
    {
        if (persistentManager.IsStreamLoaded(file.c_str()))
            persistentManager.UnloadStream(file.c_str(), true);
    }
    GetAssetBundleFileSystem().RemoveArchive(m_ArchiveReader);
}

// Checks everything that can be checked before mounting, so early failures have nothing to undo.
// Once AddArchive has run, each failure here must go through UnloadArchiveFiles.
bool AssetBundleLoadFromAsyncOperation::LoadArchiveFiles()
{
    if (GetResult() != kAssetBundleLoadNone)
    {
        ReleaseArchive();
        return false;
    }
    if (m_ArchiveReader == nullptr)
        return false;

    const ArchiveNodes& nodes = m_ArchiveReader->GetNodes();
    // An archive without nodes has no first node to name its folder.
    if (nodes.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }
    const std::string& firstNode = nodes[0].path;
    // The prefix and the mount path come from the same first node so that they agree. A first node
    // "CAB-1" gives the prefix "CAB-1/" and the file path "CAB-1/CAB-1" below the bundle root.
    m_ArchiveReader->SetNodePathPrefix(GetArchiveDirectoryName(firstNode).c_str());
    const std::string mountPath = GetArchiveMountPath(firstNode);
    std::vector<std::string> files;
    for (const ArchiveNodeEntry& node : nodes)
    {
        if ((node.flags & kNodeSerializedFile) != 0)
            files.push_back(PathJoin(mountPath, node.path));
    }
    if (files.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }

    PersistentManager& persistentManager = GetPersistentManager();
    {
        // Held from the already-loaded test to the last check, so no other thread can load a
        // stream of the same path in between.
        Mutex::AutoLock lock(persistentManager.GetMutex());
        for (const std::string& file : files)
        {
            if (persistentManager.IsStreamLoaded(file.c_str()))
            {
                SetResult(kAssetBundleLoadAlreadyLoaded);
                return false;
            }
        }
        GetAssetBundleFileSystem().AddArchive(m_ArchiveReader);
        for (const std::string& file : files)
        {
            if (!persistentManager.LoadStream(file.c_str(), file.c_str(), kBundleFileLoadFlags, 0, -1))
            {
                SetResult(kAssetBundleLoadNotCompatible);
                UnloadArchiveFiles(files);
                return false;
            }
        }
        // Runs after all files are loaded, and the first mismatch rejects the whole bundle.
        if ((m_CompatibilityChecks & kAssetBundleCheckTypeHashes) != 0)
        {
            std::string text;
            for (const std::string& file : files)
            {
                if (!CheckAssetBundleTypeHashes(file.c_str(), m_BundleName.c_str(), text))
                {
                    SetResult(kAssetBundleLoadNotCompatible, text.c_str());
                    UnloadArchiveFiles(files);
                    return false;
                }
            }
        }
    }
    return CreateAssetBundleObject(files);
}

// Expects the files to be loaded and the list not to be empty, as LoadArchiveFiles ensures. Takes
// over the reader whether or not the checks pass.
bool AssetBundleLoadFromAsyncOperation::CreateAssetBundleObject(const std::vector<std::string>& files)
{
    PersistentManager& persistentManager = GetPersistentManager();
    const char* firstFile = files.front().c_str();
    AssetBundle* bundle = nullptr;
    // The bundle object is looked for under local ids 1 and 2 of the first file; the first id with
    // the right class decides.
    for (LocalIdentifierInFileType localID : {1, 2})
    {
        if (persistentManager.GetClassIDFromPathAndLocalID(firstFile, localID) != AssetBundle::kClassID)
            continue;
        Object* object = DereferenceInstanceID(persistentManager.InstanceIDFromPathAndLocalID(firstFile, localID));
        bundle = ObjectCast<AssetBundle>(object);
        break;
    }
    // Files without a bundle object still load: an empty one is made to own the archive and be
    // registered.
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(Produce(AssetBundle::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
        bundle->Reset();
        bundle->FinishLoad(AwakeFromLoadMode(4));
        bundle->m_RuntimeCompatibility = 0;
    }

    // From here the bundle owns the archive and the data path. Clearing the members keeps the
    // destructor from releasing them a second time, and the explicit clear is needed because a
    // moved-from string has no guaranteed content.
    bundle->SetArchiveStorage(std::exchange(m_ArchiveReader, nullptr));
    bundle->SetDataPath(std::move(m_DataPath), m_DataPathIsCached);
    m_DataPath.clear();
    m_DataPathIsCached = false;

    std::string text;
    bool passed = true;
    if ((m_CompatibilityChecks & kAssetBundleCheckRuntimeCompatibility) != 0)
        passed = CheckAssetBundleRuntimeCompatibility(*bundle, m_BundleName.c_str(), text);
    // Skipped when the previous check failed, so the text keeps describing the first cause. The
    // lock covers the use of the SerializedFile pointer.
    if (passed && (m_CompatibilityChecks & kAssetBundleCheckClassVersions) != 0)
    {
        Mutex::AutoLock lock(persistentManager.GetMutex());
        if (const SerializedFile* file = persistentManager.GetSerializedFile(firstFile))
        {
            ClassIDSet classes;
            file->GetClassIDsInFile(classes);
            passed = CheckAssetBundleClassVersions(*bundle, classes, m_BundleName.c_str(), text);
        }
    }
    // Registration comes last, so a rejected bundle never becomes visible to lookups by name or
    // scene.
    if (passed)
    {
        GetAssetBundleManager().AddAssetBundle(*bundle);
        m_AssetBundleInstanceID = bundle->GetInstanceID();
        return true;
    }
    SetResult(kAssetBundleLoadNotCompatible, text.c_str());
    // UnloadArchiveFiles no longer fits because m_ArchiveReader is null by now; the files are
    // unloaded through the bundle, before the object is destroyed.
    UnloadAssetBundleFiles(*bundle, true);
    DestroyObjectHighLevel(bundle);
    return false;
}
