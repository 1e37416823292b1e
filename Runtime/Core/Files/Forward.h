#pragma once
// Public types of the asynchronous file reads, for headers that only name them.

struct AsyncReadCommand;
struct AsyncReadSeam;
struct StreamedResource;
class AsyncReadManager;
class CachedFileSlots;
