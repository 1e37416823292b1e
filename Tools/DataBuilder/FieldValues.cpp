/*
 * Converts between an object's bytes and a tree of values, and lets JSON change that tree in
 * between. Decode walks the type tree and the bytes together and leaves each value its type node;
 * Encode and the Assign functions steer by that node afterwards. Assign picks a handler from the
 * node's shape and type name, and the handlers call it again for nested values. An assignment that
 * fails reports a path and a reason, and changes made before the failure stay in the tree.
 */
#include "Tools/DataBuilder/FieldValues.h"

#include <cstring>
#include <limits>

namespace
{
using Json = rapidjson::Value;

// Adding 3 and clearing the two low bits gives the next multiple of 4: 9 becomes 12, while 8 stays
// 8.
std::size_t AlignUp4(std::size_t value)
{
    return (value + 3) & ~std::size_t(3);
}

bool NeedsAlignment(const TypeTreeIterator& node)
{
    return (node.GetNode().m_MetaFlag & kAlignBytesFlag) != 0;
}

// Every level of the recursion advances the same position, so fields must be decoded in tree
// order. On false, out and position hold a partial result.
bool Decode(const TypeTreeIterator& node, const std::vector<std::uint8_t>& in, std::size_t& position,
            FieldValue& out)
{
    out.node = node;
    const TypeTreeNode& info = node.GetNode();
    const TypeTreeIterator child = node.Children();
    if (info.m_IsArray != 0)
    {
        // "size", then "data" as often as it says.
        if (child.IsNull() || child.Next().IsNull() || position + 4 > in.size())
            return false;
        std::int32_t count;
        std::memcpy(&count, in.data() + position, 4);
        position += 4;
        // The count is tested before the resize, so a bad one cannot ask for a huge allocation:
        // with 10 bytes left, a count of 11 fails. The subtraction cannot wrap, because position
        // is within the data here.
        if (count < 0 || std::size_t(count) > in.size() - position)
            return false;
        out.items.resize(std::size_t(count));
        for (FieldValue& element : out.items)
        {
            // All elements share the array's second child as their node. The first child only
            // describes the count, which items.size() stands for from here on.
            if (!Decode(child.Next(), in, position, element))
                return false;
        }
    }
    else if (child.IsNull() && node.GetIndex() != 0)
    {
        // A leaf needs a positive size. The root never gets here: without children it decodes as a
        // composite with no fields.
        if (info.m_ByteSize <= 0 || position + std::size_t(info.m_ByteSize) > in.size())
            return false;
        out.bytes.assign(in.begin() + std::ptrdiff_t(position),
                         in.begin() + std::ptrdiff_t(position + std::size_t(info.m_ByteSize)));
        position += std::size_t(info.m_ByteSize);
    }
    else
    {
        for (TypeTreeIterator field = child; !field.IsNull(); field = field.Next())
        {
            out.items.emplace_back();
            if (!Decode(field, in, position, out.items.back()))
                return false;
        }
    }
    // Padding follows the node's whole content. It may carry position past the end of the data; a
    // later bounds test or the final comparison with the data's size then fails.
    if (NeedsAlignment(node))
        position = AlignUp4(position);
    return true;
}

// One path serves all shapes, since a leaf has bytes but no items and a composite has items but no
// bytes. An array's count is taken from its present items, so a replaced list needs no size
// update.
void Encode(const FieldValue& value, std::vector<std::uint8_t>& out)
{
    if (value.node.GetNode().m_IsArray != 0)
    {
        const std::int32_t count = std::int32_t(value.items.size());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&count);
        out.insert(out.end(), bytes, bytes + 4);
    }
    out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    for (const FieldValue& item : value.items)
        Encode(item, out);
    // Padding is measured from the start of out, as Decode measures from the start of its data, so
    // out must begin empty. Five characters in an array with the flag take 4 + 5 = 9 bytes and are
    // padded to 12.
    if (NeedsAlignment(value.node))
        out.resize(AlignUp4(out.size()), 0);
}

// A field as a fresh object of its type would hold it: zeros, no elements.
FieldValue DefaultValue(const TypeTreeIterator& node)
{
    FieldValue value;
    value.node = node;
    const TypeTreeNode& info = node.GetNode();
    const TypeTreeIterator child = node.Children();
    if (info.m_IsArray != 0)
        return value;
    if (child.IsNull())
    {
        // Without the test, a size of -1 would turn into a huge unsigned length.
        value.bytes.assign(std::size_t(info.m_ByteSize > 0 ? info.m_ByteSize : 0), 0);
        return value;
    }
    for (TypeTreeIterator field = child; !field.IsNull(); field = field.Next())
        value.items.push_back(DefaultValue(field));
    return value;
}

