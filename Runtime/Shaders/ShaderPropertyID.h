#pragma once
// Shader property ids and shader tag ids.
//
// A shader property id is a signed 32-bit value: -1 is unset; 0 and up index
// the user names in registration order; a built-in vector, matrix or texture
// parameter is its index OR kBuiltinVectorPropertyBit,
// kBuiltinCameraMatrixPropertyBit or kBuiltinTexturePropertyBit (the built-in
// names, aliases and array names of the graphics device). Ids stay valid for
// the life of the process.
//
// The registry exists between InitShaderPropertyNames and
// CleanupShaderPropertyNames (start-up table entries of order 0). Before it
// exists Init only queues the caller's variable and name (string literals);
// the start-up entry resolves the queue in order.
//
// Tag ids number tag names and tag values ("LightMode", "true") compared
// ASCII case-insensitively; ids 0..12 are fixed at start-up.
//
// Registration and lookups are serialised by one lock; names handed out by
// GetName stay valid until the registry is cleaned up.

#include <cstdint>
#include <string>

struct ShaderPropertyID
{
    // Resolves name into id, adding a new user name; before the registry
    // exists the pair is queued and id is written at start-up.
    static void Init(std::int32_t& id, const char* name);
    // The id of name, adding it when new; -1 before the registry exists.
    static std::int32_t Lookup(const char* name);
    // "<noninit>" for -1 and for any id nothing was registered under.
    static const char* GetName(std::int32_t id);
    // The id of the registered name whose ShaderPropertyNameHash is hash (the
    // last in byte order when several share it); -1 when none.
    static std::int32_t FromNameHash(std::uint32_t hash);
};

// The CRC-32 of the name's bytes, low 28 bits.
std::uint32_t ShaderPropertyNameHash(const char* name);

void InitShaderPropertyNames(void* userData);
void CleanupShaderPropertyNames(void* userData);

using ShaderTagID = std::int32_t;

ShaderTagID GetShaderTagID(const char* tag);
// "<unknown tag>" when no tag has id.
std::string GetShaderTagName(ShaderTagID id);
void InitShaderTags();
void CleanupShaderTags();
