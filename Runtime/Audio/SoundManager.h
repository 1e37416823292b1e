#pragma once
// Sound instances, their handles and the sound manager.
//
// A SoundHandle::Instance wraps one library sound with its load state, the
// resource it came from and the channels playing it. SoundHandle is the
// counted handle clips hold; its control block outlives the instance, so a
// handle to a disposed instance reads null. SoundManager files instances in
// three lists (loading, loaded, disposed), shares them between requests,
// starts plays that waited for a load and destroys instances nobody holds.
//
// Thread contract: main thread only; every operation starts with the
// main-thread guard (AudioMainThreadGuard).

#include "Platform/Audio/Sound.h"
#include "Runtime/Core/Files/StreamedResource.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class SoundHandle;
class SoundChannel;
class SoundChannelInstance;
class SampleClip;

// Logs "Function %s may only be called from main thread!" and stops the
// process off the main thread, unless the native tests run.
void AudioMainThreadGuard(const char* signature);

// The user data installed on library sounds and channels: a type tag (the
// CRC-32 of the type's signature text), the object and the text.
struct SoundUserDataGeneric
{
    std::uint32_t m_Tag = 0;
    void* m_Object = nullptr;
    const char* m_TypeText = nullptr;

    static const char* InstanceTypeText();
    static const char* ChannelTypeText();
    static std::uint32_t InstanceTag();
    static std::uint32_t ChannelTag();
};

// The weak control block of instances and channels.
struct SoundWeakData
{
    std::atomic<int> m_Count{1};
    void* m_Target = nullptr;
};

class SoundHandle
{
public:
    enum LoadState
    {
        kLoadStateNone = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };

    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    SoundChannel CreateChannel(bool paused);
    bool IsStreamedFromResource() const;
    void ReleaseFromClip();

    Instance* operator->() const;
    Instance* GetInstance() const { return operator->(); }
    bool IsNull() const { return GetInstance() == nullptr; }

private:
    SoundWeakData* m_Data = nullptr;
};

class SoundHandle::Instance
{
public:
    explicit Instance(AudioKit::MODE mode, SampleClip* clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void Dispose();
    void ReleaseIfNotReferenced();

    // Queries (0 unless loaded).
    LoadState GetLoadState() const { return m_LoadState; }
    unsigned GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    float GetFrequency() const;
    SampleClip* GetClip() const { return m_Clip; }
    bool GetData(float* destination, unsigned frames, unsigned offset) const;
    bool SetData(const float* source, unsigned frames, unsigned offset);

    // Fields, in the order the layer documents them.
    std::list<Instance*>* m_List = nullptr;
    std::list<Instance*>::iterator m_Link;
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    std::list<SoundChannelInstance*> m_Channels;
    AudioKit::Sound* m_FSB = nullptr;
    AudioKit::Sound* m_Sound = nullptr;
    LoadState m_LoadState = kLoadStateNone;
    AudioKit::MODE m_Mode = 0;
    SampleClip* m_Clip = nullptr;
    std::uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    std::list<SoundChannelInstance*> m_PendingChannels;
    Instance* m_CloneNext = this;
    Instance* m_ClonePrevious = this;
    int m_LoadUpdates = 0;
    bool m_Disposed = false;
    SoundWeakData* m_WeakData = nullptr;

private:
    friend class SoundHandle;
    void CutWeakPointer();
    void LeaveCloneRing();
};

using SoundHandleAPI = SoundHandle::Instance;

enum : std::uint32_t
{
    kSoundFlagShared = 1u << 0,
    kSoundFlagInstancePerPlay = 1u << 1,
};

class SoundManager
{
public:
    // Waits of FlushDisposedSounds: the default waits 10 ms of the engine's
    // clock (GetTimeSinceStartup); tests count.
    using WaitFunction = void (*)();

    explicit SoundManager(AudioKit::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, AudioKit::MODE mode, std::uint32_t flags,
                          SampleClip* clip, bool forceNew);
    AudioKit::RESULT CreateSoundInternal(const char* nameOrData, AudioKit::MODE mode, AudioKit::CREATESOUNDEXINFO* exinfo,
                                         SoundHandle& handle, std::uint32_t flags, SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, std::uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                   std::uint32_t flags, int subSoundIndex, SoundHandle::LoadState state);
    // Makes a library sound for an instance; 37 for a null out pointer. A
    // failure is logged unless logFailure is clear (a download's sound,
    // whose name is the adapter rather than a text, retries quietly).
    AudioKit::RESULT CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, AudioKit::MODE mode,
                                         SampleClip* clip, unsigned length, unsigned fileOffset,
                                         AudioKit::CREATESOUNDEXINFO* exinfo, bool logFailure = true);

    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    void UnloadClip(SampleClip* clip);
    void RegisterModifiedClip(SampleClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    AudioKit::System* GetSystem() const { return m_System; }
    void SetWaitFunction(WaitFunction wait) { m_Wait = wait; }

    std::list<SoundChannelInstance*> m_Channels;
    std::list<SoundHandle::Instance*> m_LoadingSounds;
    std::list<SoundHandle::Instance*> m_LoadedSounds;
    std::list<SoundHandle::Instance*> m_DisposedSounds;
    int m_NumLoading = 0;
    int m_NumLoaded = 0;
    int m_NumDisposed = 0;
    int m_NumDisposedLoading = 0;
    std::vector<SampleClip*> m_ModifiedClips;

private:
    void MoveTo(SoundHandle::Instance* instance, std::list<SoundHandle::Instance*>& list);
    void DestroyInstance(SoundHandle::Instance* instance);
    // Starts the pending channels of a loaded instance; true when every one
    // of them had been stopped.
    bool StartPending(SoundHandle::Instance* instance);

    AudioKit::System* m_System;
    WaitFunction m_Wait;
};

// The audio manager's sound manager; null while the library is closed.
SoundManager* GetSoundManager();
void SetSoundManager(SoundManager* manager);
