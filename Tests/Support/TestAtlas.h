#pragma once
// Sprite atlases for the toolkit's tests: a texture of the asked size in
// which every sprite is one solid colour (or a colour per nine-slice cell,
// or one per half), a material over it, and records with the borders and
// paddings the test chose. Needs the headless scene's runtime (UiTestScene).

#include "App/UIToolkit/Widgets/UIAtlas.h"

#include <cstdint>
#include <initializer_list>

namespace TestAtlas
{
    enum class Paint
    {
        // SolidColor of the sprite's position in the list (from 1).
        Solid,
        // CellColor(row * 3 + column), the cells split by the borders and
        // counted from the bottom left of the image.
        NineSlice,
        // CellColor(0) on the left half, CellColor(1) on the right one.
        Halves,
    };

    struct Sprite
    {
        const char* name;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        // Left, bottom, right, top, as the records take them.
        std::int32_t border[4] = {0, 0, 0, 0};
        std::int32_t padding[4] = {0, 0, 0, 0};
        Paint paint = Paint::Solid;
    };

    // Opaque colours with 8-bit exact channels.
    OrvanEngine::Color SolidColor(std::int32_t n);
    OrvanEngine::Color CellColor(std::int32_t k);

    // A material over a solid-sprite texture, drawn with the named shader
    // (the toolkit's default when null or not found).
    Scripting::Ref<OrvanEngine::Material> NewMaterial(std::int32_t texWidth, std::int32_t texHeight,
                                                      std::initializer_list<Sprite> sprites,
                                                      const char* shaderName = nullptr);
    // An atlas component on a new object, without a material.
    Scripting::Ref<UIAtlas> NewEmpty(const char* objectName);
    // An atlas with the sprites as records and a material over them.
    Scripting::Ref<UIAtlas> New(const char* objectName, std::int32_t texWidth, std::int32_t texHeight,
                                std::initializer_list<Sprite> sprites, const char* shaderName = nullptr);
}
