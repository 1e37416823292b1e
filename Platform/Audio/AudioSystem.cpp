/*
 * Runs the engine's settings, the life cycle of its output, the graph of groups and DSP units, and
 * the reverbs. Settings are stored first; init then builds output, mixer, root unit, master group
 * and voices from them, and close takes these down while other groups and units not yet released
 * outlive it. m_Lock guards the graph against the mixer thread, so the create, release and system
 * callbacks run outside it. Cut connections wait in m_Retired and units to be released in
 * m_Deferred; update frees both once the current block has ended.
 */
#include "Platform/Audio/AudioSystem.h"
#include "Platform/Audio/VoiceInternal.h"

#include "Platform/Audio/AudioKitInternal.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/ChannelGroup.h"
#include "Platform/Audio/DSP.h"
#include "Platform/Audio/SoundLoader.h"

#include <algorithm>
#include <cstring>

namespace AudioKit
{
namespace
{
// Bounds that setSoftwareFormat checks, both ends included.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;
constexpr int kMaxInputChannels = 16;
} // namespace

// Only allocates and registers the system; settings can still be changed until init. On ERR_MEMORY
// the caller's pointer is null.
RESULT System_Create(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = LibraryNew<System>(MEMORY_NORMAL);
    return *system != nullptr ? OK : ERR_MEMORY;
}

System::System() : m_SystemId(RegisterSystemId(this)) {}
System::~System()
{
    UnregisterSystemId(m_SystemId);
}

// Tears down everything the system still owns, then the system itself. The order matters: close
// stops the loader and the rendering first, sounds go next, and connections are cut before the
// units at their ends are freed.
RESULT System::release()
{
    close();
    // The loop relies on each sound's release taking it out of m_Sounds; otherwise it would not
    // end.
    while (!m_Sounds.empty())
        m_Sounds.back()->release();
    std::vector<ChannelGroup*> groups;
    std::vector<DSP*> units;
    std::vector<Reverb*> reverbs;
    {
        // The lists are swapped into locals so that the freeing below can run without the lock,
        // which FinishRelease takes itself.
        std::lock_guard<std::mutex> guard(m_Lock);
        groups.swap(m_Groups);
        units.swap(m_Units);
        reverbs.swap(m_Reverbs);
        // Every connection goes first, so no unit is freed while another
        // still points at it.
        for (ChannelGroup* group : groups)
            DisconnectLocked(group->m_Head, true, true);
        for (DSP* unit : units)
            DisconnectLocked(unit, true, true);
    }
    for (ChannelGroup* group : groups)
    {
        FreeUnit(group->m_Head);
        LibraryDelete(group, MEMORY_NORMAL);
    }
    // Also runs each unit's release callback, which may call back into the system, so the lock
    // must not be held here.
    for (DSP* unit : units)
        FinishRelease(unit);
    for (Reverb* reverb : reverbs)
        LibraryDelete(reverb, MEMORY_NORMAL);
    {
        // close has already emptied m_Retired, but cutting the groups and units above has filled
        // it again.
        std::lock_guard<std::mutex> guard(m_Lock);
        FreeRetiredLocked();
    }
    // The object is gone after this line, so no member may be touched any more.
    LibraryDelete(this, MEMORY_NORMAL);
    return OK;
}

// Makes the next count passes of one fault point answer result. With count 2 at FaultPoint::Init,
// two init calls that get as far as the check fail and the third goes through.
void System::injectFault(FaultPoint point, RESULT result, int count)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Faults[static_cast<int>(point)] = result;
    m_FaultCounts[static_cast<int>(point)] = count;
}

// Counts down one injected fault and returns it, or OK when none is left. Needs m_Lock held, since
// injectFault writes the same arrays under it.
RESULT System::TakeFault(FaultPoint point)
{
    const int index = static_cast<int>(point);
    if (m_FaultCounts[index] <= 0)
        return OK;
    --m_FaultCounts[index];
    return m_Faults[index];
}

// Settings -------------------------------------------------------------------

RESULT System::setOutput(int output)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Initialized)
        return ERR_INITIALIZED;
    if (output != OUTPUTTYPE_AUTODETECT && (output < OUTPUTTYPE_NOSOUND || output > OUTPUTTYPE_DEVICE))
        return ERR_INVALID_PARAM;
    m_OutputType = output;
    // The cached query output is of the former type and would answer for the wrong drivers.
    m_DriverQuery.reset();
    // A driver index has a meaning only within one output type, so setOutput has to come before
    // setDriver or the choice is lost.
    m_Driver = 0;
    return OK;
}