bool Fail(std::string* error, const std::string& path, const std::string& reason)
{
    *error = path + ": " + reason;
    return false;
}

// The leaf takes the width of T, so T must be as wide as the field; another width would shift
// everything encoded after it.
template <class T>
void StoreBytes(FieldValue& value, T number)
{
    value.bytes.resize(sizeof(T));
    std::memcpy(value.bytes.data(), &number, sizeof(T));
}

// Searching backwards from position 0 can match only at the start, so this tests prefixes: UInt8
// and unsigned int match, while SInt16 and char do not and get the signed range.
bool IsUnsignedType(const std::string& type)
{
    return type == "bool" || type.rfind("UInt", 0) == 0 || type.rfind("unsigned", 0) == 0;
}

// Special types are tried first; what remains must be a whole number, so 3.0 is refused for an
// int.
bool AssignLeaf(FieldValue& value, const Json& json, const std::string& path, std::string* error)
{
    const std::string type = value.node.Type();
    const std::size_t size = value.bytes.size();
    if (type == "bool")
    {
        if (!json.IsBool())
            return Fail(error, path, "expected true or false");
        value.bytes.assign(size, 0);
        value.bytes[0] = json.GetBool() ? 1 : 0;
        return true;
    }
    if (type == "float" || type == "double")
    {
        if (!json.IsNumber())
            return Fail(error, path, "expected a number");
        if (size == 4)
            StoreBytes(value, float(json.GetDouble()));
        else
            StoreBytes(value, json.GetDouble());
        return true;
    }
    if (type == "char" && json.IsString() && json.GetStringLength() == 1 && size == 1)
    {
        value.bytes[0] = std::uint8_t(json.GetString()[0]);
        return true;
    }
    // Flags stored in a byte (a behaviour's m_Enabled) take true and false too.
    if (json.IsBool() && size == 1 && IsUnsignedType(type))
    {
        value.bytes[0] = json.GetBool() ? 1 : 0;
        return true;
    }
    if (!json.IsInt64() && !json.IsUint64())
        return Fail(error, path, "expected a whole number");
    if (size == 0 || size > 8)
        return Fail(error, path, "a field of type " + type + " cannot be set");
    const unsigned bits = unsigned(size * 8);
    if (IsUnsignedType(type))
    {
        // Shifting a 64-bit value by 64 is undefined, so the full width takes its limit from
        // numeric_limits. Two bytes give 65535, and 65536 is refused rather than cut to 0.
        const std::uint64_t limit = bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t(1) << bits) - 1;
        if (!json.IsUint64() || json.GetUint64() > limit)
            return Fail(error, path, "the number does not fit a " + type);
        const std::uint64_t number = json.GetUint64();
        // Copying the first bytes keeps the low part of the number on a little-endian machine; the
        // range test has shown that the dropped bytes are zero.
        std::memcpy(value.bytes.data(), &number, size);
        return true;
    }
    // One byte gives -128 to 127. The dropped high bytes of a negative number only repeat its
    // sign.
    const std::int64_t lowest = bits == 64 ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t(1) << (bits - 1));
    const std::int64_t highest = bits == 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t(1) << (bits - 1)) - 1;
    if (!json.IsInt64() || json.GetInt64() < lowest || json.GetInt64() > highest)
        return Fail(error, path, "the number does not fit a " + type);
    const std::int64_t number = json.GetInt64();
    std::memcpy(value.bytes.data(), &number, size);
    return true;
}

FieldValue* FindItem(FieldValue& value, const char* name)
{
    for (FieldValue& item : value.items)
    {
        if (std::strcmp(item.node.Name(), name) == 0)
            return &item;
    }
    return nullptr;
}

bool AssignReference(FieldValue& value, const Json& json, const std::string& path, const ReferenceLookup& lookup,
                     std::string* error)
{
    // For null the lookup is skipped, and this default-constructed reference is what gets stored.
    FileReference reference;
    if (json.IsString())
    {
        std::string reason;
        if (!lookup(json.GetString(), value.node.Type(), &reference, &reason))
            return Fail(error, path, reason);
    }
    else if (!json.IsNull())
    {
        return Fail(error, path, "expected the key of an object or null");
    }
    FieldValue* fileID = FindItem(value, "m_FileID");
    FieldValue* pathID = FindItem(value, "m_PathID");
    if (fileID == nullptr || pathID == nullptr || fileID->bytes.size() != 4 || pathID->bytes.size() != 8)
        return Fail(error, path, std::string("the reference type ") + value.node.Type() + " has an unknown layout");
    StoreBytes(*fileID, reference.fileIndex);
    StoreBytes(*pathID, reference.localID);
    return true;
}

