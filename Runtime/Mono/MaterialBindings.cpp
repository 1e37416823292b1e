/*
 * Carries script calls on materials, shaders and renderers over to the engine objects behind the
 * managed wrappers. An entry point resolves its wrapper to a native reference, converts names and
 * object arguments, forwards the call and turns returned objects back into wrappers. Properties
 * are addressed by integer id, and a name passed by a script is first looked up through the table
 * that also hands ids to scripts. No state is kept here; what lasts lives in the engine objects.
 */
#include "Runtime/Mono/InternalCallBindings.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/Texture.h"

#include <string>
#include <vector>

namespace
{
Material& Receiver(ScriptingObjectPtr self)
{
    return *ResolveScriptingReceiver<Material>(self);
}

// A receiver that is not a renderer counts as missing.
Renderer& RendererReceiver(ScriptingObjectPtr self)
{
    // Resolving as plain Object first lets the cast test the actual class, so a wrapper around
    // some other kind of object ends in the raise below.
    Renderer* renderer = ObjectCast<Renderer>(ResolveScriptingReceiver<Object>(self));
    // The raise must not return, because the next statement dereferences the pointer.
    if (renderer == nullptr)
        RaiseNullReferenceExceptionForObject();
    return *renderer;
}

// Replaces the scale (half 0) or the offset (half 1) of a texture's pair.
void SetTextureScaleOrOffset(ScriptingObjectPtr self, ScriptingStringPtr name, const Vector2f& value, int half)
{
    Material& material = Receiver(self);
    const std::int32_t id = ShaderPropertyID::Lookup(ScriptingStringToUTF8(name).c_str());
    // The material takes scale and offset together, so the current pair is read back first;
    // sending the new half alone would lose the other one.
    const Vector4f current = material.GetTextureScaleAndOffset(id);
    // The packed vector holds the scale in x and y and the offset in z and w. From (2, 2, 0.5, 0),
    // half 1 with value (0.25, 0.75) sends scale (2, 2) and offset (0.25, 0.75).
    float scale[2] = {current.x, current.y};
    float offset[2] = {current.z, current.w};
    float* replaced = half == 0 ? scale : offset;
    replaced[0] = value.x;
    replaced[1] = value.y;
    material.SetTextureScaleAndOffset(id, scale, offset);
}
} // namespace

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(Receiver(self).GetShader());
}

void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Receiver(self).SetShader(ResolveScriptingArgument<Shader>(shader));
}

void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, std::int32_t id, ColorRGBAf* color)
{
    Receiver(self).SetColor(id, *color);
}

void Material_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, std::int32_t id, ColorRGBAf* result)
{
    *result = Receiver(self).GetColor(id);
}

void Material_SetFloat(ScriptingObjectPtr self, std::int32_t id, float value)
{
    Receiver(self).SetFloat(id, value);
}

std::int32_t Material_HasProperty(ScriptingObjectPtr self, std::int32_t id)
{
    return Receiver(self).HasProperty(id) ? 1 : 0;
}

void Material_SetTexture(ScriptingObjectPtr self, std::int32_t id, ScriptingObjectPtr texture)
{
    Receiver(self).SetTexture(id, ResolveScriptingArgument<Texture>(texture));
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, std::int32_t id)
{
    return ScriptingWrapperOf(Receiver(self).GetTexture(id));
}

void Material_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2f* offset)
{
    SetTextureScaleOrOffset(self, name, *offset, 1);
}

void Material_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2f* scale)
{
    SetTextureScaleOrOffset(self, name, *scale, 0);
}

std::int32_t Material_get_renderQueue(ScriptingObjectPtr self)
{
    // Reads the actual queue, while Material_set_renderQueue writes the custom one, so a value
    // read here need not be one that a script has set.
    return Receiver(self).GetActualRenderQueue();
}

void Material_set_renderQueue(ScriptingObjectPtr self, std::int32_t queue)
{
    Receiver(self).SetCustomRenderQueue(queue);
}

