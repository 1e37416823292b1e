#pragma once
// Start-up and clean-up of the engine in two halves: without graphics when
// the application has finished launching, with graphics once the device
// exists; then the first scene. Clean-up runs the same layers backwards.
// Failures print their line through ConsolePrint and answer false; the
// application shell then ends the process.
//
// Main thread only. Each operation assumes the ones before it succeeded.

class PreloadManagerOperation;

// Core set-up before the command line is read; later calls do nothing until
// PostCleanupPlayer.
void PreInitializePlayer();
bool IsEngineCoreInitialized();

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder);
bool PlayerInitEngineGraphics();
// Loads scene 0 of the build settings synchronously.
void StartPlayerFirstScene();
// async: the load operation (one reference for the caller); otherwise null
// once the scene is loaded.
PreloadManagerOperation* LoadFirstScene(bool async);

// False (the player keeps running, pause state 0) when a script cancelled
// the quit and forceQuit is false.
bool CleanupPlayerEngine(bool forceQuit);
// Core tear-down; only once after PreInitializePlayer.
void PostCleanupPlayer();

bool InitializeEngineNoGraphics();
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
void CleanupEngine();
void CleanupEngineGraphics();

// Device life events from the device code (event 0: created) and the
// device's plug-in render events (kGfxDeviceEventInitialize: created).
void SendGraphicsDeviceEvent(int deviceType, int event);
void SendRenderEvent(int eventID);
// The device type recorded by the last initialise event; -1 before one.
int GetRecordedGfxDeviceType();
