#pragma once
// NamedObject: the base of named assets (textures, meshes, materials,
// shaders, fonts, clips, preload data). Abstract; class id 130.
//
// Names set at run time are held under the object's own memory label, names
// read by a transfer under the label String. Serialized form: "m_Name"
// ("string", meta flags 1).
// Main thread, like every object.

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/SharedString.h"
#include "Runtime/Serialization/TransferMacros.h"

class NamedObject : public EditorExtension
{
    ORVAN_OBJECT_CLASS(NamedObject, EditorExtension, 130, "NamedObject", true)
    ORVAN_DECLARE_SERIALIZE(NamedObject)

public:
    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns the text when it differs from the current name; an equal text
    // changes (and allocates) nothing. Null is the empty name.
    void SetName(const char* name) override;

protected:
    explicit NamedObject(MemoryLabel label) : EditorExtension(label) {}
    ~NamedObject() override = default;

    SharedString m_Name;
};