RESULT System::getOutput(int* output)
{
    if (output == nullptr)
        return ERR_INVALID_PARAM;
    // A live output answers for itself. Before init the requested value comes back, which may
    // still be AUTODETECT.
    std::lock_guard<std::mutex> guard(m_Lock);
    *output = m_Output != nullptr ? m_Output->GetOutputType() : m_OutputType;
    return OK;
}

// Finds the output that driver questions go to: the live one after init, else one made just for
// asking and kept in m_DriverQuery until setOutput or init drops it. On null, result holds the
// reason.
Output* System::DriverOutput(RESULT* result)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Since all driver questions pass through here, a GetNumDrivers fault also hits getDriverInfo,
    // getDriverCaps and setDriver.
    if (const RESULT fault = TakeFault(FaultPoint::GetNumDrivers); fault != OK)
    {
        *result = fault;
        return nullptr;
    }
    Output* output = m_Output.get();
    if (output == nullptr)
    {
        if (m_DriverQuery == nullptr)
            m_DriverQuery = CreateOutput(m_OutputType);
        output = m_DriverQuery.get();
    }
    *result = output != nullptr ? OK : ERR_OUTPUT_INIT;
    return output;
}

// Driver questions are asked of the output without the model lock: the
// device layer may take long to list its devices, and the mixer thread must
// not wait for it. The outputs themselves change only on the caller's thread
// (init, close, setOutput), like these questions.
RESULT System::getNumDrivers(int* numdrivers)
{
    if (numdrivers == nullptr)
        return ERR_INVALID_PARAM;
    *numdrivers = 0;
    RESULT result = OK;
    Output* output = DriverOutput(&result);
    if (output == nullptr)
        return result;
    *numdrivers = output->GetNumDrivers();
    return OK;
}

RESULT System::getDriverInfo(int id, char* name, int namelen, GUID* guid)
{
    RESULT result = OK;
    Output* output = DriverOutput(&result);
    if (output == nullptr)
        return result;
    return output->GetDriverInfo(id, name, namelen, guid);
}

RESULT System::getDriverCaps(int id, int* caps, int* controlpaneloutputrate, int* controlpanelspeakermode)
{
    RESULT result = OK;
    Output* output = DriverOutput(&result);
    if (output == nullptr)
        return result;
    return output->GetDriverCaps(id, caps, controlpaneloutputrate, controlpanelspeakermode);
}

// Before init this only notes the index, and init opens it. Afterwards it moves the running
// output, using the settings that init used.
RESULT System::setDriver(int driver)
{
    int count = 0;
    if (const RESULT result = getNumDrivers(&count); result != OK)
        return result;
    // With no drivers at all, index 0 is still accepted, so the default can be set again: count 0
    // allows 0, count 3 allows 0 to 2.
    if (driver < 0 || driver >= std::max(count, 1))
        return ERR_INVALID_PARAM;
    bool initialized = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        initialized = m_Initialized;
        if (!initialized)
            m_Driver = driver;
    }
    if (!initialized)
        return OK;
    // Running: move the output to the new driver; the mix goes on from the
    // same clock.
    StopOutput();
    // Close comes after Stop, which returns once no render runs, so the device is not taken away
    // under a block.
    m_Output->Close();
    const RESULT result = OpenOutput(driver);
    if (result != OK)
        return result;
    {
        // Stored only once the open has worked, so getDriver does not report a driver that was
        // refused.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Driver = driver;
    }
    return m_Output->Start(m_Mixer.get());
}

RESULT System::getDriver(int* driver)
{
    if (driver == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    *driver = m_Driver;
    return OK;
}

RESULT System::setSpeakerMode(int speakermode)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Initialized)
        return ERR_INITIALIZED;
    // Two different errors: a value outside the enum's range is a bad parameter, while a known
    // mode other than stereo is an unsupported speaker setup.
    if (speakermode < SPEAKERMODE_RAW || speakermode > SPEAKERMODE_SRS5_1_MATRIX)
        return ERR_INVALID_PARAM;
    // Only stereo is mixed.
    if (speakermode != SPEAKERMODE_STEREO)
        return ERR_INVALID_SPEAKER;
    m_SpeakerMode = speakermode;
    return OK;
}

RESULT System::getSpeakerMode(int* speakermode)
{
    if (speakermode == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    *speakermode = m_SpeakerMode;
    return OK;
}

RESULT System::setDSPBufferSize(unsigned bufferlength, int numbuffers)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Initialized)
        return ERR_INITIALIZED;
    if (bufferlength < 1 || bufferlength > 16384 || numbuffers < 1 || numbuffers > 16)
        return ERR_INVALID_PARAM;
    m_BufferLength = bufferlength;
    m_NumBuffers = numbuffers;
    return OK;
}

