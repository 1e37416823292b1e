#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Textures/Texture2D.h"

void Texture2D_Internal_Create(ScriptingObjectPtr self, std::int32_t width, std::int32_t height, std::int32_t format,
                               std::int32_t mipmap, std::int32_t linear, std::intptr_t nativeTexture)
{
    Texture2D::CreateFromScript(self, width, height, static_cast<TextureFormat>(format), mipmap != 0, linear != 0,
                                reinterpret_cast<void*>(nativeTexture));
}
