#pragma once
// Engine analytics events as small JSON documents, and the serialised record
// an event becomes on its way to the server.
//
// A JsonObjectNode is one object value inside a document: the root node is
// the document itself, a child node keeps its value in its own storage and
// allocates from its parent's document. The adders never replace a member:
// a name that is already present answers false and keeps the old value.
//
// CloudServiceEvent and its derived events are plain values used by one thread
// at a time. A QueuedEventRecord is shared by the threads that hand it on
// (atomic reference count) and is freed under the CloudService label.

#include <rapidjson/document.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvanEngine::CloudWebService
{
class EventBlockProducer;

class JsonObjectNode
{
public:
    // A root node over a document; the document becomes an empty object.
    explicit JsonObjectNode(rapidjson::Document& document);
    // A child node over its parent's document, an empty object at start.
    explicit JsonObjectNode(JsonObjectNode& parent);
    JsonObjectNode(const JsonObjectNode&) = delete;
    JsonObjectNode& operator=(const JsonObjectNode&) = delete;

    rapidjson::Document& GetDocument() { return *m_Document; }
    rapidjson::Value& GetValue() { return *m_Value; }
    const rapidjson::Value& GetValue() const { return *m_Value; }
    bool HasMember(const char* name) const;

private:
    rapidjson::Document* m_Document;
    rapidjson::Value* m_Value;
    rapidjson::Value m_Storage;
};

bool AddString(JsonObjectNode& node, const char* name, const std::string& value);
bool AddInt(JsonObjectNode& node, const char* name, std::int32_t value);
bool AddUInt(JsonObjectNode& node, const char* name, std::uint32_t value);
bool AddUInt64(JsonObjectNode& node, const char* name, std::uint64_t value);
bool AddInt64(JsonObjectNode& node, const char* name, std::int64_t value);
bool AddBool(JsonObjectNode& node, const char* name, bool value);
bool AddDouble(JsonObjectNode& node, const char* name, double value);
// Moves the source's value in (it becomes null); both nodes share a document.
bool AddObject(JsonObjectNode& node, const char* name, JsonObjectNode& source);
bool AddStringList(JsonObjectNode& node, const char* name, const std::vector<std::string>& values);
// Moves the member's value into out's storage; false without such a member.
bool GetObjectMember(JsonObjectNode& node, const char* name, JsonObjectNode& out);
// Compact JSON: no spaces, no newline.
void WriteJson(const JsonObjectNode& node, std::string& out);

// Dispatch flags of a queued event.
inline constexpr std::int32_t kDispatchSendNow = 1;      // close and send its block at once
inline constexpr std::int32_t kDispatchWriteNow = 2;     // write its block's folder at once

class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* typeName, std::int32_t dispatchFlags);
    virtual ~CloudServiceEvent() = default;
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    virtual void PrepareForSerialization() {}

    // "ts" in msg; an existing stamp is kept.
    bool AddTimestamp(std::uint64_t millisecondsSinceEpoch);
    // Version 0 writes msg alone; later versions wrap it in {"type", "msg"}
    // with the type text "prefix.type.vN" (or "type.vN" without a prefix).
    void Serialize(std::string& out, std::uint32_t protocolVersion, const char* prefix);

    const std::string& GetTypeName() const { return typeName; }
    std::int32_t GetDispatchFlags() const { return dispatchFlags; }
    JsonObjectNode& GetMsg() { return msg; }

protected:
    std::string typeName;
    rapidjson::Document document;
    JsonObjectNode root;
    JsonObjectNode msg;
    std::int32_t dispatchFlags;
};
} // namespace OrvanEngine::CloudWebService

namespace OrvanEngine::Analytics
{
// A script's custom event (type "custom", flags 0) with its parameters.
class UserCustomEvent : public CloudWebService::CloudServiceEvent
{
public:
    explicit UserCustomEvent(const std::string& name);

    // The size estimate grows by the name's length and the value's size, but
    // only for a parameter that was added: a duplicate changes nothing.
    bool AddParam(const char* name, const std::string& value);
    bool AddParam(const char* name, const char* value);
    bool AddParam(const char* name, std::int32_t value);
    bool AddParam(const char* name, std::uint32_t value);
    bool AddParam(const char* name, std::uint64_t value);
    bool AddParam(const char* name, std::int64_t value);
    bool AddParam(const char* name, double value);
    bool AddParam(const char* name, bool value);

    std::uint32_t GetParameterCount() const;
    std::uint64_t GetParamsSize() const { return paramsSize; }

    // Moves a non-empty params object into msg as "custom_params".
    void PrepareForSerialization() override;

private:
    bool Grown(bool added, const char* name, std::uint64_t valueSize);

    CloudWebService::JsonObjectNode params;
    std::uint64_t paramsSize = 0;
};

// A purchase (type "transaction", flags 1).
class TransactionEvent : public CloudWebService::CloudServiceEvent
{
public:
    TransactionEvent(const std::string& productId, const std::string& currency, const std::string& receiptData,
                     const std::string& signature, std::uint64_t transactionId, bool usingIAPService, double amount);
};
} // namespace OrvanEngine::Analytics

namespace OrvanEngine::CloudWebService
{
// One serialised event. Created with one reference; every holder takes its
// own. Any thread.
class QueuedEventRecord
{
public:
    QueuedEventRecord(std::string text, std::string group, std::uint32_t flags);
    QueuedEventRecord(const QueuedEventRecord&) = delete;
    QueuedEventRecord& operator=(const QueuedEventRecord&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* memory);

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the record.
    void Release();
    std::int32_t GetRefCount() const { return refCount.load(); }

    std::string text;
    std::string group;
    std::uint32_t flags;
    EventBlockProducer* producer = nullptr;

private:
    ~QueuedEventRecord() = default;

    std::atomic<std::int32_t> refCount{1};
};
} // namespace OrvanEngine::CloudWebService
