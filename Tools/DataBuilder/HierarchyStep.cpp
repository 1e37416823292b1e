/*
 * Flattens nested scene nodes into the description's plain object list, where objects refer to
 * each other by key. ExpandHierarchies runs one Expansion over all hierarchies, so key uniqueness
 * and script reuse hold across them and the objects already present. Node recurses through
 * children and calls Component for each listed component, which asks ScriptKey for a MonoScript
 * when it is given a script. Entries collect in a separate list; the scripts used are then added
 * to the MonoManager, and the entries join the description last.
 */
#include "Tools/DataBuilder/HierarchyStep.h"

#include "Tools/DataBuilder/PrefabObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassTypeIndex.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Json = rapidjson::Value;
using PrefabObjects::Fail;

constexpr char kScriptFile[] = "globalgamemanagers.assets";
constexpr char kDefaultAssembly[] = "Assembly-CSharp.dll";

// Holds references to the description's allocator, the output list and the error text, so it must
// not outlive them. Its key and script sets carry over from one root node to the next.
class Expansion
{
public:
    // The description's "objects" must already be known to be an array. Entries without a text key
    // are passed over, since no key can clash with them.
    Expansion(rapidjson::Document& description, Json& added, std::string* error)
        : m_A(description.GetAllocator()), m_Added(added), m_Error(error)
    {
        for (const Json& object : description["objects"].GetArray())
        {
            if (!object.IsObject() || !object.HasMember("key") || !object["key"].IsString())
                continue;
            const std::string key = object["key"].GetString();
            m_Keys.insert(key);
            // Scripts are remembered apart from the other keys, so that a component's "script" can
            // name one of them directly.
            if (object.HasMember("class") && object["class"].IsString() &&
                std::string(object["class"].GetString()) == "MonoScript")
                m_Scripts.insert(key);
        }
        // The IDs of the base classes whose descendants get m_Enabled set by default. A name the
        // registry does not know is skipped.
        for (const char* name : {"Behaviour", "Collider", "Renderer"})
        {
            const int id = ClassNameToID(name);
            if (id != -1)
                m_Enabled.push_back(id);
        }
    }

