/*
 * Animates a renderer's materials and its receive-shadows flag through objects that hold no state
 * of their own. GenerateBinding packs the attribute text of a curve into a 32-bit word, BindValue
 * turns that word into bound.customIndex, and the get and set methods decode customIndex on each
 * call. A slot curve carries a plain index there, while a material property curve carries a
 * property id below four bits for component and kind. Writes of material properties go to the
 * renderer's property sheet, and reads look there before they try the materials. Registration
 * creates the shared binding objects and the clean-up destroys them.
 */
#include "Runtime/Shaders/Renderers/RendererAnimationBinding.h"

#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Null until RegisterRendererAnimationBindings finds an animation module. The memory comes from
// NewBinding, so it has to be released through DeleteBinding.
RendererAnimationBinding* s_RendererBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialBinding = nullptr;
GenericPropertyBinding* s_GenericBinding = nullptr;
std::int32_t s_EmissionColorID = -1;

constexpr char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kMaterialPropertyPrefix[] = "material.";
constexpr std::uint32_t kClassIDMaterial = 21;

Renderer& TargetRenderer(const BoundCurve& bound)
{
    // The cast is unchecked. It relies on these bindings being registered for Renderer::kClassID
    // only.
    return *static_cast<Renderer*>(bound.targetObject);
}

// The resolved value word taken apart: the property id (28 bits wide in
// the word, so -1 comes back as all ones), the component and the kind
// (below 2 vector or colour, 2 float).
struct ResolvedProperty
{
    std::int32_t id;
    int component;
    std::uint32_t kind;
};

ResolvedProperty Resolve(const BoundCurve& bound)
{
    // Example: 0x6000002A gives id 42, component 2 (the word shifted by 28 is 6, and 6 & 3 is 2)
    // and kind 1, a colour curve on blue.
    const std::uint32_t word = std::uint32_t(bound.customIndex);
    std::int32_t id = std::int32_t(word & kMaterialBindingIDMask);
    if (id == std::int32_t(kMaterialBindingIDMask))
        id = -1;
    return ResolvedProperty{id, int(word >> kMaterialBindingComponentShift) & 3, word >> 30};
}

float GetReceiveShadows(Object& target, const BoundCurve&)
{
    return static_cast<Renderer&>(target).GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadows(Object& target, const BoundCurve&, float value)
{
    // The flag is animated as a float, so values within 0.001 of zero count as off: 0.0005 is
    // false, while 0.5 and -1 are true.
    static_cast<Renderer&>(target).SetReceiveShadows(value > 0.001f || value < -0.001f);
}

template <class T>
T* NewBinding()
{
    // Storage and construction are separate steps because the memory comes from the labelled
    // allocator. A null result is passed on to the caller without constructing anything.
    void* memory = LabelledNew(sizeof(T), kMemAnimation, 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T>
void DeleteBinding(T*& binding)
{
    if (binding == nullptr)
        return;
    // The destructor is called by hand because the memory must go back to the labelled allocator,
    // which a plain delete would not do. The pointer is taken by reference and nulled, so a
    // repeated clean-up does nothing.
    binding->T::~T();
    LabelledDelete(binding, kMemAnimation);
    binding = nullptr;
}
} // namespace

// Material slots ----------------------------------------------------------------------

float RendererAnimationBinding::GetFloatValue(const BoundCurve&) const
{
    // Slot curves carry object references, so the float operations do nothing here.
    return 0.0f;
}

void RendererAnimationBinding::SetFloatValue(const BoundCurve&, float) const {}

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int instanceID) const
{
    Renderer& renderer = TargetRenderer(bound);
    const int index = bound.customIndex;
    // Renderer::GetMaterial does not check its index, and the list can change length after the
    // curve was bound, so the range is tested at each access. An index outside the list is ignored
    // on write and reads as instance id 0.
    if (index >= 0 && index < renderer.GetMaterialCount())
        renderer.SetMaterial(instanceID, index);
}

int RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const Renderer& renderer = TargetRenderer(bound);
    const int index = bound.customIndex;
    return index >= 0 && index < renderer.GetMaterialCount() ? renderer.GetMaterial(index) : 0;
}

