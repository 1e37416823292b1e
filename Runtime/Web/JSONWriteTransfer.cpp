/*
 * Builds a JSON document field by field and serialises it on request. Each Transfer goes through
 * TransferField, which points m_CurrentNode at a fresh value, lets the caller's lambda fill it,
 * then has AppendToNode move it into the node that was current before. m_MetaFlags is a stack kept
 * in step with that nesting. Document nodes and copied strings live in the document's pool, while
 * the output text grows in a temporary buffer that is gone when OutputToString returns.
 */
#include "Runtime/Web/JSONWriteTransfer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
// The output buffer's memory: temporary, it lives only while serialising.
class TempAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size)
    {
        return size != 0 ? LabelledAlloc(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__) : nullptr;
    }
    void* Realloc(void* original, std::size_t, std::size_t newSize)
    {
        // RapidJSON's allocator contract: resizing to zero frees the block and yields null,
        // matching what Malloc gives for zero.
        if (newSize == 0)
        {
            Free(original);
            return nullptr;
        }
        return LabelledRealloc(original, newSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    }
    static void Free(void* pointer)
    {
        if (pointer != nullptr)
            LabelledFree(pointer, kMemTempAlloc);
    }
};

using TempStringBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, TempAllocator>;

template <class Writer>
void Serialise(const rapidjson::Document& document, TempStringBuffer& buffer)
{
    Writer writer(buffer);
    document.Accept(writer);
}
} // namespace

JSONWriteTransfer::JSONWriteTransfer(std::int32_t flags)
    : m_Flags(flags), m_MetaFlags(kMemTempAlloc), m_Document(std::make_unique<rapidjson::Document>())
{
    m_MetaFlags.reserve(64);
    // The bottom entry makes back() in TransferField valid for the first field too.
    m_MetaFlags.push_back(0);
    // A new document is null, which AppendToNode refuses as a parent.
    m_Document->SetObject();
    m_CurrentNode = m_Document.get();
}

JSONWriteTransfer::~JSONWriteTransfer() = default;

template <class WriteValue>
void JSONWriteTransfer::TransferField(const char* name, std::int32_t metaFlags, WriteValue write)
{
    if ((metaFlags & kJSONSkipField) != 0)
        return;
    // Flags are inherited: a field written inside another carries its own bits plus those of the
    // enclosing ones.
    m_MetaFlags.push_back(metaFlags | m_MetaFlags.back());
    rapidjson::Value* parent = m_CurrentNode;
    rapidjson::Value value;
    // The value sits on the stack only until it is appended; a nested TransferField called by
    // write() would take it as its parent.
    m_CurrentNode = &value;
    write();
    if (m_CurrentNode != nullptr && parent != nullptr)
        AppendToNode(*parent, name, value);
    m_MetaFlags.pop_back();
    m_CurrentNode = parent;
}

void JSONWriteTransfer::Transfer(const std::string& value, const char* name, std::int32_t metaFlags)
{
    TransferField(name, metaFlags, [&] { SetStringValue(value.c_str()); });
}

void JSONWriteTransfer::Transfer(std::int32_t value, const char* name, std::int32_t metaFlags)
{
    TransferField(name, metaFlags, [&] { m_CurrentNode->SetInt(value); });
}

void JSONWriteTransfer::Transfer(std::uint32_t value, const char* name, std::int32_t metaFlags)
{
    TransferField(name, metaFlags, [&] { m_CurrentNode->SetUint(value); });
}

void JSONWriteTransfer::SetStringValue(const char* text)
{
    m_CurrentNode->SetString(text, m_Document->GetAllocator());
}

void JSONWriteTransfer::AppendToNode(rapidjson::Value& parent, const char* name, rapidjson::Value& value)
{
    rapidjson::Document::AllocatorType& allocator = m_Document->GetAllocator();
    if (parent.IsArray())
    {
        parent.PushBack(value, allocator);
    }
    else if (parent.IsObject())
    {
        // The name is copied into the pool, so the caller's pointer need not outlive the call.
        // AddMember then moves key and value, leaving both null.
        rapidjson::Value key(name, allocator);
        parent.AddMember(key, value, allocator);
    }
    else
    {
        ReportLogEntry("Unexpected node type.", 0, "", 0, kLogModeError, 0);
    }
}

void JSONWriteTransfer::OutputToString(std::string& out, bool pretty) const
{
    TempStringBuffer buffer;
    // The last template argument puts the writer's own nesting stack in temporary memory as well.
    if (pretty)
        Serialise<rapidjson::PrettyWriter<TempStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, TempAllocator>>(
            *m_Document, buffer);
    else
        Serialise<rapidjson::Writer<TempStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, TempAllocator>>(
            *m_Document, buffer);
    out.assign(buffer.GetString(), buffer.GetSize());
}
