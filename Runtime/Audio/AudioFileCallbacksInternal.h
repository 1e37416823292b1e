#pragma once
// The file callbacks the audio manager gives the library: library files are
// opened, read, sought and closed through the engine's file system (a
// FileAccessor is the handle). Results: 0, 19 failed read/seek/close or a
// null handle on close, 22 a short read, 23 not found, 33 a null handle, 43
// no memory. Any thread (the library's stream reader).

#include "Platform/Audio/AudioKitTypes.h"

AudioKit::RESULT AudioFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
AudioKit::RESULT AudioFileClose(void* handle, void* userData);
AudioKit::RESULT AudioFileRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void* userData);
AudioKit::RESULT AudioFileSeek(void* handle, unsigned position, void* userData);