RESULT System::getDSPBufferSize(unsigned* bufferlength, int* numbuffers)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (bufferlength != nullptr)
        *bufferlength = m_BufferLength;
    if (numbuffers != nullptr)
        *numbuffers = m_NumBuffers;
    return OK;
}

RESULT System::setSoftwareFormat(int samplerate, int format, int numoutputchannels, int maxinputchannels,
                                 int resamplemethod)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Initialized)
        return ERR_INITIALIZED;
    // All checks come before the first assignment, so a refused call leaves every setting as it
    // was.
    if (samplerate < kMinRate || samplerate > kMaxRate || format < SOUND_FORMAT_NONE ||
        format > SOUND_FORMAT_PCMFLOAT || maxinputchannels < 0 || maxinputchannels > kMaxInputChannels ||
        resamplemethod < DSP_RESAMPLER_NOINTERP)
        return ERR_INVALID_PARAM;
    // Zero means no preference. Neither accepted value is stored, because the output is stereo in
    // both cases.
    if (numoutputchannels != 0 && numoutputchannels != 2)
        return ERR_INVALID_SPEAKER;
    m_SampleRate = samplerate;
    m_Format = format;
    // Zero keeps the present limit instead of forbidding input channels.
    if (maxinputchannels != 0)
        m_MaxInputChannels = maxinputchannels;
    m_Resampler = resamplemethod;
    return OK;
}

RESULT System::getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels,
                                 int* resamplemethod, int* bits)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (samplerate != nullptr)
        *samplerate = m_SampleRate;
    if (format != nullptr)
        *format = m_Format;
    if (numoutputchannels != nullptr)
        *numoutputchannels = m_OutputChannels;
    if (maxinputchannels != nullptr)
        *maxinputchannels = m_MaxInputChannels;
    if (resamplemethod != nullptr)
        *resamplemethod = m_Resampler;
    // Fixed at 32 whatever m_Format says, as blocks are mixed in float32.
    if (bits != nullptr)
        *bits = 32;
    return OK;
}

RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Initialized)
        return ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return ERR_INVALID_PARAM;
    m_SoftwareChannels = numsoftwarechannels;
    return OK;
}

RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    if (numsoftwarechannels == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    *numsoftwarechannels = m_SoftwareChannels;
    return OK;
}

// Unlike the DSP buffer size, this may be changed after init.
RESULT System::setStreamBufferSize(unsigned filebuffersize, unsigned filebuffersizetype)
{
    if (filebuffersize == 0)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_StreamBufferSize = filebuffersize;
    m_StreamBufferType = filebuffersizetype;
    return OK;
}

RESULT System::getStreamBufferSize(unsigned* filebuffersize, unsigned* filebuffersizetype)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (filebuffersize != nullptr)
        *filebuffersize = m_StreamBufferSize;
    if (filebuffersizetype != nullptr)
        *filebuffersizetype = m_StreamBufferType;
    return OK;
}

RESULT System::setFileSystem(FILE_OPENCALLBACK useropen, FILE_CLOSECALLBACK userclose, FILE_READCALLBACK userread,
                             FILE_SEEKCALLBACK userseek, FILE_ASYNCREADCALLBACK userasyncread,
                             FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign)
{
    (void)userasyncread;
    (void)userasynccancel;
    (void)blockalign;
    // Only the four synchronous callbacks are kept, and they are replaced as a set: passing null
    // for one clears it rather than keeping the old one.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_FileOpen = useropen;
    m_FileClose = userclose;
    m_FileRead = userread;
    m_FileSeek = userseek;
    return OK;
}

RESULT System::getVersion(unsigned* version)
{
    if (version == nullptr)
        return ERR_INVALID_PARAM;
    *version = kVersion;
    return OK;
}

// Life cycle -----------------------------------------------------------------

RESULT System::OpenOutput(int driver)
{
    return m_Output->Open(driver, m_SampleRate, m_OutputChannels, m_BufferLength, m_NumBuffers);
}

void System::StopOutput()
{
    if (m_Output != nullptr)
        m_Output->Stop();
}

