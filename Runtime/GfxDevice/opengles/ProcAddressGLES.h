#pragma once
// Looking GL functions up by name, without the GL headers.

// Address of a GL function: core names from the process's GL library (the
// ES library, or the desktop one for desktop levels), none when absent.
void* GetGLProcAddress(const char* name);
void SetGLLibraryForLevel(int level);
// Extension and suffixed names are looked up through the context platform's
// own query, which the shell installs; callers ask only for names whose
// extension they found advertised, because that query hands out a stub for
// any name.
using GLExtensionProcLookup = void* (*)(const char* name);
void SetGLExtensionProcLookup(GLExtensionProcLookup lookup);
void* GetGLExtensionProcAddress(const char* name);
