/*
 * Pins down the rules a request and its response follow without opening a connection: which
 * headers are accepted, how they are stored, joined and parsed, how statuses are classed, when
 * redirects run out, and how platform errors become web errors. Expected results are mostly
 * literal numbers, so renumbering an error code breaks these tables even where the named constants
 * still agree. Within the redirect test the steps share one counter and depend on their order.
 */
#include "Runtime/Web/HeaderHelper.h"
#include "Runtime/Web/ResponseHelper.h"
#include "Runtime/Web/TransportiPhone.h"
#include "Runtime/Web/WebErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace std::string_literals;

TEST(HeaderHelperTest, SetHeaderChecksNameValueAndProtectedNames)
{
    struct Case
    {
        std::string name;
        std::string value;
        int expected;
    };
    // 0 is accepted, 32 a bad name, 33 a bad value and 34 a protected name. Parentheses pass only
    // inside quotes. Rows with a NUL need the s suffix: as a plain literal "a\0b" would shrink to
    // "a" and no longer test anything.
    const Case cases[] = {
        {"X-Custom", "plain text", 0},
        {"X-Quoted", "\"a \\\" b\"", 0},
        {"X-Paren", "a (comment)", 33},
        {"X-Paren", "\"(quoted)\"", 0},
        {"X-Utf8", "caf\xC3\xA9", 33},
        {"X-Tab", "a\tb", 33},
        {"X-Open", "\"never closed", 33},
        {"X-Backslash", "a\\b", 33},
        // Line breaks and NUL end a header where the server reads it: never
        // accepted, not quoted, not escaped, not as a folded line.
        {"X-Folded", "a\r\n b", 33},
        {"X-LF", "a\nb", 33},
        {"X-CR", "a\rb", 33},
        {"X-Injected", "a\r\nX-Injected: 1", 33},
        {"X-QuotedCRLF", "\"a\r\nX-Injected: 1\"", 33},
        {"X-EscapedLF", "\"a\\\nb\"", 33},
        {"X-EscapedCR", "\"a\\\rb\"", 33},
        {"X-Nul", "a\0b"s, 33},
        {"X-QuotedNul", "\"a\0b\""s, 33},
        {"", "v", 32},
        {"Bad Name", "v", 32},
        {"Bad/Name", "v", 32},
        {"Bad:Name", "v", 32},
        {"Bad\xC3\xA9", "v", 32},
        {"Bad\r\nName", "v", 32},
        {"Bad\0Name"s, "v", 32},
        {"Content-Length", "1", 34},
        // Servers read names without regard to case: so does the refusal.
        {"content-length", "1", 34},
        {"HOST", "example.invalid", 34},
        {"x-orvan-version", "1", 34},
        {"Transfer-Encoding", "chunked", 34},
    };
    for (const Case& c : cases)
    {
        // A fresh helper for each row, so Empty() below reflects this row alone: a refused header
        // must leave nothing behind.
        HeaderHelper headers;
        EXPECT_EQ(headers.SetHeader(c.name, c.value, true), c.expected) << c.name << " = " << c.value;
        EXPECT_EQ(headers.Empty(), c.expected != 0) << c.name;
    }
}

TEST(HeaderHelperTest, NamesCompareIgnoringCaseAndKeepTheirFirstForm)
{
    HeaderHelper headers;
    ASSERT_EQ(headers.SetHeader("X-Custom", "a", false), 0);
    // With false as the last argument the value is joined to the existing one by a comma; with
    // true, further down, it replaces it. The spelling from the first call stays either way.
    ASSERT_EQ(headers.SetHeader("X-CUSTOM", "b", false), 0);
    EXPECT_EQ(headers.GetHeaderNames(), std::vector<std::string>{"X-Custom"});
    EXPECT_EQ(headers.GetHeader("x-custom"), "a,b");
    ASSERT_EQ(headers.SetHeader("x-custom", "c", true), 0);
    EXPECT_EQ(headers.GetHeader("X-Custom"), "c");
    EXPECT_FALSE(headers.GetHeader("X-Other"));

    // Added as b, A, ab but listed as A, ab, b: the order is by name, not by insertion.
    HeaderHelper order;
    order.AddHeader("b", "2", false);
    order.AddHeader("A", "1", false);
    order.AddHeader("ab", "3", false);
    EXPECT_EQ(order.GetHeaderNames(), (std::vector<std::string>{"A", "ab", "b"}));
    EXPECT_EQ(order.FormatHeaders(), "A: 1\r\nab: 3\r\nb: 2\r\n");
}