bool Assign(FieldValue& value, const Json& json, const std::string& path, const ReferenceLookup& lookup,
            std::string* error);

bool AssignArray(FieldValue& array, const Json& json, const std::string& path, const ReferenceLookup& lookup,
                 std::string* error)
{
    if (!json.IsArray())
        return Fail(error, path, "expected a list");
    const TypeTreeIterator element = array.node.Children().Next();
    array.items.clear();
    for (rapidjson::SizeType i = 0; i < json.Size(); ++i)
    {
        // The list replaces the old elements. Each new one starts from defaults, so a field left
        // out of an element's object is zero, not the former value.
        array.items.push_back(DefaultValue(element));
        if (!Assign(array.items.back(), json[i], path + "[" + std::to_string(i) + "]", lookup, error))
            return false;
    }
    return true;
}

bool AssignMembers(FieldValue& value, const Json& json, const std::string& path, const ReferenceLookup& lookup,
                   std::string* error)
{
    for (auto member = json.MemberBegin(); member != json.MemberEnd(); ++member)
    {
        const std::string name = member->name.GetString();
        const std::string fieldPath = path + "." + name;
        FieldValue* field = FindItem(value, name.c_str());
        if (field == nullptr)
            return Fail(error, fieldPath, std::string(value.node.Type()) + " has no such field");
        if (!Assign(*field, member->value, fieldPath, lookup, error))
            return false;
    }
    return true;
}

// The order of the tests matters: a PPtr and a string have children too, and would otherwise be
// handled as plain records.
bool Assign(FieldValue& value, const Json& json, const std::string& path, const ReferenceLookup& lookup,
            std::string* error)
{
    const std::string type = value.node.Type();
    if (type.rfind("PPtr<", 0) == 0)
        return AssignReference(value, json, path, lookup, error);
    if (value.node.GetNode().m_IsArray != 0)
        return AssignArray(value, json, path, lookup, error);
    if (value.node.Children().IsNull())
        return AssignLeaf(value, json, path, error);
    if (type == "string")
    {
        if (!json.IsString() || value.items.size() != 1)
            return Fail(error, path, "expected a text");
        FieldValue& characters = value.items[0];
        const TypeTreeIterator element = characters.node.Children().Next();
        // The length counts bytes, so a two-byte UTF-8 character takes two elements.
        characters.items.assign(json.GetStringLength(), DefaultValue(element));
        for (rapidjson::SizeType i = 0; i < json.GetStringLength(); ++i)
            characters.items[i].bytes.assign(1, std::uint8_t(json.GetString()[i]));
        return true;
    }
    if (json.IsObject())
        return AssignMembers(value, json, path, lookup, error);
    if (json.IsArray())
    {
        // A container (its one child the array), or a small record given
        // by its fields in order: [0, 1, 0] for a vector.
        if (value.items.size() == 1 && value.items[0].node.GetNode().m_IsArray != 0)
            return AssignArray(value.items[0], json, path, lookup, error);
        // A record takes no partial list: two values for a three-field vector fail before either
        // is set.
        if (json.Size() != value.items.size())
            return Fail(error, path,
                        "expected " + std::to_string(value.items.size()) + " values for a " + type + ", not " +
                            std::to_string(json.Size()));
        for (rapidjson::SizeType i = 0; i < json.Size(); ++i)
        {
            if (!Assign(value.items[i], json[i], path + "." + value.items[i].node.Name(), lookup, error))
                return false;
        }
        return true;
    }
    return Fail(error, path, "expected an object with the fields of a " + type);
}
} // namespace

bool DecodeFieldValues(const TypeTree& tree, const std::vector<std::uint8_t>& data, FieldValue* root)
{
    *root = FieldValue();
    std::size_t position = 0;
    return Decode(tree.Root(), data, position, *root) && position == data.size();
}

std::vector<std::uint8_t> EncodeFieldValues(const FieldValue& root)
{
    std::vector<std::uint8_t> out;
    Encode(root, out);
    return out;
}

bool AssignFieldValues(FieldValue& value, const rapidjson::Value& json, const std::string& path,
                       const ReferenceLookup& lookup, std::string* error)
{
    if (!json.IsObject())
        return Fail(error, path, "expected an object of field values");
    return AssignMembers(value, json, path, lookup, error);
}
