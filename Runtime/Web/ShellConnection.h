#pragma once
// The meeting point of the engine's transport and the application shell's
// URL connections. The shell owns the connections and registers its six
// functions here; in return it reports every connection's events to the
// transport through the five callbacks GetTransportCallbacks gives (the
// transport passed as the connection's user data). Until the shell has
// registered, no connection can be made.

#include <cstdint>

class NSMutableDictionary;

struct WWWTransportCallbacks
{
    int (*onError)(void* transport, std::int32_t code, const char* message);
    void (*onResponse)(void* transport, std::int32_t status, std::uint32_t expectedLength, const char* header);
    void (*onData)(void* transport, const void* bytes, std::uint32_t length, std::uint32_t expectedLength);
    void (*onFinished)(void* transport);
    void (*onBodySent)(void* transport, std::uint32_t totalWritten, std::uint32_t totalExpected);
};

struct WWWConnectionFunctions
{
    // Null when no connection could be made.
    void* (*create)(void* transport, const char* method, const NSMutableDictionary* headers, const char* url);
    // Synchronous: returns when the connection has ended (stopping at a
    // redirect); else at once, redirects followed.
    void (*start)(void* connection, const void* body, std::uint32_t length, bool synchronous);
    bool (*isDone)(void* connection);
    void (*wait)(void* connection);
    // Cancels and wakes a waiter; no callback follows.
    void (*abort)(void* connection);
    void (*destroy)(void* connection);
};

// Kept by pointer; null unregisters.
void SetWWWConnectionFunctions(const WWWConnectionFunctions* functions);
const WWWConnectionFunctions* GetWWWConnectionFunctions();

// The transport's callbacks, for the shell to report to.
const WWWTransportCallbacks* GetTransportCallbacks();