// Builds the running system under the lock and starts the output last. Each early return after the
// output is created resets m_Output, so driver questions go back to the query output and init can
// be tried again.
RESULT System::init(int maxchannels, unsigned flags, void* extradriverdata)
{
    (void)flags;
    (void)extradriverdata;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Initialized)
            return ERR_INITIALIZED;
        if (maxchannels < 0)
            return ERR_INVALID_PARAM;
        // Checked after the state and parameter tests, so a call they refuse does not use up an
        // injected fault.
        if (const RESULT fault = TakeFault(FaultPoint::Init); fault != OK)
            return fault;
        m_DriverQuery.reset();
        m_Output = CreateOutput(m_OutputType);
        if (m_Output == nullptr)
            return ERR_OUTPUT_INIT;
        const int count = m_Output->GetNumDrivers();
        if (count <= 0)
        {
            m_Output.reset();
            return ERR_OUTPUT_INIT;
        }
        // The list may have shrunk since setDriver: index 3 chosen from four drivers falls back to
        // 0 when only two are left.
        if (m_Driver >= count)
            m_Driver = 0;
        if (const RESULT result = OpenOutput(m_Driver); result != OK)
        {
            m_Output.reset();
            return result;
        }
        m_MaxChannels = maxchannels;
        // The clock starts anew with each init, whereas setDriver leaves it running.
        m_DSPClock.store(0, std::memory_order_relaxed);
        m_Mixer = std::make_unique<Mixer>(this, m_BufferLength, m_OutputChannels);
        // The root is kept in m_Root alone and not in m_Units, which is why the capacity sums add
        // one for it.
        m_Root = LibraryNew<DSP>(MEMORY_NORMAL, this, DSP::Kind::Root);
        std::strcpy(m_Root->m_Description.name, "Output");
        AllocateBuffersLocked(m_Root);
        ChannelGroup* master = nullptr;
        m_Initialized = true;
        // m_Master is still null at this point, so CreateGroupLocked connects this group to the
        // root instead of below another group.
        CreateGroupLocked("master", &master);
        m_Master = master;
        m_Voices = std::make_unique<VoiceTable>(this, maxchannels);
        // Units can be created before init and, like groups, survive a close. They may have no
        // buffers yet, or buffers of a former block length.
        for (DSP* unit : m_Units)
            AllocateBuffersLocked(unit);
        for (ChannelGroup* group : m_Groups)
            AllocateBuffersLocked(group->m_Head);
        // Sized before the output starts, while no block can be using the plan's arrays.
        m_Mixer->EnsureCapacity(m_Units.size() + m_Groups.size() + 1, m_ConnectionCount + m_Units.size() + m_Groups.size() + 1);
        MarkGraphChanged();
    }
    // Start comes after the lock is released and the graph is complete, as rendering may begin at
    // once on another thread.
    return m_Output->Start(m_Mixer.get());
}

// Undoes init and does nothing when the system is not initialized, so release can call it in
// either state. Other groups and units stay allocated for a later init.
RESULT System::close()
{
    if (!m_Initialized)
        return OK;
    // Loader and output stop before the graph is touched; from then on no block reads the units
    // freed below.
    StopLoader();
    StopOutput();
    m_Output->Close();
    std::vector<DSP*> deferred;
    // Kept in a local because m_Master is cleared under the lock before the group itself is freed.
    ChannelGroup* master = m_Master;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        deferred = m_Deferred;
        m_Deferred.clear();
        // The master group belongs to the system: its children are left
        // without a parent, and the root goes.
        for (ChannelGroup* child : master->m_Children)
            child->m_Parent = nullptr;
        master->m_Children.clear();
        // Runs while m_Voices still exists, so the voices hear that their group is going.
        DestroyGroupLocked(master);
        DisconnectLocked(m_Root, true, true);
        m_Groups.erase(std::remove(m_Groups.begin(), m_Groups.end(), master), m_Groups.end());
        m_Master = nullptr;
        MarkGraphChanged();
    }
    FreeUnit(m_Root);
    m_Root = nullptr;
    FreeUnit(master->m_Head);
    LibraryDelete(master, MEMORY_NORMAL);
    // Outside the lock, because FinishRelease runs the unit's release callback and then locks for
    // itself.
    for (DSP* unit : deferred)
        FinishRelease(unit);
    {
        // The mixer goes only after the units are finished, and the connections retired by
        // FinishRelease are freed last.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Output.reset();
        m_Mixer.reset();
        m_Voices.reset();
        m_Initialized = false;
        FreeRetiredLocked();
    }
    return OK;
}

