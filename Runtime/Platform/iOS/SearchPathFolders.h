#pragma once
// The application's folders as NUL-terminated UTF-8 texts: the main bundle,
// and the documents, library and caches folders from the system's search
// paths. Each is a heap copy made on first request and never freed, so a
// returned pointer stays valid for the whole process and two requests give
// the same pointer. Null when the platform gives no folder; the next request
// then tries again. Folders are not created here. Any thread.
//
// A change of the app's home or bundle (tests, hosts) makes the next request
// compute a new copy; texts returned before stay valid.

const char* GetBundlePath();
const char* GetDocumentsPath();
const char* GetLibraryPath();
const char* GetCachesPath();

// The same folders under the names the core's folder helpers use.
inline const char* GetDocumentsFolder()
{
    return GetDocumentsPath();
}
inline const char* GetCachesFolder()
{
    return GetCachesPath();
}