bool RendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                               GenericBinding& binding) const
{
    if (!isPPtrCurve || attribute.compare(0, sizeof(kMaterialSlotPrefix) - 1, kMaterialSlotPrefix) != 0 ||
        attribute.find(']') == std::string::npos)
        return false;
    // The number starts after the first bracket and atol stops at the closing one:
    // "m_Materials.Array.data[2]" gives 2. An index of -1 is refused.
    const long index = std::atol(attribute.c_str() + attribute.find('[') + 1);
    if (index == -1)
        return false;
    binding.attribute = std::uint32_t(std::int32_t(index));
    return true;
}

int RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    bound.customIndex = std::int32_t(binding.attribute);
    return int(kClassIDMaterial);
}

// Material properties ---------------------------------------------------------------

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer& renderer = TargetRenderer(bound);
    const auto [id, component, kind] = Resolve(bound);
    // Kind 3, with both top bits set, stands for no value type and reads as 0.
    if (kind > 2)
        return 0.0f;
    const bool isFloat = kind == 2;
    // An entry in the sheet wins over the materials, so a curve reads back what SetFloatValue
    // wrote earlier.
    if (const ShaderPropertySheet* sheet = renderer.GetPropertySheet())
    {
        const int sectionKind = isFloat ? kShaderPropFloat : kShaderPropVector;
        const int position = sheet->Find(sectionKind, id);
        if (position >= 0)
        {
            // Find answers a position counted over the whole sheet, while the value getters count
            // from the start of their kind. With a section beginning at 4, position 6 is value 2.
            const int index = position - sheet->GetKindBegin(sectionKind);
            return isFloat ? sheet->GetFloatValue(index) : sheet->GetVectorValue(index)[component];
        }
    }
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        Material* material = ObjectCast<Material>(DereferenceInstanceID(renderer.GetMaterial(i)));
        // The first material in slot order that has the property supplies the value. Slots whose
        // id does not resolve to a Material are passed over.
        if (material == nullptr || !material->HasProperty(id))
            continue;
        return isFloat ? material->GetFloat(id) : material->GetColor(id)[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer& renderer = TargetRenderer(bound);
    const auto [id, component, kind] = Resolve(bound);
    // The sheet may be shared with the render thread, so it has to be obtained for writing on each
    // call and not kept from an earlier one.
    ShaderPropertySheet& sheet = renderer.GetPropertySheetForWrite();
    if (kind < 2)
        sheet.SetVectorComponent(id, component, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0, value);
    else if (kind == 2)
        sheet.SetFloat(id, 0, value);
    // The values have just changed, so hashes taken before the write no longer describe the sheet.
    sheet.ComputeHashes();

    // Blue is the last colour component a colour curve writes in r, g, b
    // order: the emission is complete then.
    if (kind >= 2 || component != 2 || renderer.GetData().lightmapIndexDynamic > 0xFFFD)
        return;
    // Component 2 is also the z of a vector curve, so both forms get this far. Dynamic lightmap
    // indices 0xFFFE and 0xFFFF have already returned.
    IEnlighten* gi = GetIEnlighten();
    if (gi == nullptr || id != s_EmissionColorID)
        return;
    // The curve supplies one component only, so the full colour is read back from the sheet, where
    // the earlier component writes have gathered.
    const int position = sheet.Find(kShaderPropVector, id);
    if (position < 0)
        return;
    const Vector4f emission = sheet.GetVectorValue(position - sheet.GetKindBegin(kShaderPropVector));
    const float color[4] = {emission.x, emission.y, emission.z, emission.w};
    gi->UpdateRendererEmission(&renderer, color);
}

void RendererMaterialAnimationBinding::SetPPtrValue(const BoundCurve&, int) const {}

