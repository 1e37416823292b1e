#pragma once
// The audio layer's report of a library call that failed but does not stop
// the step: an error "%s(%d) : Error executing %s (%s)" with the reporting
// file, line, the call's text and the library's error text.

#include "Platform/Audio/AudioKitTypes.h"

void ReportAudioLibraryError(AudioKit::RESULT result, const char* file, int line, const char* callText);

// Runs the call once and reports a failure with callText.
#define ORVAN_AUDIO_REPORT(call, callText) ReportAudioLibraryError((call), kSourceFile, __LINE__, callText)
