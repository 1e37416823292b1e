#pragma once
// Test support for the player's settings managers: the object model
// running with the engine's classes, a manager written into a serialized
// file by the writer tool and read back, and type-tree lookups.

#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/Tests/PersistentTestSupport.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The four layouts every manager must round-trip through.
struct WriterLayout
{
    const char* name;
    bool typeTrees;
    bool bigEndian;
};
inline constexpr WriterLayout kWriterLayouts[] = {
    {"trees, little-endian", true, false},
    {"trees, big-endian", true, true},
    {"no trees, little-endian", false, false},
    {"no trees, big-endian", false, true},
};

// Writes source as object 1 of a file in the layout, then reads it into a
// new object of its class.
template <class T>
T* WriteAndReadBack(T& source, const WriterLayout& layout)
{
    SerializedWriterOptions options;
    options.typeTrees = layout.typeTrees;
    options.bigEndian = layout.bigEndian;
    SerializedFileWriter writer(options);
    writer.AddObject(source, 1);
    int result = 0;
    SerializedFilePtr file = OpenBytes(writer.Build(), &result);
    EXPECT_EQ(result, kSerializedFileOK) << layout.name;
    if (result != kSerializedFileOK)
        return nullptr;
    T* copy = ProduceObject<T>();
    bool safeRead = false;
    file->ReadObject(1, 0, false, nullptr, &safeRead, *copy);
    return copy;
}

// The native stream bytes of an object: equal bytes mean equal stored
// state, field by field.
template <class T>
Bytes StoredBytes(T& object)
{
    return WriteToBytes(object);
}

// The child of node named name; a null iterator when there is none.
inline TypeTreeIterator ChildNamed(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    }
    return TypeTreeIterator();
}

inline std::vector<std::string> ChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.emplace_back(child.Name());
    return names;
}

// The object model with the engine's classes and a persistent manager, for
// each test.
class PlayerManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModel(nullptr, CoreClasses::Engine, m_TextureClasses);
        CreateAsyncReadManager();
        CreatePersistentManager();
    }

    void TearDown() override
    {
        dynamic_array<Object*> remaining(kMemTempAlloc);
        FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
        for (Object* object : remaining)
            DestroyObjectHighLevel(object);
        CleanupPersistentManager();
        StopObjectModel();
    }

    // Tests of what textures do set Engine before SetUp.
    TextureClasses m_TextureClasses = TextureClasses::StandIn;
};
