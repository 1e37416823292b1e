#include "Runtime/Textures/BuiltinTextures.h"

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    // FIXME: answer the ids of the built-in default textures once they are
    // made; until then every dimension binds no texture.
    (void)dimension;
    return 0;
}
