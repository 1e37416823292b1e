#pragma once
// The application's documents and caches folders from the system's search
// paths. Each is computed on first use and kept; null when the system gives
// none (then asked again next time). Folders are not created here. Any thread.
// A change of the app's home (tests only) recomputes them and invalidates
// texts returned before.

const char* GetDocumentsFolder();
const char* GetCachesFolder();
