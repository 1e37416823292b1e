/*
 * Paints sprites into a texture pixel by pixel and describes the same rectangles as atlas records.
 * New passes one sprite list to both jobs, so records and pixels agree; NewMaterial can be used
 * alone when no atlas is wanted. Colours follow from a sprite's place in the list or from its
 * cell, which lets a test work out the colour it expects.
 */
#include "Tests/Support/TestAtlas.h"

#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Support/UiTestScene.h"

namespace
{
    // The images lie edge to edge without padding: sampled between two
    // texels, an image's edge would take its neighbour's colour.
    void SampleNearest(std::int32_t instanceID)
    {
        if (auto* texture = dynamic_cast<::Texture*>(DereferenceInstanceID(instanceID)))
            texture->SetFilterMode(0);
    }
}

using namespace OrvanEngine;
using Scripting::Ref;

namespace TestAtlas
{
    Color SolidColor(std::int32_t n)
    {
        // The three low bits of n are red, green and blue: 1 is red, 2 green, 3 yellow, 4 blue.
        // Colours repeat after eight, so 9 is red again.
        return Color(float(n % 2), float((n / 2) % 2), float((n / 4) % 2), 1.0f);
    }

    Color CellColor(std::int32_t k)
    {
        // Nine distinct colours: channels 0, 128/255 or 1.
        static const float kLevels[3] = {0.0f, 128.0f / 255.0f, 1.0f};
        // For k = 5 the levels are 2, 1 and 0, giving (1, 128/255, 0).
        return Color(kLevels[k % 3], kLevels[(k / 3) % 3], kLevels[2 - k % 3], 1.0f);
    }

    Ref<Material> NewMaterial(std::int32_t texWidth, std::int32_t texHeight, std::initializer_list<Sprite> sprites,
                              const char* shaderName)
    {
        Ref<Texture2D> texture = Texture2D::New(texWidth, texHeight);
        std::int32_t n = 0;
        for (const Sprite& sprite : sprites)
        {
            ++n;
            const Color solid = SolidColor(n);
            // Records count rows from the top, pixels from the bottom; i and
            // j count from the image's bottom left.
            for (std::int32_t j = 0; j < sprite.height; ++j)
            {
                for (std::int32_t i = 0; i < sprite.width; ++i)
                {
                    Color c = solid;
                    if (sprite.paint == Paint::NineSlice)
                    {
                        // Borders are left, bottom, right, top. With width 10, left 3 and right 2,
                        // pixels 0 to 2 are column 0, 3 to 7 column 1, and 8 and 9 column 2.
                        const std::int32_t column = i < sprite.border[0] ? 0 : i >= sprite.width - sprite.border[2] ? 2 : 1;
                        const std::int32_t row = j < sprite.border[1] ? 0 : j >= sprite.height - sprite.border[3] ? 2 : 1;
                        c = CellColor(row * 3 + column);
                    }
                    else if (sprite.paint == Paint::Halves)
                        c = CellColor(2 * i < sprite.width ? 0 : 1);
                    // Turns the record's top-down y into a bottom-up row: in a texture 64 high, a
                    // sprite at y 10 and 4 high fills rows 50 to 53. Where sprites overlap, the
                    // later one wins.
                    texture->SetPixel(sprite.x + i, texHeight - sprite.y - sprite.height + j, c);
                }
            }
        }
        texture->Apply();
        SampleNearest(texture->GetInstanceID());
        Ref<Shader> shader = Shader::Find(Scripting::NewString(shaderName ? shaderName : ToolkitNames::kDefaultShader));
        if (!OrvanEngine::Object::IsAlive(shader.Get()))
            shader = Shader::Find(Scripting::NewString(ToolkitNames::kDefaultShader));
        Ref<Material> material = Material::New(shader);
        material->set_mainTexture(texture);
        return material;
    }

    Ref<UIAtlas> NewEmpty(const char* objectName)
    {
        return UiTestScene::NewObject(objectName)->AddComponent<UIAtlas>();
    }

    Ref<UIAtlas> New(const char* objectName, std::int32_t texWidth, std::int32_t texHeight,
                     std::initializer_list<Sprite> sprites, const char* shaderName)
    {
        Ref<UIAtlas> atlas = NewEmpty(objectName);
        for (const Sprite& sprite : sprites)
        {
            Ref<UISpriteRecord> record = UISpriteRecord::New();
            record->name = Scripting::NewString(sprite.name);
            record->SetRect(sprite.x, sprite.y, sprite.width, sprite.height);
            // The same order as the painting uses for its cells, so the slices of the record fall
            // on the colour changes.
            record->SetBorder(sprite.border[0], sprite.border[1], sprite.border[2], sprite.border[3]);
            record->SetPadding(sprite.padding[0], sprite.padding[1], sprite.padding[2], sprite.padding[3]);
            atlas->mSprites->Add(record);
        }
        atlas->set_spriteMaterial(NewMaterial(texWidth, texHeight, sprites, shaderName));
        return atlas;
    }
}
