#pragma once
// The meshes the builder makes in code for "meshSource": the unit cube, and
// the light volumes of deferred lighting, each enclosing the shape it
// stands for so that no lit pixel is cut off: "icosphere" and
// "icosahedron" around the unit sphere, "pyramid" around the unit spot cone
// (apex at the origin, base square from (-1, -1, 1) to (1, 1, 1)).

#include <string>

class Mesh;

// False (mesh untouched) for an unknown kind.
bool FillBuiltinMesh(Mesh& mesh, const std::string& kind);
bool IsBuiltinMeshKind(const std::string& kind);
