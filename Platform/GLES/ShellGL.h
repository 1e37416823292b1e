#pragma once
// The shell's GL operations the graphics device relies on, in their least
// form: the main context, the back buffer the shell owns (there is no
// framebuffer 0 without a window), and presenting, which reads the back
// buffer into the frame sink and, in a desktop run, copies it into the
// window and shows it.
//
// Called from the thread that drives rendering; the main context is current
// on one thread at a time.

#include "Platform/GLES/EAGLContext.h"
#include "Platform/GLES/FrameSink.h"

// Size of the back buffer made by the next CreateMasterGraphicsContext.
void SetShellScreenSize(int width, int height);
// Frames presented from now on go to sink (null: dropped). Not owned.
void SetShellFrameSink(FrameSink* sink);
// Frames presented from now on are shown in this X window as well (a window
// of the display given to EAGLUseX11Display), scaled to its size; 0 stops
// that. The main context takes the window when it exists or is made; false
// when it refuses it. Call while no other thread renders.
bool SetShellWindow(unsigned long x11Window);

// Creates the main context for the API number (2, 3, or the desktop core
// value), makes it current and makes its back buffer; true when a context
// exists afterwards. A second call with a context in place keeps it.
bool CreateMasterGraphicsContext(int api);
// Makes the main context current on the calling thread, creating an ES 3
// context when there is none.
bool MakeMasterContextCurrent();
// Reads the back buffer into the frame sink, then shows it in the window;
// nothing once a bridge gave the main context (the displays present).
void PresentFrameToScreen();
// A layer's present: the renderbuffer (of the current context) into the
// frame sink, then the window. Only the main context's frames are shown.
void PresentRenderbufferToScreen(unsigned renderbuffer, int width, int height);

// A picture shown on the screen by other means than GL (a Metal layer's
// drawable): into the frame sink. May be called from any thread; frames
// reach the sink one at a time. The window does not show them.
void PresentImageToScreen(const FrameImage& image);

// The shell's displays own the screen: CreateMasterGraphicsContext then
// takes the context the bridge answers (current, not owned, kept until
// ReleaseShellGLResources) and makes no back buffer. Null: contexts of our
// own, as tests use. Set before the device starts.
using ShellContextBridge = EAGLContext* (*)();
void SetShellContextBridge(ShellContextBridge bridge);
// Bridged: the main display's framebuffer stands for the screen from now on
// (GetShellBackBufferFramebuffer and the screen size answer it); ignored
// otherwise.
void SetShellBackBufferFramebuffer(unsigned framebuffer, int width, int height);
// The context is never lost here.
bool CheckContextState(bool& recreated);
// Releases the back buffer and the main context.
void ReleaseShellGLResources();
// The context current on the calling thread, or null.
EAGLContext* GetCurrentNativeContext();

// The framebuffer that stands for the screen, and its size.
unsigned GetShellBackBufferFramebuffer();
int GetShellScreenWidth();
int GetShellScreenHeight();
// Reads the back buffer as top-down RGBA8 rows.
FrameImage ReadShellBackBuffer();
