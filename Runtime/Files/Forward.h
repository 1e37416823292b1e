#pragma once
// Public types of the file-system layer, by name only.

#include <cstdint>

class FileAccessor;
class FileAccessorHandler;
class FileEntry;
class FileSystem;
class FileSystemHandler;
class File;
class HandlerChain;
class IFile;
class LocalFileSystemHandler;
class LocalFileSystemPosix;
class LocalFileSystemiPhone;
class ReadWriteLock;
struct FileEnumerationRecord;
struct PlayerDataArchiveFactory;
// Memory files, the "mem:/" and "res:" handlers, the download object.
class AssetCatalogFileSystemHandler;
class BackgroundJobQueue;
class IFileAdapter;
class MemoryFile;
class MemoryFileData;
class MemoryFileSystem;
class MemoryWWW;
class MultiBlocksMemoryFileData;
class RingBufferMemoryFileData;
class SingleBlockMemoryFileData;
class WWW;
struct WWWBundleStreamInterface;

enum class RecursionMode : std::uint8_t;
