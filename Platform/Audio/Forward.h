#pragma once
// Public types of the audio library stand-in.

namespace AudioKit
{
class System;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
class Output;
class Sound;
class Channel;
class VoiceTable;
struct Voice;
struct CREATESOUNDEXINFO;
struct DSP_DESCRIPTION;
struct DSP_STATE;
struct DSP_PARAMETERDESC;
struct GUID;
struct VECTOR;
struct REVERB_PROPERTIES;
struct REVERB_CHANNELPROPERTIES;

// The library allocates its objects through its memory hooks
// (AudioKitInternal.h); classes with private construction let it.
template <class T, class... Args>
T* LibraryNew(unsigned type, Args&&... args);
template <class T>
void LibraryDelete(T* object, unsigned type);
} // namespace AudioKit

#define AUDIOKIT_ALLOCATED_BY_LIBRARY()                     \
    template <class T, class... Args>                       \
    friend T* LibraryNew(unsigned type, Args&&... args);    \
    template <class T>                                      \
    friend void LibraryDelete(T* object, unsigned type)
