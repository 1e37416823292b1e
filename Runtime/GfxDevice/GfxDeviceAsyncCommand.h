#pragma once
// One asynchronous render command record (ExecuteAsync): the device stores
// itself in the record, runs the command's function with it, then calls its
// completion. The argument record is shared between threads and reference
// counted; the device drops its reference through ReleaseAsyncCommandArg.

#include "Runtime/Core/Containers/ThreadSharedObject.h"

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

    virtual void OnComplete() {}

    GfxDevice* device = nullptr;
    Arg* argument = nullptr;
};
