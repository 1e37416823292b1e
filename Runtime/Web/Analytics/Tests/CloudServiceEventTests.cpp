/*
 * Pins down the exact JSON that custom and transaction events serialize to, along with the size
 * estimate, the JSON helpers and the record's reference count. Texts are compared whole, so a
 * change in member order fails a test just as a wrong value does. The event tests go through
 * Serialized, which starts from an empty string each time; serializing may rearrange the event
 * itself, so the order of calls on one event matters.
 */
#include "Runtime/Web/Analytics/CloudServiceEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using OrvanEngine::Analytics::TransactionEvent;
using OrvanEngine::Analytics::UserCustomEvent;
using namespace OrvanEngine::CloudWebService;

std::string Serialized(CloudServiceEvent& event, std::uint32_t version, const char* prefix)
{
    std::string out;
    event.Serialize(out, version, prefix);
    return out;
}

TEST(CloudServiceEventTest, CustomEventMemberOrderByVersion)
{
    // Version 0 stays flat: there is no msg object, and the prefix passed in does not show up in
    // the type.
    UserCustomEvent v0("level");
    EXPECT_TRUE(v0.AddParam("score", std::int32_t(12)));
    EXPECT_TRUE(v0.AddTimestamp(1000));
    EXPECT_EQ(Serialized(v0, 0, "analytics"),
              R"({"type":"custom","name":"level","ts":1000,"custom_params":{"score":12}})");

    // Removing "type" from msg moves its last member ("custom_params") into
    // the freed first place.
    UserCustomEvent v1("level");
    v1.AddParam("score", std::int32_t(12));
    v1.AddTimestamp(1000);
    EXPECT_EQ(Serialized(v1, 1, "analytics"),
              R"({"type":"analytics.custom.v1","msg":{"custom_params":{"score":12},"name":"level","ts":1000}})");

    // A null prefix drops its dot too, giving custom.v2, and an event without parameters or
    // timestamp gets no empty members for them.
    UserCustomEvent v2("plain");
    EXPECT_EQ(Serialized(v2, 2, nullptr), R"({"type":"custom.v2","msg":{"name":"plain"}})");
}

TEST(CloudServiceEventTest, SecondTimestampAndSecondSendKeepTheFirst)
{
    UserCustomEvent event("again");
    EXPECT_TRUE(event.AddTimestamp(5));
    EXPECT_FALSE(event.AddTimestamp(6));
    const std::string first = Serialized(event, 1, "analytics");
    // Built as type, name, ts; taking type out moves ts into its place, so ts comes before name
    // here.
    EXPECT_EQ(first, R"({"type":"analytics.custom.v1","msg":{"ts":5,"name":"again"}})");
    // The event has already been wrapped by the first call. A late timestamp is still refused, and
    // serializing again must repeat the text instead of wrapping it a second time.
    EXPECT_FALSE(event.AddTimestamp(7));
    EXPECT_EQ(Serialized(event, 1, "analytics"), first);
}

TEST(CloudServiceEventTest, ParameterSizeGrowsOnlyForAddedParameters)
{
    UserCustomEvent event("sizes");
    // Each parameter counts its key length plus its value size: 4 + 5 + 5 + 9 + 9 + 2 = 34.
    EXPECT_TRUE(event.AddParam("s", std::string("abc")));   // 1 + 3
    EXPECT_TRUE(event.AddParam("i", std::int32_t(-1)));     // 1 + 4
    EXPECT_TRUE(event.AddParam("u", std::uint32_t(1)));     // 1 + 4
    EXPECT_TRUE(event.AddParam("l", std::uint64_t(1)));     // 1 + 8
    EXPECT_TRUE(event.AddParam("d", 0.5));                  // 1 + 8
    EXPECT_TRUE(event.AddParam("b", true));                 // 1 + 1
    EXPECT_EQ(event.GetParamsSize(), 34u);
    EXPECT_EQ(event.GetParameterCount(), 6u);
    // A duplicate keeps the old value and the estimate.
    EXPECT_FALSE(event.AddParam("s", std::string("a much longer value")));
    EXPECT_EQ(event.GetParamsSize(), 34u);
    EXPECT_EQ(Serialized(event, 0, nullptr),
              R"({"type":"custom","name":"sizes","custom_params":{"s":"abc","i":-1,"u":1,"l":1,"d":0.5,"b":true}})");
}

TEST(CloudServiceEventTest, TransactionReceiptMembers)
{
    struct Case
    {
        const char* name;
        const char* receipt;
        const char* signature;
        const char* expected;
    };
    // Empty receipt parts are left out one by one, and with both empty the receipt object itself
    // is missing.
    const Case cases[] = {
        {"none", "", "", R"({"type":"transaction","productid":"gem","amount":1.5,"currency":"EUR","transactionid":42,"iap_service":true})"},
        {"signature only", "", "sig",
         R"({"type":"transaction","productid":"gem","amount":1.5,"currency":"EUR","transactionid":42,"iap_service":true,"receipt":{"signature":"sig"}})"},
        {"both", "data", "sig",
         R"({"type":"transaction","productid":"gem","amount":1.5,"currency":"EUR","transactionid":42,"iap_service":true,"receipt":{"data":"data","signature":"sig"}})"},
    };
    for (const Case& c : cases)
    {
        TransactionEvent event("gem", "EUR", c.receipt, c.signature, 42, true, 1.5);
        EXPECT_EQ(event.GetDispatchFlags(), kDispatchSendNow) << c.name;
        EXPECT_EQ(Serialized(event, 0, nullptr), c.expected) << c.name;
    }
}

TEST(CloudServiceEventTest, AddersKeepExistingMembersAndMoveObjects)
{
    rapidjson::Document document;
    JsonObjectNode root(document);
    JsonObjectNode child(root);
    EXPECT_TRUE(AddString(child, "k", "v\"q"));
    EXPECT_TRUE(AddStringList(root, "list", {"a", "b"}));
    // The key alone decides: a string cannot replace the list already stored under that name.
    EXPECT_FALSE(AddString(root, "list", "x"));
    EXPECT_TRUE(AddObject(root, "child", child));
    // The value was moved, not copied, so the source node is left null and must not be used as an
    // object afterwards.
    EXPECT_TRUE(child.GetValue().IsNull());
    std::string out;
    WriteJson(root, out);
    EXPECT_EQ(out, R"({"list":["a","b"],"child":{"k":"v\"q"}})");

    JsonObjectNode taken(root);
    EXPECT_TRUE(GetObjectMember(root, "child", taken));
    EXPECT_FALSE(GetObjectMember(root, "missing", taken));
    // The failed lookup left the earlier result in place, and the text expected below shows that
    // WriteJson replaces the old content of out.
    WriteJson(taken, out);
    EXPECT_EQ(out, R"({"k":"v\"q"})");
}

TEST(CloudServiceEventTest, QueuedRecordFreedByLastRelease)
{
    // Must come from the heap, because the last Release deletes it. The count goes 1, 2, 1, and
    // after the final call the pointer is dead.
    QueuedEventRecord* record = new QueuedEventRecord("{}", "", 2);
    record->Retain();
    EXPECT_EQ(record->GetRefCount(), 2);
    record->Release();
    EXPECT_EQ(record->GetRefCount(), 1);
    record->Release();
}
} // namespace
