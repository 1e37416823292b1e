#pragma once
// Vertex channels and index lists of a mesh moved to and from managed arrays
// for the script-facing Mesh class. The mesh's own setters validate sizes
// and report their errors; a negative count or one above the array's length
// raises System.ArgumentException here, before any byte is read. Main
// thread.

#include "Platform/ManagedRuntime/Forward.h"

class Mesh;

// A new array of one element per vertex: Color32 or Color for the colour
// channel, else two-, three- or four-float vectors by dimension; null for
// another dimension or channel, or when the element class is missing.
ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int channel, bool asColor32, int dimension);
// The first count elements of values into the channel (null values pass no
// data with the count).
void SetArrayForChannel(Mesh& mesh, int channel, bool asColor32, int dimension, ScriptingArrayPtr values, int count);
// A new integer array of the submesh's indices (empty for a bad submesh).
ScriptingArrayPtr GetIndicesArray(Mesh& mesh, int submesh);
// The first count indices as the submesh's triangle list; submesh -1 first
// leaves one submesh.
void SetTrianglesArray(Mesh& mesh, int submesh, ScriptingArrayPtr indices, int count, bool calculateBounds);