int RendererMaterialAnimationBinding::GetPPtrValue(const BoundCurve&) const
{
    return 0;
}

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                                       GenericBinding& binding) const
{
    constexpr std::size_t kPrefixLength = sizeof(kMaterialPropertyPrefix) - 1;
    if (isPPtrCurve || attribute.compare(0, kPrefixLength, kMaterialPropertyPrefix) != 0)
        return false;
    const std::string rest = attribute.substr(kPrefixLength);
    const std::size_t dot = rest.find('.');
    std::uint32_t word;
    std::string name;
    // Without a dot the whole remainder names a float property: "material._Glossiness" is hashed
    // as "_Glossiness" with the float bit set. The hash is combined unmasked, so it must leave the
    // top four bits clear.
    if (dot == std::string::npos)
    {
        name = rest;
        word = kMaterialBindingFloatBit | ShaderPropertyNameHash(name.c_str());
    }
    else
    {
        name = rest.substr(0, dot);
        // Exactly one letter may follow the first dot. "_Color.r" has size 8 with its dot at 6 and
        // passes, while "_Color.rg" is refused.
        if (rest.size() != dot + 2)
            return false;
        static constexpr char kColorLetters[] = "rgba";
        static constexpr char kVectorLetters[] = "xyzw";
        const char letter = rest[dot + 1];
        const char* color = std::strchr(kColorLetters, letter);
        const char* vector = std::strchr(kVectorLetters, letter);
        // strchr also matches the terminating zero of the letter tables, so a zero character needs
        // its own test.
        if (letter == '\0' || (color == nullptr && vector == nullptr))
            return false;
        // Both alphabets map to 0 to 3, so g and y are both component 1, and the colour bit tells
        // them apart. "_Color.g" gets 5 as its top four bits, "_Color.y" gets 1.
        const std::uint32_t component = color != nullptr ? std::uint32_t(color - kColorLetters)
                                                         : std::uint32_t(vector - kVectorLetters);
        word = ShaderPropertyNameHash(name.c_str()) | (component << kMaterialBindingComponentShift);
        if (color != nullptr)
            word |= kMaterialBindingColorBit;
    }
    (void)ShaderPropertyID::Lookup(name.c_str());
    binding.attribute = word;
    return true;
}

int RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    const std::int32_t id = ShaderPropertyID::FromNameHash(binding.attribute & kMaterialBindingIDMask);
    // The name hash is replaced by the property id and the top four bits are kept. The id is
    // masked because -1 would otherwise overwrite the component and kind with ones.
    const std::uint32_t word = (std::uint32_t(id) & kMaterialBindingIDMask) | (binding.attribute & ~kMaterialBindingIDMask);
    bound.customIndex = std::int32_t(word);
    return kBindTypeFloat;
}

// Registration ------------------------------------------------------------------------

void RegisterRendererAnimationBindings()
{
    // Done before the module test, so the id is set up even when there is no animation module.
    ShaderPropertyID::Init(s_EmissionColorID, "_EmissionColor");
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    s_RendererBinding = NewBinding<RendererAnimationBinding>();
    s_MaterialBinding = NewBinding<RendererMaterialAnimationBinding>();
    s_GenericBinding = NewBinding<GenericPropertyBinding>();
    if (s_GenericBinding != nullptr)
        s_GenericBinding->Register("m_ReceiveShadows", kBindTypeBool, &GetReceiveShadows, &SetReceiveShadows);
    // The custom type selects which of the three objects serves a curve. The module gets plain
    // pointers, and deleting the objects stays the job of CleanupRendererAnimationBindings.
    animation->RegisterBinding(Renderer::kClassID, kRendererBindingCustomType, s_RendererBinding);
    animation->RegisterBinding(Renderer::kClassID, kRendererMaterialBindingCustomType, s_MaterialBinding);
    animation->RegisterBinding(Renderer::kClassID, kRendererGenericBindingCustomType, s_GenericBinding);
}

void CleanupRendererAnimationBindings()
{
    // The animation module was handed these same pointers, so no curve may be evaluated through
    // them afterwards.
    DeleteBinding(s_RendererBinding);
    DeleteBinding(s_MaterialBinding);
    DeleteBinding(s_GenericBinding);
}
