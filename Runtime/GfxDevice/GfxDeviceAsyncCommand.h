#pragma once
// One asynchronous render command record (ExecuteAsync): the device stores
// itself in the record, runs the command's function with it, then calls its
// completion. The argument record is shared between threads and reference
// counted; the device drops its reference through ReleaseAsyncCommandArg.

#include "Runtime/Core/Containers/ThreadSharedObject.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>
#include <utility>

class GfxDevice;

struct GfxDeviceAsyncCommand
{
    // Argument records of the render loops and shadow jobs derive from it.
    class Arg : public ThreadSharedObject
    {
    };

    // The record of one chunk of a command's work.
    using ArgScratch = GfxDeviceAsyncCommand;

    GfxDeviceAsyncCommand() = default;
    virtual ~GfxDeviceAsyncCommand() = default;

    virtual void AfterExecute() {}

    GfxDevice* device = nullptr;
    Arg* argument = nullptr;
};

// Chunk records live only for the ExecuteAsync call that runs them: they are made and
// freed under the job-temporary label.
template <class Scratch, class... Args>
Scratch* NewAsyncCommandScratch(Args&&... args)
{
    void* memory = LabelledNew(sizeof(Scratch), kMemTempJobAlloc, int(alignof(Scratch)), __FILE__, __LINE__);
    return new (memory) Scratch(std::forward<Args>(args)...);
}

template <class Scratch>
void DeleteAsyncCommandScratch(Scratch* scratch)
{
    if (scratch == nullptr)
        return;
    scratch->~Scratch();
    LabelledFree(scratch, kMemTempJobAlloc);
}