// The wrapper is not resolved as a receiver here, since the connect step is what ties it to the
// new material.
void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Material* material = Material::CreateMaterial(ResolveScriptingArgument<Shader>(shader), 0);
    ConnectScriptingWrapperToObject(self, material);
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* copied = ResolveScriptingArgument<Material>(source);
    // The copy needs a reference, so a null source raises before anything is created or connected.
    // Material_CopyPropertiesFromMaterial treats the same case more mildly: it logs and leaves the
    // material as it was.
    if (copied == nullptr)
        RaiseNullReferenceExceptionForObject();
    ConnectScriptingWrapperToObject(self, Material::CreateMaterialCopy(*copied, 0));
}

void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material& material = Receiver(self);
    Material* from = ResolveScriptingArgument<Material>(source);
    if (from == nullptr)
    {
        ReportLogEntry("Trying to copy properties from null material.", 0, __FILE__, __LINE__, kLogModeError,
                       material.GetInstanceID());
        return;
    }
    material.CopyPropertiesFromMaterial(*from);
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Receiver(self).EnableKeyword(ScriptingStringToUTF8(name));
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Receiver(self).DisableKeyword(ScriptingStringToUTF8(name));
}

ScriptingArrayPtr Material_get_shaderKeywords(ScriptingObjectPtr self)
{
    const std::vector<std::string> names = Receiver(self).GetShaderKeywords();
    // One string reference per keyword; a material without keywords yields an empty array, not
    // null.
    ScriptingArrayPtr array = NewScriptingArray(GetScriptingManager().GetCommonScriptingClasses().string,
                                                sizeof(ScriptingObjectPtr), std::intptr_t(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        *ScriptingArrayElementAddressPtr(array, std::intptr_t(i)) =
            static_cast<ScriptingObjectPtr>(NewScriptingString(names[i].c_str()));
    return array;
}

// Shader

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    // Without a script mapper there is nothing to search, and the script gets null instead of an
    // exception.
    const ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? ScriptingWrapperOf(mapper->FindShader(ScriptingStringToUTF8(name))) : nullptr;
}

std::int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    // SetTextureScaleOrOffset uses the same lookup, so an id obtained here and a name passed there
    // reach the same property.
    return ShaderPropertyID::Lookup(ScriptingStringToUTF8(name).c_str());
}

// Renderer

ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    // Asks for the instance of the material in slot 0, whereas Renderer_get_sharedMaterial returns
    // the assigned one.
    return ScriptingWrapperOf(RendererReceiver(self).GetMaterialInstance(0, 0));
}

ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    const Renderer& renderer = RendererReceiver(self);
    // Slot 0 exists only when the count is above zero, so a renderer without materials answers
    // null. The slot yields an instance id, which is then turned into a wrapper.
    return renderer.GetMaterialCount() > 0 ? InstanceIDToScriptingObject(renderer.GetMaterial(0)) : nullptr;
}

void Renderer_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer& renderer = RendererReceiver(self);
    // Checked before the slot count changes, so a null array leaves the renderer's materials
    // untouched.
    if (materials == nullptr)
        RaiseNullReferenceException("%s", "material array is null");
    const std::int32_t count = GetScriptingArrayLength(materials);
    // The slots are resized before they are filled, so that index i exists when it is written.
    // Three slots and an array of two end as two slots, 0 and 1.
    renderer.SetMaterialCount(count);
    for (std::int32_t i = 0; i < count; ++i)
        renderer.SetMaterial(GetInstanceIDFromScriptingWrapper(*ScriptingArrayElementAddressPtr(materials, i)), i);
}

std::int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return RendererReceiver(self).GetSortingLayerID();
}

std::int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return RendererReceiver(self).GetSortingOrder();
}

void Renderer_set_sortingOrder(ScriptingObjectPtr self, std::int32_t order)
{
    // The order is kept in 16 bits: 40000 is stored as -25536.
    RendererReceiver(self).SetSortingOrder(std::int16_t(order));
}