    // Adds the node's objects; its GameObject key goes to *goKey.
    bool Node(const Json& node, const std::string& path, const std::string& file, const std::string& parentKey,
              std::int32_t parentLayer, std::string* goKey)
    {
        // An empty parentKey marks a root. Components and children are added before the node's own
        // GameObject and Transform, so a parent's entries follow those of its descendants; links
        // go by key and do not depend on that order.
        if (!node.IsObject())
            return Fail(m_Error, path + ": expected an object");
        for (auto member = node.MemberBegin(); member != node.MemberEnd(); ++member)
        {
            static const std::set<std::string> kParts = {"name",  "key",      "file",       "active",
                                                         "layer", "tag",      "position",   "scale",
                                                         "rotation", "components", "children"};
            // Unknown names are refused, so a misspelt "postion" is reported and does not silently
            // leave the default in place.
            if (kParts.count(member->name.GetString()) == 0)
                return Fail(m_Error, path + "." + member->name.GetString() + ": not a part of a node");
        }
        std::string name;
        if (!PrefabObjects::ReadText(node, "name", &name))
            return Fail(m_Error, path + ".name: expected a text");
        std::string key;
        if (node.HasMember("key") && !PrefabObjects::ReadText(node, "key", &key))
            return Fail(m_Error, path + ".key: expected a text");
        // A root "Hero" in file "level0" becomes "level0:Hero", and its child "Arm" becomes
        // "level0:Hero/Arm". A parent's own key replaces that prefix for its children. Two
        // siblings of the same name derive the same key, so one of them needs a "key" of its own.
        if (key.empty())
            key = parentKey.empty() ? file + ":" + name : parentKey + "/" + name;
        if (!Claim(key, path + ".key"))
            return false;
        // Children and parents build this same suffix from a node's key when they link transforms,
        // so it must match in all those places. Claiming it also refuses a listed "Transform"
        // component without its own key, as that would derive the same text.
        const std::string transformKey = key + "#Transform";
        if (!Claim(transformKey, path + ".key"))
            return false;
        bool active = true;
        if (node.HasMember("active"))
        {
            if (!node["active"].IsBool())
                return Fail(m_Error, path + ".active: expected true or false");
            active = node["active"].GetBool();
        }
        // A node without a layer takes its parent's: a root on layer 5 puts its whole subtree on 5
        // until some descendant names another.
        std::int32_t layer = parentLayer;
        if (node.HasMember("layer") && (!PrefabObjects::ReadInt(node, "layer", &layer) || layer < 0 || layer > 31))
            return Fail(m_Error, path + ".layer: expected a layer of 0 to 31");
        std::int32_t tag = 0;
        if (node.HasMember("tag") && (!PrefabObjects::ReadInt(node, "tag", &tag) || tag < 0 || tag > 65535))
            return Fail(m_Error, path + ".tag: expected a tag number of 0 to 65535");
        // The defaults leave a node where its parent is: no offset, a scale of one and the
        // identity quaternion.
        Json position, scale, rotation;
        if (!Numbers(node, "position", 3, {0, 0, 0}, path, &position) ||
            !Numbers(node, "scale", 3, {1, 1, 1}, path, &scale) ||
            !Numbers(node, "rotation", 4, {0, 0, 0, 1}, path, &rotation))
            return false;

        Json componentList(rapidjson::kArrayType);
        // Each pair holds a class number and an object's key. The Transform comes first, ahead of
        // the components in their listed order.
        componentList.PushBack(Pair(Json(4), Text(transformKey)), m_A);
        if (node.HasMember("components"))
        {
            const Json& components = node["components"];
            if (!components.IsArray())
                return Fail(m_Error, path + ".components: expected a list");
            // Counts the derived component names on this node only, so numbering starts again at
            // the next node.
            std::map<std::string, int> seen;
            for (rapidjson::SizeType i = 0; i < components.Size(); ++i)
            {
                int classID = 0;
                std::string componentKey;
                if (!Component(components[i], path + ".components[" + std::to_string(i) + "]", file, key, seen,
                               &classID, &componentKey))
                    return false;
                componentList.PushBack(Pair(Json(classID), Text(componentKey)), m_A);
            }
        }

        Json childKeys(rapidjson::kArrayType);
        if (node.HasMember("children"))
        {
            const Json& children = node["children"];
            if (!children.IsArray())
                return Fail(m_Error, path + ".children: expected a list");
            for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
            {
                std::string childKey;
                // This node's resolved layer is passed down, not the one it was given. An error
                // inside a child already carries the full path, such as
                // "hierarchies[0].children[2].name".
                if (!Node(children[i], path + ".children[" + std::to_string(i) + "]", file, key, layer, &childKey))
                    return false;
                childKeys.PushBack(Text(childKey + "#Transform"), m_A);
            }
        }

        Json go(rapidjson::kObjectType);
        go.AddMember("m_Name", Text(name), m_A);
        go.AddMember("m_IsActive", active, m_A);
        go.AddMember("m_Layer", layer, m_A);
        if (tag != 0)
            go.AddMember("m_Tag", tag, m_A);
        // AddMember moves its value, so componentList is null afterwards; the same holds for the
        // lists given to the transform below.
        go.AddMember("m_Component", componentList, m_A);
        Add(key, "GameObject", file, go);

        Json transform(rapidjson::kObjectType);
        transform.AddMember("m_GameObject", Text(key), m_A);
        transform.AddMember("m_LocalPosition", position, m_A);
        transform.AddMember("m_LocalRotation", rotation, m_A);
        transform.AddMember("m_LocalScale", scale, m_A);
        transform.AddMember("m_Children", childKeys, m_A);
        // A root gets no m_Father at all. For other nodes this mirrors the parent's m_Children
        // entry.
        if (!parentKey.empty())
            transform.AddMember("m_Father", Text(parentKey + "#Transform"), m_A);
        Add(transformKey, "Transform", file, transform);
        *goKey = key;
        return true;
    }

private:
    bool Component(const Json& entry, const std::string& path, const std::string& file, const std::string& goKey,
                   std::map<std::string, int>& seen, int* classID, std::string* componentKey)
    {
        // Settles the class and the script, then the key, then the fields. Once the key is claimed
        // it stays taken, but an error ends the whole expansion anyway.
        if (!entry.IsObject())
            return Fail(m_Error, path + ": expected an object");
        for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
        {
            static const std::set<std::string> kParts = {"class", "script", "assembly", "key", "fields"};
            if (kParts.count(member->name.GetString()) == 0)
                return Fail(m_Error, path + "." + member->name.GetString() + ": not a part of a component");
        }
        std::string className, script;
        const bool hasClass = PrefabObjects::ReadText(entry, "class", &className);
        const bool hasScript = PrefabObjects::ReadText(entry, "script", &script);
        // Equal flags mean that both were given or neither was, and each case is an error.
        if (hasClass == hasScript)
            return Fail(m_Error, path + ": expected either a \"class\" or a \"script\"");
        std::string scriptKey;
        if (hasScript)
        {
            className = "MonoBehaviour";
            std::string assembly = kDefaultAssembly;
            if (entry.HasMember("assembly") && !PrefabObjects::ReadText(entry, "assembly", &assembly))
                return Fail(m_Error, path + ".assembly: expected a text");
            if (!ScriptKey(script, assembly, &scriptKey))
                return Fail(m_Error, path + ".script: \"" + script + "\" names an object that is not a MonoScript");
        }
        *classID = ClassNameToID(className.c_str());
        if (*classID == -1)
            return Fail(m_Error, path + ".class: no class is named \"" + className + "\"");
        // Without a dot, rfind returns npos, and npos + 1 wraps to 0, so the whole name is kept.
        // "Game.UI.Panel" gives "Panel".
        const std::string shortName = hasScript ? script.substr(script.rfind('.') + 1) : className;
        if (entry.HasMember("key"))
        {
            if (!PrefabObjects::ReadText(entry, "key", componentKey) || componentKey->empty())
                return Fail(m_Error, path + ".key: expected a text");
        }
        else
        {
            // The first of a kind gets no number: two BoxColliders on "Hero" become
            // "Hero#BoxCollider" and "Hero#BoxCollider2". Components with their own key are not
            // counted.
            const int count = ++seen[shortName];
            *componentKey = goKey + "#" + shortName + (count > 1 ? std::to_string(count) : std::string());
        }
        if (!Claim(*componentKey, path + ".key"))
            return false;

        Json fields(rapidjson::kObjectType);
        if (entry.HasMember("fields"))
        {
            if (!entry["fields"].IsObject())
                return Fail(m_Error, path + ".fields: expected an object of field values");
            // Copied rather than moved, because the node is read only here and members are added
            // to the copy.
            fields.CopyFrom(entry["fields"], m_A);
        }
        // Refused because AddMember does not look for an existing name, so the object would end up
        // with two owners.
        if (fields.HasMember("m_GameObject"))
            return Fail(m_Error, path + ".fields.m_GameObject: set by the node it is on");
        fields.AddMember("m_GameObject", Text(goKey), m_A);
        if (!fields.HasMember("m_Enabled"))
        {
            for (int base : m_Enabled)
            {
                // An explicit m_Enabled in the fields wins over this default. The loop stops at
                // the first matching base, so the member is added once even if a class derives
                // from two of them.
                if (IsClassDerivedFrom(*classID, base))
                {
                    fields.AddMember("m_Enabled", true, m_A);
                    break;
                }
            }
        }
        if (hasScript)
        {
            fields.AddMember("m_Script", Text(scriptKey), m_A);
            if (!fields.HasMember("m_Name"))
                fields.AddMember("m_Name", Text(""), m_A);
        }
        Add(*componentKey, className.c_str(), file, fields);
        return true;
    }

public:
    // Every script the nodes use, in first-use order.
    const std::vector<std::string>& UsedScripts() const { return m_Used; }

private:
    // Keeps the list free of duplicates while preserving order; a set alone would sort the keys.
    void Use(const std::string& key)
    {
        if (std::find(m_Used.begin(), m_Used.end(), key) == m_Used.end())
            m_Used.push_back(key);
    }

