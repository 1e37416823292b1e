/*
 * Builds events as rapidjson values that share one document and turns them into compact text. The
 * adders go through AddMember, which refuses a name already present and allocates from the node's
 * document. An event collects its fields in msg; Serialize first lets the derived class move its
 * remaining nodes in, then writes msg alone or moves it under root. A moved node is left null,
 * which is why the code tests IsObject before touching one. The record at the end carries finished
 * text between threads by reference count.
 */
#include "Runtime/Web/Analytics/CloudServiceEvent.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>

namespace OrvanEngine::CloudWebService
{
// A rapidjson Document is itself a Value, so the root's members are the document's own and
// m_Storage stays unused.
JsonObjectNode::JsonObjectNode(rapidjson::Document& document) : m_Document(&document), m_Value(&document)
{
    // Drops former content; a fresh document is null and would refuse members.
    document.SetObject();
}

// The child points into itself, which holds because nodes can't be copied. It isn't linked to the
// parent until AddObject moves it in; sharing the document's allocator is what makes that move
// possible without a deep copy.
JsonObjectNode::JsonObjectNode(JsonObjectNode& parent)
    : m_Document(parent.m_Document), m_Value(&m_Storage), m_Storage(rapidjson::kObjectType)
{
}

bool JsonObjectNode::HasMember(const char* name) const
{
    // rapidjson asserts when HasMember is called on a value that is not an object.
    return m_Value->IsObject() && m_Value->HasMember(name);
}

namespace
{
// Copies the name into the document; false when the node is not an object or
// already has the name.
template <class MakeValue>
bool AddMember(JsonObjectNode& node, const char* name, MakeValue&& makeValue)
{
    rapidjson::Value& object = node.GetValue();
    // rapidjson's own AddMember would append a second member of the same name.
    if (!object.IsObject() || object.HasMember(name))
        return false;
    auto& allocator = node.GetDocument().GetAllocator();
    // Copied because the caller's name may be a temporary.
    rapidjson::Value key(name, allocator);
    // Made only once the name is accepted: a refused string allocates nothing, and a refused
    // AddObject leaves its source unmoved.
    rapidjson::Value value = makeValue(allocator);
    object.AddMember(key, value, allocator);
    return true;
}
} // namespace

bool AddString(JsonObjectNode& node, const char* name, const std::string& value)
{
    return AddMember(node, name, [&](auto& allocator) {
        // The explicit length keeps embedded zero characters, and the allocator makes a copy, so
        // the caller's string may go away.
        return rapidjson::Value(value.data(), rapidjson::SizeType(value.size()), allocator);
    });
}

bool AddInt(JsonObjectNode& node, const char* name, std::int32_t value)
{
    return AddMember(node, name, [&](auto&) { return rapidjson::Value(value); });
}

bool AddUInt(JsonObjectNode& node, const char* name, std::uint32_t value)
{
    return AddMember(node, name, [&](auto&) { return rapidjson::Value(value); });
}

bool AddUInt64(JsonObjectNode& node, const char* name, std::uint64_t value)
{
    return AddMember(node, name, [&](auto&) { return rapidjson::Value(value); });
}

bool AddInt64(JsonObjectNode& node, const char* name, std::int64_t value)
{
    return AddMember(node, name, [&](auto&) { return rapidjson::Value(value); });
}

bool AddBool(JsonObjectNode& node, const char* name, bool value)
{
    return AddMember(node, name, [&](auto&) { return rapidjson::Value(value); });
}

bool AddDouble(JsonObjectNode& node, const char* name, double value)
{
    return AddMember(node, name, [&](auto&) { return rapidjson::Value(value); });
}

bool AddObject(JsonObjectNode& node, const char* name, JsonObjectNode& source)
{
    // Assigning a value moves it and leaves the source null.
    return AddMember(node, name, [&](auto&) {
        rapidjson::Value moved;
        moved = source.GetValue();
        return moved;
    });
}

// An empty list is written as [], not left out.
bool AddStringList(JsonObjectNode& node, const char* name, const std::vector<std::string>& values)
{
    return AddMember(node, name, [&](auto& allocator) {
        rapidjson::Value array(rapidjson::kArrayType);
        for (const std::string& text : values)
            array.PushBack(rapidjson::Value(text.data(), rapidjson::SizeType(text.size()), allocator), allocator);
        return array;
    });
}

bool GetObjectMember(JsonObjectNode& node, const char* name, JsonObjectNode& out)
{
    rapidjson::Value& object = node.GetValue();
    if (!object.IsObject())
        return false;
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd())
        return false;
    // The member itself stays in the node with a null value, so its name still counts as present.
    // Its type isn't checked: out may end up holding a string or number.
    out.GetValue() = member->value;
    return true;
}

void WriteJson(const JsonObjectNode& node, std::string& out)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    node.GetValue().Accept(writer);
    // Replaces what out held before.
    out.assign(buffer.GetString(), buffer.GetSize());
}

// root is built over document and msg over root, so the declaration order of these members in the
// class matters.
CloudServiceEvent::CloudServiceEvent(const char* typeName, std::int32_t dispatchFlags)
    : typeName(typeName), root(document), msg(root), dispatchFlags(dispatchFlags)
{
    AddString(msg, "type", this->typeName);
}

bool CloudServiceEvent::AddTimestamp(std::uint64_t millisecondsSinceEpoch)
{
    return AddUInt64(msg, "ts", millisecondsSinceEpoch);
}

