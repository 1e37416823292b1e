#pragma once
// Skybox (class id 45): a camera's own sky box. While it is enabled on the
// camera's game object and names a material, the camera clears with that
// material instead of the render settings' one.
//
// Main thread only. Created and destroyed through the class registry.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

class Material;

class Skybox : public Behaviour
{
    ORVAN_OBJECT_CLASS(Skybox, Behaviour, 45, "Skybox", false)
    ORVAN_DECLARE_SERIALIZE(Skybox)

public:
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    // The camera looks the component up when it clears: no manager keeps it.
    void AddToManager() override {}
    void RemoveFromManager() override {}

protected:
    explicit Skybox(MemoryLabel label) : Behaviour(label) {}
    ~Skybox() override = default;

private:
    PPtr<Material> m_CustomSkybox;
};

void RegisterSkyboxClass();
