#pragma once
// Generation and link requests: separately allocated copies of a material's
// substance data (label Substance), made on the main thread and destroyed
// on whichever side finishes with them.

class ProceduralMaterial;
class ProceduralMaterialData;

// Null when the allocation failed.
ProceduralMaterialData* CreateSubstanceRequest(const ProceduralMaterial& material);
// Null does nothing.
void DestroySubstanceRequest(ProceduralMaterialData* request);