    // A MonoScript's key, or the key of the one made for a class name.
    bool ScriptKey(const std::string& script, const std::string& assembly, std::string* key)
    {
        // The order decides what the text means. An existing MonoScript's key is used as it is,
        // the key of another object is an error, and anything else is taken as a class name.
        // "Game.Door" in "Assembly-CSharp.dll" becomes "script:Assembly-CSharp.dll:Game.Door".
        if (m_Scripts.count(script) != 0)
        {
            *key = script;
            Use(script);
            return true;
        }
        if (m_Keys.count(script) != 0)
            return false;
        *key = "script:" + assembly + ":" + script;
        Use(*key);
        // Only the first use of a class in an assembly creates the MonoScript; later components
        // share it.
        if (m_Made.insert(*key).second)
        {
            // The last dot separates the namespace from the class: "Game.UI.Panel" gives "Game.UI"
            // and "Panel", and a name without a dot has an empty namespace.
            const std::size_t dot = script.rfind('.');
            const std::string nameSpace = dot == std::string::npos ? std::string() : script.substr(0, dot);
            const std::string name = dot == std::string::npos ? script : script.substr(dot + 1);
            Json fields(rapidjson::kObjectType);
            fields.AddMember("m_Name", Text(name), m_A);
            fields.AddMember("m_ClassName", Text(name), m_A);
            fields.AddMember("m_Namespace", Text(nameSpace), m_A);
            fields.AddMember("m_AssemblyName", Text(assembly), m_A);
            Add(*key, "MonoScript", kScriptFile, fields);
        }
        return true;
    }

