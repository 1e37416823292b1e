/*
 * Registers the folder's classes: the archive directly, with only its RTTI callback, the material
 * and the texture through their own register functions.
 */
#include "Runtime/Substance/SubstanceClasses.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"

void RegisterSubstanceClasses()
{
    RegisterEngineClassCallbacks(SubstanceArchive::kClassID, &ObjectClass<SubstanceArchive>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
    RegisterProceduralMaterialClass();
    RegisterProceduralTextureClass();
}
