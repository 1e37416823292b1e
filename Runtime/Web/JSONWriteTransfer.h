#pragma once
// The engine's JSON writer: a record's fields are visited one by one into
// an in-memory document (its own memory pool), which is then serialised as
// compact text or pretty-printed with four spaces per level. Member order is
// the order of the writes; duplicate names are kept. A field whose meta
// flags hold kJSONSkipField is not written.
//
// One thread at a time; a writer is made, filled and read by its owner.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <rapidjson/fwd.h>

#include <cstdint>
#include <memory>
#include <string>

constexpr std::int32_t kJSONSkipField = 0x80000;

class JSONWriteTransfer
{
public:
    explicit JSONWriteTransfer(std::int32_t flags);
    ~JSONWriteTransfer();
    JSONWriteTransfer(const JSONWriteTransfer&) = delete;
    JSONWriteTransfer& operator=(const JSONWriteTransfer&) = delete;

    // One field into the current node.
    void Transfer(const std::string& value, const char* name, std::int32_t metaFlags = 0);
    void Transfer(std::int32_t value, const char* name, std::int32_t metaFlags = 0);
    void Transfer(std::uint32_t value, const char* name, std::int32_t metaFlags = 0);

    // The current node becomes a copy of the text.
    void SetStringValue(const char* text);
    // Into an array or an object; any other parent logs "Unexpected node
    // type." and the value is dropped.
    void AppendToNode(rapidjson::Value& parent, const char* name, rapidjson::Value& value);
    void OutputToString(std::string& out, bool pretty) const;

    std::int32_t GetFlags() const { return m_Flags; }
    rapidjson::Document& GetDocument() { return *m_Document; }

private:
    template <class WriteValue>
    void TransferField(const char* name, std::int32_t metaFlags, WriteValue write);

    std::int32_t m_Flags;
    dynamic_array<std::int32_t> m_MetaFlags;
    rapidjson::Value* m_CurrentNode;
    std::unique_ptr<rapidjson::Document> m_Document;
};
