#pragma once
// Public types of the meshes layer.

class GenericDynamicVBO;
class Mesh;
class MeshIntermediateUser;
class MeshVertexFormat;
class MeshVertexFormatManager;
class VertexData;
struct BlendShapeData;
struct MeshBuffers;
class SharedMeshData;
class SharedGfxBuffer;
class SharedMeshRenderingData;
struct StaticVertexFormat;
struct SubMesh;
struct StreamInfo;
struct VertexFormatAndDimension;
struct VertexStreamSource;
