#pragma once
// The player's "-audio-output" switch: which output the audio library takes
// when the audio manager starts, so it must be applied before that (main
// thread, before the host runs the application).
//
//   nosound     the no-sound output (also the default without the switch)
//   wav:PATH    the WAV writer, paced by the clock, into PATH (made absolute
//               now: start-up changes the working directory)
//   device      the machine's sound device; with none, a message and the
//               no-sound output
//
// Any other value logs an error and leaves the output as it was.

#include <string>

// True when the value was understood.
bool ApplyAudioOutputSwitch(const std::string& value);
