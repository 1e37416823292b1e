#pragma once
// One object's serialized data held as a tree of values that follows the
// object's type tree: decoded from the bytes its stream write made, changed
// field by field from a JSON value, encoded back to bytes in the same
// layout. A field can only be set where the type tree has it, and only with
// a JSON value of its kind.

#include "Runtime/Serialization/FileReferenceResolver.h"
#include "Runtime/Serialization/TypeTree.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FieldValue
{
    TypeTreeIterator node;
    std::vector<std::uint8_t> bytes; // a leaf's value, native byte order
    std::vector<FieldValue> items;   // children in tree order, or an array's elements
};

// Turns the text naming another object into its reference; pointerType is
// the field's type ("PPtr<Texture2D>"). False with a reason when the key
// names nothing or an object of an unfitting class.
using ReferenceLookup =
    std::function<bool(const std::string& key, const char* pointerType, FileReference* reference, std::string* error)>;

// False when the data does not follow the tree to its last byte.
[[nodiscard]] bool DecodeFieldValues(const TypeTree& tree, const std::vector<std::uint8_t>& data, FieldValue* root);
std::vector<std::uint8_t> EncodeFieldValues(const FieldValue& root);

// Sets the fields of value (a composite) named by the members of json.
// On failure error holds "<path>.<field>: <reason>".
[[nodiscard]] bool AssignFieldValues(FieldValue& value, const rapidjson::Value& json, const std::string& path,
                                     const ReferenceLookup& lookup, std::string* error);
