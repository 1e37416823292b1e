#pragma once
// Public types of the pools and the main-thread message queue, for headers
// that only name them.

class AtomicNodePool;
class MemoryPool;
class MemoryPoolRegistry;
class MessageLoopCommand;
class MessageLoopQueue;
class VersionedHandlePool;
class WeakPtrSharedData;
