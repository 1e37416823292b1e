#include "Tests/Support/TestAtlas.h"

#include "App/UIToolkit/Widgets/ToolkitShaderNames.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Tests/Support/UiTestScene.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace TestAtlas
{
    Ref<Material> NewMaterial(std::int32_t texWidth, std::int32_t texHeight, std::initializer_list<Sprite> sprites,
                              const char* shaderName)
    {
        Ref<Texture2D> texture = Texture2D::New(texWidth, texHeight);
        std::int32_t n = 0;
        for (const Sprite& sprite : sprites)
        {
            ++n;
            const Color solid(float(n % 2), float((n / 2) % 2), float((n / 4) % 2), 1.0f);
            // Records count rows from the top, pixels from the bottom.
            for (std::int32_t y = sprite.y; y < sprite.y + sprite.height; ++y)
                for (std::int32_t x = sprite.x; x < sprite.x + sprite.width; ++x)
                    texture->SetPixel(x, texHeight - 1 - y, solid);
        }
        texture->Apply();
        Ref<Shader> shader = Shader::Find(Scripting::NewString(shaderName ? shaderName : ToolkitNames::kDefaultShader));
        if (!Object::IsAlive(shader.Get()))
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
            record->SetBorder(sprite.border[0], sprite.border[1], sprite.border[2], sprite.border[3]);
            record->SetPadding(sprite.padding[0], sprite.padding[1], sprite.padding[2], sprite.padding[3]);
            atlas->mSprites->Add(record);
        }
        atlas->set_spriteMaterial(NewMaterial(texWidth, texHeight, sprites, shaderName));
        return atlas;
    }
}
