/*
 * Implements the internal calls behind the managed sprite, sprite data utility and sprite renderer
 * classes. Each call resolves the managed object to its native one, then copies a value out
 * through the result pointer, returns it or passes a new value on. Textures go back to the script
 * as managed objects found by instance id. The two texture rectangle getters pass through a
 * packing check first, and the renderer calls use a resolver of their own.
 */
#include "Runtime/Mono/InternalCallBindings.h"

#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Textures/Sprite.h"

namespace
{
// Refers to the native sprite itself; the getters copy the one value they need out of it.
const Sprite& Receiver(ScriptingObjectPtr self)
{
    return *ResolveScriptingReceiver<Sprite>(self);
}

// The texture rectangle and its offset mean nothing for a tightly packed
// sprite (packing mode 1, the low two bits of its settings).
const SpriteRenderData& RectanglePackedRenderData(ScriptingObjectPtr self, const char* refusal)
{
    // Masking with 3 keeps the low two bits: a settings value of 5 (binary 101) gives 1 and is
    // refused, while 6 (binary 110) gives 2 and passes.
    const SpriteRenderData& renderData = Receiver(self).GetRenderData();
    if ((renderData.settingsRaw & 3u) == 1u)
        RaiseOrvanException("%s", refusal);
    return renderData;
}
} // namespace

// Sprite

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* result)
{
    *result = Receiver(self).m_Rect;
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return Receiver(self).m_PixelsToUnits;
}

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(Receiver(self).GetRenderData().texture.GetInstanceID());
}

ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return InstanceIDToScriptingObject(Receiver(self).GetRenderData().alphaTexture.GetInstanceID());
}

// When the packing check raises, the assignment is not reached and the caller's rectangle keeps
// its old value.
void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* result)
{
    *result = RectanglePackedRenderData(self, "Sprite is not rectangle-packed. TextureRect is invalid.").textureRect;
}

void Sprite_Internal_GetTextureRectOffset(ScriptingObjectPtr sprite, Vector2f* result)
{
    *result = RectanglePackedRenderData(sprite, "Sprite is not rectangle-packed. TextureRectOffset is invalid.")
                  .textureRectOffset;
}

void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* result)
{
    *result = Receiver(self).m_Border;
}

// Sprites.DataUtility

void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* result)
{
    *result = Receiver(sprite).GetInnerUV();
}

void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* result)
{
    *result = Receiver(sprite).GetOuterUV();
}

void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* result)
{
    *result = Receiver(sprite).GetPadding();
}

// The size at which the borders just meet and nothing is left for the centre. A border of (4, 2,
// 6, 3) gives 4 + 6 = 10 wide and 2 + 3 = 5 high.
void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* result)
{
    // The border is (left, bottom, right, top).
    const Vector4f& border = Receiver(sprite).m_Border;
    *result = Vector2f(border.x + border.z, border.y + border.w);
}

namespace
{
// A receiver that is not a sprite renderer counts as missing.
SpriteRenderer& SpriteRendererReceiver(ScriptingObjectPtr self)
{
    // The resolve takes the receiver as a plain Object; the cast after it is what turns an object
    // of another type into null.
    SpriteRenderer* renderer = ObjectCast<SpriteRenderer>(ResolveScriptingReceiver<Object>(self));
    if (renderer == nullptr)
        RaiseNullReferenceExceptionForObject();
    return *renderer;
}
} // namespace

void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* result)
{
    *result = SpriteRendererReceiver(self).GetColor();
}

void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, ColorRGBAf* value)
{
    SpriteRendererReceiver(self).SetColor(*value);
}

void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    // A null sprite is a valid argument, unlike a null receiver, and is handed on as instance id
    // 0.
    Object* object = ResolveScriptingArgument<Object>(sprite);
    SpriteRendererReceiver(self).SetSprite(object != nullptr ? object->GetInstanceID() : 0);
}
