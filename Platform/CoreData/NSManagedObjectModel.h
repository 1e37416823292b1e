#pragma once
// Stand-in for Core Data's object model: the entities and their attributes,
// described in code by whoever owns the model (there is no model compiler
// here). Entity and attribute names become identifiers of the store, so the
// model refuses a name that is not a plain identifier. Immutable once handed to
// a coordinator; any thread.

#include <string>
#include <string_view>
#include <vector>

enum class NSAttributeType
{
    String,
    Integer64,
    Double,
};

struct NSAttributeDescription
{
    std::string name;
    NSAttributeType attributeType = NSAttributeType::String;
    // Kept in an index of the store, for attributes fetches filter on.
    bool indexed = false;
};

struct NSEntityDescription
{
    std::string name;
    std::vector<NSAttributeDescription> attributes;

    const NSAttributeDescription* attributeNamed(std::string_view attribute) const;
};

class NSManagedObjectModel
{
public:
    // False, and nothing added, when a name is no identifier or already used.
    [[nodiscard]] bool addEntity(NSEntityDescription entity);
    const NSEntityDescription* entityNamed(std::string_view name) const;
    const std::vector<NSEntityDescription>& entities() const { return m_Entities; }

    // Letters, digits and '_', not starting with a digit.
    static bool IsIdentifier(std::string_view name);

private:
    std::vector<NSEntityDescription> m_Entities;
};
