#pragma once
// Public types of the meshes layer.

class GenericDynamicVBO;
class MeshVertexFormat;
class MeshVertexFormatManager;
class VertexData;
struct StaticVertexFormat;
struct StreamInfo;
struct VertexFormatAndDimension;
struct VertexStreamSource;