    // Inserting tests and reserves the key in one step. The set starts with the description's own
    // keys, so a node cannot take the key of an object listed there.
    bool Claim(const std::string& key, const std::string& path)
    {
        if (!m_Keys.insert(key).second)
            return Fail(m_Error, path + ": \"" + key + "\" names another object already");
        return true;
    }

    // When the member is missing the fallback is used without a length test, so callers must pass
    // count numbers. Given values are stored as doubles, even when written as integers.
    bool Numbers(const Json& node, const char* name, rapidjson::SizeType count, std::initializer_list<double> fallback,
                 const std::string& path, Json* out)
    {
        *out = Json(rapidjson::kArrayType);
        if (!node.HasMember(name))
        {
            for (double v : fallback)
                out->PushBack(v, m_A);
            return true;
        }
        const Json& list = node[name];
        if (!list.IsArray() || list.Size() != count)
            return Fail(m_Error, path + "." + name + ": expected " + std::to_string(count) + " numbers");
        for (const Json& v : list.GetArray())
        {
            if (!v.IsNumber())
                return Fail(m_Error, path + "." + name + ": expected " + std::to_string(count) + " numbers");
            out->PushBack(v.GetDouble(), m_A);
        }
        return true;
    }

    // Passing the allocator makes a copy of the characters. Many callers pass temporary strings,
    // which would otherwise leave the JSON pointing at freed memory.
    Json Text(const std::string& value) { return Json(value.c_str(), m_A); }
    Json Pair(Json first, Json second)
    {
        Json p(rapidjson::kObjectType);
        p.AddMember("first", first, m_A);
        p.AddMember("second", second, m_A);
        return p;
    }
    // The entry takes over fields, which is null for the caller afterwards.
    void Add(const std::string& key, const char* className, const std::string& file, Json& fields)
    {
        Json entry(rapidjson::kObjectType);
        entry.AddMember("key", Text(key), m_A);
        entry.AddMember("class", Json(className, m_A), m_A);
        entry.AddMember("file", Text(file), m_A);
        entry.AddMember("fields", fields, m_A);
        m_Added.PushBack(entry, m_A);
    }

