#pragma once
// The procedural-material folder's engine classes.

// Enters SubstanceArchive (188), ProceduralMaterial (185) and
// ProceduralTexture (186) into the class registration table.
void RegisterSubstanceClasses();