// The regular main-thread tick: it frees what no block uses any more, reports a changed driver
// list and moves the voices on. The list is polled even with no callback set, so a change seen
// then is used up and not reported later.
RESULT System::update()
{
    std::vector<DSP*> deferred;
    Output* output = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        if (!m_Initialized)
            return ERR_UNINITIALIZED;
        // Waits only when there is something to free, so an ordinary update is not held up by a
        // block being rendered.
        if (!m_Deferred.empty() || !m_Retired.empty())
        {
            WaitForBlockEnd(lock);
            // Copied and cleared rather than swapped, so m_Deferred keeps the capacity that
            // createDSP reserved for it.
            deferred = m_Deferred;
            m_Deferred.clear();
            FreeRetiredLocked();
        }
        output = m_Output.get();
    }
    // Connections cut in here are retired after this call's FreeRetiredLocked, so they stay until
    // the next update or close.
    for (DSP* unit : deferred)
        FinishRelease(unit);
    // The callback runs without the lock: it may call back in.
    if (output->PollDeviceListChanged() && m_Callback != nullptr)
        m_Callback(this, SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    UpdateVoices();
    return OK;
}

// Makes sure the mixer's plan can hold the present graph plus extra units before the graph grows,
// so the arrays need not grow during a block. May release the lock while it waits.
void System::ReservePlanLocked(std::unique_lock<std::mutex>& lock, std::size_t extra)
{
    // Before init there is no mixer, and init sizes the plan itself. Inside a block the arrays are
    // in use and cannot be replaced.
    if (m_Mixer == nullptr || IsInMixerBlock())
        return;
    // The one added is the root. With 3 units, 2 groups, 5 connections and extra 2, this asks for
    // 8 units and 5 + 8 + 2 = 15 connections.
    const std::size_t units = m_Units.size() + m_Groups.size() + 1 + extra;
    // Every unit may bring a connection or two on top of today's.
    const std::size_t connections = m_ConnectionCount + units + extra;
    if (m_Mixer->UnitCapacity() >= units && m_Mixer->ConnectionCapacity() >= connections)
        return;
    // The plan's arrays are the mixer's while a block renders.
    WaitForBlockEnd(lock);
    m_Mixer->EnsureCapacity(units, connections);
}

// Blocks until the block being rendered on entry is over. The wait releases the lock, so others
// may change the guarded state before it returns.
void System::WaitForBlockEnd(std::unique_lock<std::mutex>& lock)
{
    // Within a block the wait could not end, as the block would be waiting for itself.
    if (IsInMixerBlock())
        return;
    // An odd serial marks a block in progress; an even one means there is nothing to wait for.
    const std::uint64_t serial = m_BlockSerial;
    if ((serial & 1) == 0)
        return;
    // Tests for a change, not for an even value: entered at 7, the wait ends at 8, and also at 9
    // if the next block has already begun by the time this thread wakes.
    m_BlockEnded.wait(lock, [this, serial] { return m_BlockSerial != serial; });
}

RESULT System::getDSPClock(unsigned* hi, unsigned* lo)
{
    // Both halves come from a single atomic load, so they belong to the same moment without taking
    // the lock. A clock of 4294967396 gives hi 1 and lo 100.
    const std::uint64_t clock = m_DSPClock.load(std::memory_order_acquire);
    if (hi != nullptr)
        *hi = static_cast<unsigned>(clock >> 32);
    if (lo != nullptr)
        *lo = static_cast<unsigned>(clock & 0xFFFFFFFFu);
    return OK;
}

RESULT System::setCallback(SYSTEM_CALLBACK callback)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Callback = callback;
    return OK;
}

RESULT System::set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_RolloffCallback = callback;
    return OK;
}

RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    // Written as negated comparisons so that NaN, which fails every comparison, is refused too.
    // Only the distance factor may not be zero.
    if (!(dopplerscale >= 0.0f) || !(distancefactor > 0.0f) || !(rolloffscale >= 0.0f))
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_DopplerScale = dopplerscale;
    m_DistanceFactor = distancefactor;
    m_RolloffScale = rolloffscale;
    return OK;
}

RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (dopplerscale != nullptr)
        *dopplerscale = m_DopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = m_DistanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = m_RolloffScale;
    return OK;
}

RESULT System::set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR* vel, const VECTOR* forward,
                                       const VECTOR* up)
{
    if (listener != 0)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    // The order is that of m_Listener: position, velocity, forward, up. get3DListenerAttributes
    // uses the same order, so the two must change together. A null leaves its slot alone.
    const VECTOR* values[4] = {pos, vel, forward, up};
    for (int i = 0; i < 4; ++i)
        if (values[i] != nullptr)
            m_Listener[i] = *values[i];
    return OK;
}

RESULT System::get3DListenerAttributes(int listener, VECTOR* pos, VECTOR* vel, VECTOR* forward, VECTOR* up)
{
    if (listener != 0)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    VECTOR* values[4] = {pos, vel, forward, up};
    for (int i = 0; i < 4; ++i)
        if (values[i] != nullptr)
            *values[i] = m_Listener[i];
    return OK;
}

