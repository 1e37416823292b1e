#pragma once
// What the animation module asks of the bindings that other subsystems
// register for properties that are not plain serialized fields: the record
// that names an animated value, the record of a value bound to a live
// object, and the binding interface itself (virtual operations in this slot
// order). The animation module owns the registry; a subsystem registers its
// binding through IAnimation::RegisterBinding under its custom type.

#include <cstdint>
#include <string>

class Object;
class IAnimationBinding;

// Value kinds a binding reports for a bound curve.
constexpr int kBindTypeBool = 100001;
constexpr int kBindTypeFloat = 100002;

struct GenericBinding
{
    std::uint32_t path = 0;
    std::uint32_t attribute = 0;
    std::int32_t script = 0;
    std::uint16_t classID = 0;
    std::uint8_t customType = 0;
    std::uint8_t isPPtrCurve = 0;
};

struct BoundCurve
{
    void* targetPtr = nullptr;
    std::uint32_t targetType = 0;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
    // The binding's own index of the value, written when it resolves the
    // record (a table-driven binding's slot).
    std::int32_t customIndex = -1;
};

class IAnimationBinding
{
public:
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bound) const = 0;
    // True when this binding handles the attribute.
    virtual bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const = 0;
    // The value kind, or -1 when the record is not one of its properties.
    virtual int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const
    {
        (void)target;
        (void)path;
        return std::string();
    }
    virtual std::string CurveAttributeToSerializedPropertyPath(const GenericBinding& binding) const
    {
        (void)binding;
        return std::string();
    }

protected:
    ~IAnimationBinding() = default;
};