void CloudServiceEvent::Serialize(std::string& out, std::uint32_t protocolVersion, const char* prefix)
{
    // Must come before the version test, as both forms need the derived class's data in msg.
    PrepareForSerialization();
    // msg stays in place here and keeps its own "type".
    if (protocolVersion == 0)
    {
        WriteJson(msg, out);
        return;
    }
    // With prefix "app", type "custom" and version 1 this gives "app.custom.v1"; text beyond 511
    // characters is cut.
    char type[512];
    if (prefix != nullptr)
        std::snprintf(type, sizeof type, "%s.%s.v%u", prefix, typeName.c_str(), protocolVersion);
    else
        std::snprintf(type, sizeof type, "%s.v%u", typeName.c_str(), protocolVersion);
    // On a repeated send the name is already present, so the type text of the first send stays.
    AddString(root, "type", type);
    PrepareForSerialization();
    // After a first send msg already lives in root and is null here.
    if (msg.GetValue().IsObject())
        msg.GetValue().RemoveMember("type");
    // A custom event named "x" at version 1 without prefix gives
    // {"type":"custom.v1","msg":{"name":"x"}}. RemoveMember fills the gap with the last member, so
    // type, name, ts becomes ts, name. On a repeated send this add is refused and root is written
    // with the msg it already has.
    AddObject(root, "msg", msg);
    WriteJson(root, out);
}
} // namespace OrvanEngine::CloudWebService

namespace OrvanEngine::Analytics
{
using namespace CloudWebService;

UserCustomEvent::UserCustomEvent(const std::string& name) : CloudServiceEvent("custom", 0), params(root)
{
    AddString(msg, "name", name);
}

// The sum is an estimate for the size limit, not the JSON length: "level" with a 32-bit integer
// adds 5 + 4 = 9, whatever its digits.
bool UserCustomEvent::Grown(bool added, const char* name, std::uint64_t valueSize)
{
    if (added)
        paramsSize += std::strlen(name) + valueSize;
    return added;
}

bool UserCustomEvent::AddParam(const char* name, const std::string& value)
{
    return Grown(AddString(params, name, value), name, value.size());
}

// Without this overload a char pointer would convert to bool rather than to std::string. Null is
// stored as an empty string.
bool UserCustomEvent::AddParam(const char* name, const char* value)
{
    return AddParam(name, std::string(value != nullptr ? value : ""));
}

bool UserCustomEvent::AddParam(const char* name, std::int32_t value)
{
    return Grown(AddInt(params, name, value), name, 4);
}

bool UserCustomEvent::AddParam(const char* name, std::uint32_t value)
{
    return Grown(AddUInt(params, name, value), name, 4);
}

bool UserCustomEvent::AddParam(const char* name, std::uint64_t value)
{
    return Grown(AddUInt64(params, name, value), name, 8);
}

bool UserCustomEvent::AddParam(const char* name, std::int64_t value)
{
    return Grown(AddInt64(params, name, value), name, 8);
}

bool UserCustomEvent::AddParam(const char* name, double value)
{
    return Grown(AddDouble(params, name, value), name, 8);
}

bool UserCustomEvent::AddParam(const char* name, bool value)
{
    return Grown(AddBool(params, name, value), name, 1);
}

// Drops to 0 once params has been moved into msg, so limits have to be checked before serialising.
std::uint32_t UserCustomEvent::GetParameterCount() const
{
    const rapidjson::Value& value = params.GetValue();
    return value.IsObject() ? value.MemberCount() : 0;
}

void UserCustomEvent::PrepareForSerialization()
{
    // An event without parameters gets no "custom_params" at all. The object test makes a second
    // call do nothing, which Serialize relies on.
    if (params.GetValue().IsObject() && params.GetValue().MemberCount() > 0)
        AddObject(msg, "custom_params", params);
}

TransactionEvent::TransactionEvent(const std::string& productId, const std::string& currency,
                                   const std::string& receiptData, const std::string& signature,
                                   std::uint64_t transactionId, bool usingIAPService, double amount)
    : CloudServiceEvent("transaction", kDispatchSendNow)
{
    AddString(msg, "productid", productId);
    AddDouble(msg, "amount", amount);
    AddString(msg, "currency", currency);
    AddUInt64(msg, "transactionid", transactionId);
    AddBool(msg, "iap_service", usingIAPService);
    // Without receipt data and signature the event has no "receipt" member; with one of them, the
    // object holds just that one.
    if (receiptData.empty() && signature.empty())
        return;
    JsonObjectNode receipt(root);
    if (!receiptData.empty())
        AddString(receipt, "data", receiptData);
    if (!signature.empty())
        AddString(receipt, "signature", signature);
    // The value moves into msg, so the local node may end with the constructor.
    AddObject(msg, "receipt", receipt);
}
} // namespace OrvanEngine::Analytics

namespace OrvanEngine::CloudWebService
{
QueuedEventRecord::QueuedEventRecord(std::string text, std::string group, std::uint32_t flags)
    : text(std::move(text)), group(std::move(group)), flags(flags)
{
}

// Pairs with the delete below, which "delete this" in Release picks up; both must use the same
// label.
void* QueuedEventRecord::operator new(std::size_t size)
{
    return LabelledNew(size, kMemCloudService, 16, __FILE__, __LINE__);
}

void QueuedEventRecord::operator delete(void* memory)
{
    LabelledDelete(memory, kMemCloudService);
}

// fetch_sub returns the count before the decrement, so 1 means the last reference. The private
// destructor keeps outside code from deleting a record directly.
void QueuedEventRecord::Release()
{
    // acq_rel: the last holder sees every other holder's writes before freeing.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
} // namespace OrvanEngine::CloudWebService
