/*
 * Declares the meshes layer's classes and structs by name alone, which is enough for headers that
 * hold pointers or references to them and spares those headers the full definitions.
 */
#pragma once
// Public types of the meshes layer.

class GenericDynamicVBO;
class Mesh;
class MeshFilter;
class MeshIntermediateUser;
class MeshRenderer;
class MeshVertexFormat;
class MeshVertexFormatManager;
class VertexData;
struct BlendShapeData;
struct MeshBuffers;
class SharedGfxBuffer;
class SharedMeshData;
class SharedGfxBuffer;
class SharedMeshRenderingData;
class SkinnedRendererData;
class SpriteRenderer;
struct MeshRenderNodeData;
struct SkinJobRecord;
struct SpriteRenderNodeData;
struct StaticVertexFormat;
struct SubMesh;
struct StreamInfo;
struct VertexFormatAndDimension;
struct VertexStreamSource;
