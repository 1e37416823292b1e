#pragma once
// The names of the built-in shader parameters: the six matrices of the draw,
// the 123 vectors, the 19 matrices of the camera and lights, and the 25
// built-in textures. Each table holds every name with its index, its aliases
// and its array names (which give the first index of their array), sorted
// with strcmp for binary search; the index of a name is its position in the
// defining list of its table.
//
// Shader property ids encode a built-in parameter as its index OR one of the
// three kind bits below; the property-id registry consults these tables
// before it numbers user names.
//
// InitBuiltinParamNames builds the tables (nothing happens when they exist)
// and CleanupBuiltinParamNames drops them; both run on the main thread at
// start-up and shutdown. Lookups may run on any thread in between; before
// the tables are built no name is found. Index getters answer null or 0 for
// an index outside their table.

#include <cstdint>

constexpr int kBuiltinDrawMatrixCount = 6;
constexpr int kBuiltinVectorParamCount = 123;
constexpr int kBuiltinCameraMatrixParamCount = 19;
constexpr int kBuiltinTextureParamCount = 25;

// Kind bits of a built-in shader property id.
constexpr std::uint32_t kBuiltinVectorPropertyBit = 0x40000000u;
constexpr std::uint32_t kBuiltinCameraMatrixPropertyBit = 0x80000000u;
constexpr std::uint32_t kBuiltinTexturePropertyBit = 0xC0000000u;
constexpr std::uint32_t kBuiltinPropertyKindMask = 0xC0000000u;

// Built-in matrices of the draw, in slot order.
constexpr int kBuiltinDrawMatrixMVP = 0;
constexpr int kBuiltinDrawMatrixMV = 1;
constexpr int kBuiltinDrawMatrixObjectToWorld = 2;
constexpr int kBuiltinDrawMatrixWorldToObject = 3;
constexpr int kBuiltinDrawMatrixTransposeMV = 4;
constexpr int kBuiltinDrawMatrixInverseTransposeMV = 5;

void InitBuiltinParamNames();
void CleanupBuiltinParamNames();

const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinCameraMatrixParamName(int index);
const char* GetBuiltinTextureParamName(int index);

// By name, aliases and array names included: true with the index when found.
bool FindBuiltinMatrixParam(const char* name, int& index);
bool FindBuiltinVectorParam(const char* name, int& index);
bool FindBuiltinCameraMatrixParam(const char* name, int& index);
bool FindBuiltinTextureParam(const char* name, int& index);

// The array length that starts at an index (1 where no array starts).
int GetBuiltinVectorParamArraySize(int index);
int GetBuiltinCameraMatrixParamArraySize(int index);

// The shader property id of a built-in vector, camera matrix or texture
// name (index OR its kind bit); false for any other name, the matrices of
// the draw included.
bool FindBuiltinShaderPropertyID(const char* name, std::int32_t& id);
