#pragma once
// Public types of the texture folder.

#include <cstdint>

enum class TextureFormat : std::int32_t;
struct TextureChannelLayout;
struct ChannelBits;
struct GLTextureSettings;
class Texture;
class Sprite;
class SharedSpriteRenderData;