TEST(HeaderHelperTest, ParsesTheShellsResponseHead)
{
    HeaderHelper headers;
    // One input covers the parser's edge cases: lines end in LF or CRLF, the line without a colon
    // is dropped, the two X-A lines join to "1,2", and blanks after the colon go while trailing
    // ones on the last line stay.
    headers.ParseHeaders("Status: HTTP/1.1 200 OK\nContent-Type: text/html\r\nX-A: 1\nno colon here\nX-A: 2\nX-Empty:   \n"
                         "X-Trail: v  ");
    EXPECT_EQ(headers.GetHeader("Status"), "HTTP/1.1 200 OK");
    EXPECT_EQ(headers.GetHeader("Content-Type"), "text/html");
    EXPECT_EQ(headers.GetHeader("X-A"), "1,2");
    EXPECT_EQ(headers.GetHeader("X-Empty"), "");
    EXPECT_EQ(headers.GetHeader("X-Trail"), "v  ");
    // Status, Content-Type, X-A, X-Empty and X-Trail: the repeated name counts once and the empty
    // value still counts.
    EXPECT_EQ(headers.GetHeaderNames().size(), 5u);

    // Blank or empty text must not produce a header with an empty name.
    HeaderHelper blank;
    blank.ParseHeaders(" \r\n\t ");
    blank.ParseHeaders("");
    EXPECT_TRUE(blank.Empty());
}

TEST(StatusAndRedirectTest, StatusClassesAndRedirectLimit)
{
    for (int code : {300, 301, 302, 303, 305, 307})
        EXPECT_TRUE(StatusHelper::IsRedirectStatus(code)) << code;
    for (int code : {200, 299, 304, 306, 308, 404})
        EXPECT_FALSE(StatusHelper::IsRedirectStatus(code)) << code;
    StatusHelper status;
    // Interim answers and redirects are followed by another response, so none of them is final.
    for (int code : {100, 101, 302})
    {
        status.SetStatusCode(code);
        EXPECT_FALSE(status.IsFinalStatus()) << code;
    }
    status.SetStatusCode(404);
    EXPECT_TRUE(status.IsFinalStatus());
    EXPECT_TRUE(status.IsErrorStatus());

    RedirectHelper redirects;
    EXPECT_EQ(redirects.SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    // A refused limit leaves the previous one, here the default 32, in force.
    EXPECT_EQ(redirects.GetRedirectLimit(), 32);
    EXPECT_EQ(redirects.SetRedirectLimit(-5), 0);
    EXPECT_EQ(redirects.GetRedirectLimit(), -1);
    ASSERT_EQ(redirects.SetRedirectLimit(2), 0);
    // A status that is no redirect is not counted. With limit 2, 301 and 302 use it up and 307
    // raises the count to 3, which exceeds it.
    EXPECT_EQ(redirects.CountRedirect(200), 0);
    EXPECT_EQ(redirects.CountRedirect(301), 0);
    EXPECT_EQ(redirects.CountRedirect(302), 0);
    EXPECT_EQ(redirects.CountRedirect(307), kWebErrorRedirectLimitExceeded);
    // The count is now 3, so a limit of 1 lies below what has already been followed and is
    // refused.
    EXPECT_EQ(redirects.SetRedirectLimit(1), kWebErrorRedirectLimitInvalid);
    EXPECT_TRUE(RedirectHelper::RequiresGet(302));
    EXPECT_TRUE(RedirectHelper::RequiresGet(303));
    EXPECT_FALSE(RedirectHelper::RequiresGet(307));
}

TEST(WebErrorsTest, MessagesAndPlatformCodes)
{
    // Codes without a text give null, as do 0, 1 and 39 here, so callers must check before using
    // the result.
    EXPECT_EQ(GetWebErrorMessage(0), nullptr);
    EXPECT_EQ(GetWebErrorMessage(1), nullptr);
    EXPECT_STREQ(GetWebErrorMessage(2), "Unknown Error");
    EXPECT_STREQ(GetWebErrorMessage(17), "Request aborted");
    EXPECT_STREQ(GetWebErrorMessage(30), "Encountered invalid redirect (missing Location header?)");
    EXPECT_STREQ(GetWebErrorMessage(38), "No Internet Connection");
    EXPECT_EQ(GetWebErrorMessage(39), nullptr);

    // Pairs of platform code and expected web error. Several platform codes may share one result,
    // and the last four rows end at 2, "Unknown Error".
    const std::pair<long, int> table[] = {
        {-1206, 23}, {-1201, 23}, {-1200, 16}, {-1102, 12}, {-1016, 26}, {-1015, 26}, {-1010, 30},
        {-1009, 38}, {-1007, 18}, {-1004, 8},  {-1003, 7},  {-1001, 14}, {-999, 17},  {-3003, 11},
        {-72007, 14}, {122, 27},  {300, 20},   {303, 32},   {305, 5},    {306, 6},    {404, 2},
        {500, 2},    {-1005, 2},  {-1207, 2},
    };
    for (const auto& [platform, expected] : table)
        EXPECT_EQ(TransportiPhone::MapPlatformError(platform), expected) << platform;

    EXPECT_STREQ(TransportiPhone::MethodText(0, ""), "GET");
    EXPECT_STREQ(TransportiPhone::MethodText(3, ""), "HEAD");
    // The custom text is used for method 4 but ignored for 7, which gives "unknown" despite the
    // same text.
    EXPECT_STREQ(TransportiPhone::MethodText(4, "PATCH"), "PATCH");
    EXPECT_STREQ(TransportiPhone::MethodText(7, "PATCH"), "unknown");
}
} // namespace
