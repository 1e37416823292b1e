/*
 * Checks the writer through its serialised text: the empty document, field order with duplicates
 * and skips, escaping, and which parents accept a value. Most cases compare exact output, so a
 * change of spacing or member order shows up here.
 */
#include "Runtime/Web/JSONWriteTransfer.h"

#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

namespace
{
std::string Output(const JSONWriteTransfer& writer, bool pretty)
{
    std::string text;
    writer.OutputToString(text, pretty);
    return text;
}

TEST(JSONWriteTransferTest, EmptyWriterIsAnEmptyObject)
{
    JSONWriteTransfer writer(0);
    EXPECT_EQ(Output(writer, false), "{}");
    EXPECT_EQ(Output(writer, true), "{}");
}

TEST(JSONWriteTransferTest, FieldsInCallOrderWithDuplicatesAndSkips)
{
    JSONWriteTransfer writer(0);
    writer.Transfer(std::string("first"), "message");
    writer.Transfer(7, "counter");
    // Leaves no trace in the output, not even a null member.
    writer.Transfer(std::string("hidden"), "secret", kJSONSkipField);
    writer.Transfer(std::string("second"), "message");
    EXPECT_EQ(Output(writer, false), R"({"message":"first","counter":7,"message":"second"})");
    EXPECT_EQ(Output(writer, true), "{\n    \"message\": \"first\",\n    \"counter\": 7,\n    \"message\": \"second\"\n}");
}

TEST(JSONWriteTransferTest, EscapesReadBack)
{
    // The explicit length 8 covers q, quote, b, backslash, c, 0x01, newline and tab. The space
    // after \x1f ends the hex escape.
    const std::string tricky = std::string("q\"b\\c\x01\n\t", 8) + "\x1f end";
    JSONWriteTransfer writer(0);
    writer.Transfer(tricky, "stack_trace");
    const std::string text = Output(writer, false);
    // Compact output adds no line breaks of its own, so one found here would be an unescaped
    // newline from the value.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    rapidjson::Document parsed;
    parsed.Parse(text.c_str());
    ASSERT_FALSE(parsed.HasParseError());
    EXPECT_EQ(std::string(parsed["stack_trace"].GetString(), parsed["stack_trace"].GetStringLength()), tricky);
}

TEST(JSONWriteTransferTest, OnlyArraysAndObjectsTakeValues)
{
    JSONWriteTransfer writer(0);
    rapidjson::Document::AllocatorType& allocator = writer.GetDocument().GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    rapidjson::Value one(1);
    // An array has no member names, so the name goes unused.
    writer.AppendToNode(list, "ignored", one);
    EXPECT_EQ(list.Size(), 1u);
    rapidjson::Value text("x", allocator);
    rapidjson::Value two(2);
    // Created just before the refused append, so the message it finds comes from that call.
    ScopedLogCapture capture;
    writer.AppendToNode(text, "n", two);
    EXPECT_TRUE(capture.Contains("Unexpected node type."));
    EXPECT_TRUE(text.IsString());
}
} // namespace