RESULT System::setReverbProperties(const REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    // Copies the whole struct, so the caller's may go away after the call.
    m_ReverbProperties = *properties;
    return OK;
}

RESULT System::getReverbProperties(REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(m_Lock);
    *properties = m_ReverbProperties;
    return OK;
}

RESULT System::setUserData(void* userdata)
{
    m_UserData = userdata;
    return OK;
}

RESULT System::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = m_UserData;
    return OK;
}

// Groups, units, reverbs -----------------------------------------------------

RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    if (channelgroup == nullptr)
        return ERR_INVALID_PARAM;
    // Before init the caller gets a null group along with ERR_UNINITIALIZED.
    std::lock_guard<std::mutex> guard(m_Lock);
    *channelgroup = m_Master;
    return m_Master != nullptr ? OK : ERR_UNINITIALIZED;
}

RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    if (channelgroup == nullptr)
        return ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    std::unique_lock<std::mutex> lock(m_Lock);
    if (const RESULT fault = TakeFault(FaultPoint::CreateChannelGroup); fault != OK)
        return fault;
    if (!m_Initialized)
        return ERR_UNINITIALIZED;
    // Has to come before the group is linked in, because it may wait for the block to end and grow
    // the plan.
    ReservePlanLocked(lock, 2);
    return CreateGroupLocked(name, channelgroup);
}

// Makes a group together with its head unit, the node that stands for it in the graph, and links
// both hierarchies: parent and children among groups, connections among units. The caller holds
// m_Lock.
RESULT System::CreateGroupLocked(const char* name, ChannelGroup** group)
{
    ChannelGroup* created = LibraryNew<ChannelGroup>(MEMORY_NORMAL, this, name != nullptr ? name : "");
    DSP* head = LibraryNew<DSP>(MEMORY_NORMAL, this, DSP::Kind::GroupHead);
    // Either allocation can fail alone. Both are given back before anything is linked, so no
    // half-made group enters the graph.
    if (created == nullptr || head == nullptr)
    {
        LibraryDelete(created, MEMORY_NORMAL);
        LibraryDelete(head, MEMORY_NORMAL);
        return ERR_MEMORY;
    }
    std::strncpy(head->m_Description.name, "ChannelGroup", sizeof(head->m_Description.name) - 1);
    head->m_HeadOf = created;
    created->m_Head = head;
    AllocateBuffersLocked(head);
    // New groups hang below the master group; the master below the root.
    if (m_Master != nullptr)
    {
        created->m_Parent = m_Master;
        m_Master->m_Children.push_back(created);
        ConnectLocked(m_Master->Bottom(), head, nullptr);
    }
    else if (m_Root != nullptr)
    {
        ConnectLocked(m_Root, head, nullptr);
    }
    m_Groups.push_back(created);
    MarkGraphChanged();
    *group = created;
    return OK;
}

// Unlinks a group but frees nothing: as close shows, the caller still has to remove it from
// m_Groups and free the head and the group. Children are not handled here either; close detaches
// them first.
void System::DestroyGroupLocked(ChannelGroup* group)
{
    // The second argument is the master group, or null when the master itself is going and there
    // is no other group to name.
    if (m_Voices != nullptr)
        m_Voices->OnGroupDestroyedLocked(group, group == m_Master ? nullptr : m_Master);
    ChannelGroup* parent = group->m_Parent;
    if (parent != nullptr)
        parent->m_Children.erase(std::remove(parent->m_Children.begin(), parent->m_Children.end(), group),
                                 parent->m_Children.end());
    // Inserted units stay alive, out of the chain.
    for (DSP* unit : group->m_Inserted)
    {
        DisconnectLocked(unit, true, true);
        unit->m_InsertedIn = nullptr;
    }
    group->m_Inserted.clear();
    DisconnectLocked(group->m_Head, true, true);
    MarkGraphChanged();
}

// Links input to output with a new connection that is listed at both ends; DisconnectLocked relies
// on finding it in both lists. The connection argument may be null.
RESULT System::ConnectLocked(DSP* output, DSP* input, DSPConnection** connection)
{
    DSPConnection* created = LibraryNew<DSPConnection>(MEMORY_NORMAL);
    if (created == nullptr)
        return ERR_MEMORY;
    created->m_Input = input;
    created->m_Output = output;
    output->m_Inputs.push_back(created);
    input->m_Outputs.push_back(created);
    ++m_ConnectionCount;
    // Keeps room to retire every connection at once, so RetireLocked need not allocate. With
    // capacity 4, the fifth connection reserves 10. Skipped inside a block, where allocating would
    // hold up the mixer.
    if (m_Retired.capacity() < m_ConnectionCount && !IsInMixerBlock())
        m_Retired.reserve(m_ConnectionCount * 2);
    if (connection != nullptr)
        *connection = created;
    MarkGraphChanged();
    return OK;
}

