#pragma once
// Public types of the procedural-material layer.

class ProceduralMaterial;
class ProceduralMaterialData;
class ProceduralTexture;
class SubstanceArchive;
class SubstanceLinkedData;
class SubstancePackageData;
class SubstanceSystem;
struct ProceduralOutputDesc;
struct SubstanceInput;
struct SubstanceOutputImage;
