#pragma once
// Public types of the serialization layer, for headers that only name them.

#include <cstdint>

class AwakeFromLoadQueue;

// Block caches and cursors.
class CacheReaderBase;
class CacheWriterBase;
class CachedReader;
class CachedWriter;
class FileCacherRead;
class MemoryCacheReader;
class MemoryCacheWriter;
class MemoryCacherReadBlocks;
class BlockMemoryCacheWriter;

// The six transfer visitors, in the slot order of Object.
class StreamWriteTransfer;
class StreamReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class StreamReadSwapTransfer;
class TypeTreeReadTransfer;

class GenerateIDFunctor;
class IFileReferenceResolver;
struct FileReference;
struct StreamingInfo;
struct ResourceImage;
struct ResourceImageGroup;

// Type trees.
class TypeTree;
class TypeTreeIterator;
struct TypeTreeNode;
class CommonStringTable;

template <class T>
struct SerializeTraits;

using TransferInstructionFlags = std::uint32_t;
using TransferMetaFlags = std::uint32_t;

// Relocatable blobs and the GPU program record.
template <class T>
class OffsetPtr;
class BlobWriter;
struct BlobReference;
class GpuProgramData;
struct GpuProgramChannels;
struct ShaderKeywordSet;
class ShaderKeywordMap;

// The preload thread and asynchronous load operations.
class AsyncOperation;
class PreloadManagerOperation;
class PreloadManager;
class IntegrationQueue;
class LoadOperation;
class UnloadUnusedAssetsOperation;