// Cuts all connections on the chosen sides of a unit. Calling it again is harmless, as the lists
// are empty by then.
void System::DisconnectLocked(DSP* dsp, bool inputs, bool outputs)
{
    auto drop = [](std::vector<DSPConnection*>& list, DSPConnection* connection) {
        list.erase(std::remove(list.begin(), list.end(), connection), list.end());
    };
    if (inputs)
    {
        // Each pass removes the connection from the far unit's list only. Erasing from this unit's
        // own list would break the loop, so that list is cleared as a whole afterwards.
        for (DSPConnection* connection : dsp->m_Inputs)
        {
            drop(connection->m_Input->m_Outputs, connection);
            RetireLocked(connection);
        }
        dsp->m_Inputs.clear();
    }
    if (outputs)
    {
        for (DSPConnection* connection : dsp->m_Outputs)
        {
            drop(connection->m_Output->m_Inputs, connection);
            RetireLocked(connection);
        }
        dsp->m_Outputs.clear();
    }
    MarkGraphChanged();
}

// Sets the connection aside instead of deleting it, since a block in progress may still be reading
// it.
void System::RetireLocked(DSPConnection* connection)
{
    m_Retired.push_back(connection);
}

// The caller must know that no block still uses the retired connections: update waits for the
// block's end, close and release have stopped the output.
void System::FreeRetiredLocked()
{
    for (DSPConnection* connection : m_Retired)
        LibraryDelete(connection, MEMORY_NORMAL);
    // Retired connections count until they are really freed, which keeps the reserve in
    // ConnectLocked large enough. The minimum stops the unsigned count from wrapping below zero.
    m_ConnectionCount -= std::min(m_ConnectionCount, m_Retired.size());
    m_Retired.clear();
}

// Gives a unit its input and output buffers for one block, and returns at once when they already
// have the right size.
void System::AllocateBuffersLocked(DSP* dsp)
{
    const std::size_t samples = static_cast<std::size_t>(m_BufferLength) * static_cast<std::size_t>(m_OutputChannels);
    if (dsp->m_BufferSamples == samples)
        return;
    // Only while no block renders: init, or a unit the mixer has never seen.
    FreeBuffers(dsp);
    dsp->m_InBuffer = static_cast<float*>(LibraryAlloc(samples * sizeof(float), MEMORY_DSP_OUTPUTBUFFER));
    const DSP_DESCRIPTION& description = dsp->m_Description;
    // A caller's output buffer is used only if a whole block fits. For 1024 frames of stereo, 2048
    // samples are needed, so a buffer of 1024 is passed over and one of our own is allocated.
    dsp->m_OwnsOutBuffer = description.outputbuffer == nullptr || description.outputbuffersamples < samples;
    dsp->m_OutBuffer = dsp->m_OwnsOutBuffer
                           ? static_cast<float*>(LibraryAlloc(samples * sizeof(float), MEMORY_DSP_OUTPUTBUFFER))
                           : description.outputbuffer;
    // Zero if either allocation failed, so the next call does not take the early return but tries
    // again.
    dsp->m_BufferSamples = dsp->m_InBuffer != nullptr && dsp->m_OutBuffer != nullptr ? samples : 0;
}

void System::FreeBuffers(DSP* dsp)
{
    LibraryFree(dsp->m_InBuffer, MEMORY_DSP_OUTPUTBUFFER);
    // A buffer from the unit's description belongs to the caller and must not be freed here.
    if (dsp->m_OwnsOutBuffer)
        LibraryFree(dsp->m_OutBuffer, MEMORY_DSP_OUTPUTBUFFER);
    dsp->m_InBuffer = dsp->m_OutBuffer = nullptr;
    dsp->m_OwnsOutBuffer = true;
}

void System::FreeUnit(DSP* dsp)
{
    if (dsp == nullptr)
        return;
    FreeBuffers(dsp);
    LibraryDelete(dsp, MEMORY_NORMAL);
}

// Last step in a unit's life: release callback, then disconnect, then free. Call it without
// m_Lock, and only when no block can still use the unit.
void System::FinishRelease(DSP* dsp)
{
    // m_Created is set after a successful create, so release is paired with a create that worked
    // or with a unit that has no create callback.
    if (dsp->m_Created && dsp->m_Description.release != nullptr)
        dsp->m_Description.release(&dsp->m_State);
    {
        // Done after the callback, so connections made in it are cut as well.
        std::lock_guard<std::mutex> guard(m_Lock);
        DisconnectLocked(dsp, true, true);
    }
    FreeUnit(dsp);
}

