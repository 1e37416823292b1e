#pragma once
// PreloadData: the asset that lists what must be loaded before a scene or
// the global managers: m_Assets (object references, in load order) and
// m_Dependencies (names of the asset bundles they need). Class id 150.
//
// Main thread, like every object; read on the loading thread before it is
// integrated.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <string>
#include <vector>

class PreloadData final : public NamedObject
{
    ORVAN_OBJECT_CLASS(PreloadData, NamedObject, 150, "PreloadData", false)
    ORVAN_DECLARE_SERIALIZE(PreloadData)

public:
    dynamic_array<PPtr<Object>> m_Assets{kMemSerialization};
    std::vector<std::string> m_Dependencies;

protected:
    explicit PreloadData(MemoryLabel label) : NamedObject(label) {}
    ~PreloadData() override = default;
};

// Registers the classes of this folder (PreloadData) with the class
// registry; part of the engine's registration list.
void RegisterSerializationClasses();