    rapidjson::Document::AllocatorType& m_A;
    Json& m_Added;
    std::string* m_Error;
    // Keys taken so far: the description's at first, then those the nodes and components claim.
    std::set<std::string> m_Keys;
    std::set<std::string> m_Scripts;
    // Keys of the MonoScripts created here, kept so that each is added once.
    std::set<std::string> m_Made;
    std::vector<std::string> m_Used;
    std::vector<int> m_Enabled;
};
} // namespace

// Without "hierarchies" there is nothing to do, and the call succeeds. "objects" is tested before
// the Expansion is built, because its constructor walks that list.
bool ExpandHierarchies(rapidjson::Document& description, std::string* error)
{
    if (!description.IsObject() || !description.HasMember("hierarchies"))
        return true;
    const Json& hierarchies = description["hierarchies"];
    if (!hierarchies.IsArray())
        return Fail(error, "hierarchies: expected a list");
    if (!description.HasMember("objects") || !description["objects"].IsArray())
        return Fail(error, "objects: expected a list");

    Json added(rapidjson::kArrayType);
    Expansion expansion(description, added, error);
    for (rapidjson::SizeType i = 0; i < hierarchies.Size(); ++i)
    {
        const std::string path = "hierarchies[" + std::to_string(i) + "]";
        std::string file;
        if (!hierarchies[i].IsObject() || !PrefabObjects::ReadText(hierarchies[i], "file", &file) || file.empty())
            return Fail(error, path + ".file: expected a text");
        std::string key;
        // Roots start with no parent and layer 0. A failure here returns before the description's
        // objects are touched.
        if (!expansion.Node(hierarchies[i], path, file, "", 0, &key))
            return false;
    }
    Json& objects = description["objects"];
    rapidjson::Document::AllocatorType& a = description.GetAllocator();
    // The script manager keeps the scripts loaded across scene changes.
    for (Json& object : objects.GetArray())
    {
        if (!object.IsObject() || !object.HasMember("class") || !object["class"].IsString() ||
            std::string(object["class"].GetString()) != "MonoManager")
            continue;
        if (!object.HasMember("fields"))
            object.AddMember("fields", Json(rapidjson::kObjectType), a);
        Json& fields = object["fields"];
        if (!fields.IsObject())
            break;
        if (!fields.HasMember("m_Scripts"))
            fields.AddMember("m_Scripts", Json(rapidjson::kArrayType), a);
        // A value that is not a list can only have been there before, so this error still leaves
        // the description unchanged.
        Json& scripts = fields["m_Scripts"];
        if (!scripts.IsArray())
            return Fail(error, "objects: the MonoManager's m_Scripts is not a list");
        // Starts from the scripts already listed, so those keep their place and only new ones are
        // appended: with A listed and B, A used, the result is A, B.
        std::set<std::string> listed;
        for (const Json& listedKey : scripts.GetArray())
        {
            if (listedKey.IsString())
                listed.insert(listedKey.GetString());
        }
        for (const std::string& key : expansion.UsedScripts())
        {
            if (listed.insert(key).second)
                scripts.PushBack(Json(key.c_str(), a), a);
        }
        // Only the first MonoManager is handled. When there is none, the loop ends without adding
        // the scripts anywhere.
        break;
    }
    // Done after the last step that can fail. Each entry is moved, which leaves nulls in added.
    for (Json& object : added.GetArray())
        objects.PushBack(object, a);
    // The hierarchies reference above points into this member, so it is removed only once nothing
    // reads it any more.
    description.RemoveMember("hierarchies");
    return true;
}