// Built-in types are not offered: a valid call still gets a null unit and ERR_UNSUPPORTED.
RESULT System::createDSPByType(int, DSP** dsp)
{
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    return ERR_UNSUPPORTED;
}

RESULT System::createDSP(const DSP_DESCRIPTION* description, DSP** dsp)
{
    if (description == nullptr || dsp == nullptr || description->numparameters < 0 ||
        (description->numparameters > 0 && description->paramdesc == nullptr))
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (const RESULT fault = TakeFault(FaultPoint::CreateDSP); fault != OK)
            return fault;
    }
    DSP* unit = LibraryNew<DSP>(MEMORY_NORMAL, this, DSP::Kind::Custom);
    if (unit == nullptr)
        return ERR_MEMORY;
    unit->m_Description = *description;
    // The copied name may fill the whole array without a terminator, so the last byte is forced to
    // zero.
    unit->m_Description.name[sizeof(unit->m_Description.name) - 1] = '\0';
    unit->m_UserData.store(description->userdata, std::memory_order_relaxed);
    // The state and the parameter defaults are set before the create callback, which receives this
    // state and may already read them.
    unit->m_State.instance = unit;
    unit->m_ParameterValues.resize(static_cast<std::size_t>(description->numparameters));
    for (int i = 0; i < description->numparameters; ++i)
        unit->m_ParameterValues[i] = description->paramdesc[i].defaultval;
    // The create callback runs without the lock: it may call back in.
    if (description->create != nullptr)
    {
        const RESULT result = description->create(&unit->m_State);
        if (result != OK)
        {
            // Plain FreeUnit, not FinishRelease: a unit whose create failed must not get its
            // release callback.
            FreeUnit(unit);
            return result;
        }
    }
    unit->m_Created = true;
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // Before init the block size is not final, so init allocates the buffers of units made
        // earlier.
        if (m_Initialized)
            AllocateBuffersLocked(unit);
        m_Units.push_back(unit);
        // Room for every known unit, so adding one to m_Deferred later need not allocate. With
        // capacity 4, the fifth unit reserves 10.
        if (m_Deferred.capacity() < m_Units.size())
            m_Deferred.reserve(m_Units.size() * 2);
        ReservePlanLocked(lock, 1);
    }
    *dsp = unit;
    return OK;
}

RESULT System::createReverb(Reverb** reverb)
{
    if (reverb == nullptr)
        return ERR_INVALID_PARAM;
    // Listed in m_Reverbs so that System::release can free the reverbs the caller has not
    // released.
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Initialized)
        return ERR_UNINITIALIZED;
    *reverb = LibraryNew<Reverb>(MEMORY_NORMAL, this);
    if (*reverb == nullptr)
        return ERR_MEMORY;
    m_Reverbs.push_back(*reverb);
    return OK;
}

RESULT Reverb::release()
{
    System* system = m_System;
    {
        std::lock_guard<std::mutex> guard(system->m_Lock);
        // Taken off the list before deletion; otherwise System::release would free it a second
        // time.
        system->m_Reverbs.erase(std::remove(system->m_Reverbs.begin(), system->m_Reverbs.end(), this),
                                system->m_Reverbs.end());
    }
    LibraryDelete(this, MEMORY_NORMAL);
    return OK;
}

RESULT Reverb::setActive(bool active)
{
    m_Active = active;
    return OK;
}

RESULT Reverb::getActive(bool* active)
{
    if (active == nullptr)
        return ERR_INVALID_PARAM;
    *active = m_Active;
    return OK;
}

RESULT Reverb::set3DAttributes(const VECTOR* position, float mindistance, float maxdistance)
{
    // A null position keeps the old one, but the two distances are overwritten on every call.
    if (position != nullptr)
        m_Position = *position;
    m_MinDistance = mindistance;
    m_MaxDistance = maxdistance;
    return OK;
}

RESULT Reverb::get3DAttributes(VECTOR* position, float* mindistance, float* maxdistance)
{
    if (position != nullptr)
        *position = m_Position;
    if (mindistance != nullptr)
        *mindistance = m_MinDistance;
    if (maxdistance != nullptr)
        *maxdistance = m_MaxDistance;
    return OK;
}

RESULT Reverb::setProperties(const REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    m_Properties = *properties;
    return OK;
}

RESULT Reverb::getProperties(REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    *properties = m_Properties;
    return OK;
}
} // namespace AudioKit
