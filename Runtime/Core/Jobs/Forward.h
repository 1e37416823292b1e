#pragma once
// Public types of the job system, for headers that only name them.

struct BlockRange;
struct CombinedJobFence;
struct JobFence;
struct JobGroup;
struct JobInfo;
class BlockRangeBuilder;
class JobBatchDispatcher;
class JobQueue;
class WakeSemaphore;
