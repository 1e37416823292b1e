/*
 * Describes one record through Transfer templates, so the same field list serves for building a
 * type tree, for the tree-driven safe reader and for the stream readers. Target holds a vector of
 * Inner, which makes the readers go through nested records, strings and arrays. The order of the
 * calls is the stored order, so a change here also changes what existing inputs mean.
 */
#pragma once
// The record the type-tree target reads, shared with the seed maker that
// writes its tree and data: fields of every kind the readers handle.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StreamingInfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Byte 0 of an input picks one of these format versions (low three bits).
inline constexpr int kTypeTreeFuzzVersions[] = {2, 3, 5, 9, 10, 11, 15, 17};

struct Inner
{
    static const char* GetTypeString() { return "Inner"; }
    static constexpr bool kAllowTypeConversion = true;
    std::int16_t small = 0;
    std::vector<std::string> names;
    Vector3f position;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(small, "small");
        // The 16-bit value before this leaves the position unaligned for the names.
        transfer.Align();
        transfer.Transfer(names, "names");
        transfer.Transfer(position, "position");
    }
};

struct Target
{
    static const char* GetTypeString() { return "Target"; }
    int count = 0;
    bool flag = false;
    std::uint8_t level = 0;
    std::int64_t wide = 0;
    double ratio = 0;
    std::string title;
    std::vector<int> values;
    std::vector<Inner> inners;
    std::map<int, std::string> table;
    PPtr<Object> reference;
    AABB box;
    ColorRGBA32 color;
    StreamingInfo info;
    std::vector<std::uint8_t> blob;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The type-tree target registers old_count as another name for this field, so a stored
        // tree may use either.
        transfer.Transfer(count, "count");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(level, "level");
        transfer.Align();
        transfer.Transfer(wide, "wide");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(title, "title");
        transfer.Transfer(values, "values");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(table, "table");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(box, "box");
        transfer.Transfer(color, "color");
        transfer.Transfer(info, "info");
        // When reading, the stored count replaces this starting value. The blob must be resized
        // before data() is taken, so that the pointer has room for the bytes: a stored 5 gives
        // five elements, then five bytes. Other transfers keep the blob as it is.
        std::uint32_t size = std::uint32_t(blob.size());
        transfer.TransferTypeless(&size, "blob");
        if constexpr (TransferFunction::kIsReading)
            blob.resize(size);
        transfer.TransferTypelessData(size, blob.data());
    }
};

