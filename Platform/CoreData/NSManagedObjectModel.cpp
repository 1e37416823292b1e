/*
 * Model lookups are linear searches by exact name, and addEntity runs its checks before its single
 * push_back, so a refused entity leaves the model as it was.
 */
#include "Platform/CoreData/NSManagedObjectModel.h"

#include <algorithm>

const NSAttributeDescription* NSEntityDescription::attributeNamed(std::string_view attribute) const
{
    for (const NSAttributeDescription& a : attributes)
        if (a.name == attribute)
            return &a;
    return nullptr;
}

bool NSManagedObjectModel::IsIdentifier(std::string_view name)
{
    // Emptiness is tested first because name[0] is read right after it.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool NSManagedObjectModel::addEntity(NSEntityDescription entity)
{
    if (!IsIdentifier(entity.name) || entityNamed(entity.name) != nullptr)
        return false;
    for (std::size_t i = 0; i < entity.attributes.size(); ++i)
    {
        const std::string& name = entity.attributes[i].name;
        // Z_PK is the store's own row key.
        if (!IsIdentifier(name) || name == "Z_PK")
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (entity.attributes[j].name == name)
                return false;
    }
    m_Entities.push_back(std::move(entity));
    return true;
}

const NSEntityDescription* NSManagedObjectModel::entityNamed(std::string_view name) const
{
    // The result points into m_Entities, so a later addEntity, which may reallocate the vector,
    // can leave it dangling; look entities up again after adding one.
    for (const NSEntityDescription& e : m_Entities)
        if (e.name == name)
            return &e;
    return nullptr;
}
