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
struct DSP_DESCRIPTION;
struct DSP_STATE;
struct DSP_PARAMETERDESC;
struct GUID;
struct VECTOR;
struct REVERB_PROPERTIES;
} // namespace AudioKit
