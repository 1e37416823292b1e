/*
 * Checks the path of a log entry from its mode bits to the console stream, the console hook and
 * the registered callbacks. Mode bits select a log type and a console level; the type's trace kind
 * then decides whether a stack trace is gathered and whether the short or the long console format
 * is used. Most tests run on a fixture that sends the console into memory and restores the trace
 * kinds, provider and hook afterwards. The callbacks, hooks and providers used here are plain
 * functions, so they mostly record into globals that a test must clear before it counts. The last
 * test runs registration against a second thread that keeps logging.
 */
#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Logging/StackTrace.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Points the console at a memory stream for the test's lifetime.
class ConsoleCapture
{
public:
    ConsoleCapture() : m_Previous(GetConsoleStream())
    {
        // The stream allocates and grows the buffer itself, and m_Buffer and m_Size are brought up
        // to date only by a flush or by closing it.
        m_Stream = open_memstream(&m_Buffer, &m_Size);
        SetConsoleStream(m_Stream);
    }
    ~ConsoleCapture()
    {
        // The console is switched back first, so that nothing can print to a closed stream. The
        // buffer is freed last because fclose still flushes into it, and releasing it is left to
        // the caller of open_memstream.
        SetConsoleStream(m_Previous);
        std::fclose(m_Stream);
        std::free(m_Buffer);
    }
    std::string Text()
    {
        std::fflush(m_Stream);
        // Copied out, since later output may move the buffer.
        return std::string(m_Buffer, m_Size);
    }
    void Clear()
    {
        std::fflush(m_Stream);
        // Rewinding sets the write position to 0, and the flush after it carries that into m_Size.
        // Without that second flush the old length would remain.
        std::rewind(m_Stream);
        std::fflush(m_Stream);
    }

private:
    std::FILE* m_Previous;
    std::FILE* m_Stream = nullptr;
    char* m_Buffer = nullptr;
    std::size_t m_Size = 0;
};

// Every test starts from the initial trace kinds, no provider and no hook,
// and leaves them so.
class LogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kLogTypeSlotCount; ++i)
            m_SavedKinds[i] = GetStackTraceType(LogType(i));
    }
    // Also called by hand between the rows of ConsoleFormats, so it has to stay repeatable: it
    // reads the saved kinds without using them up, and it leaves the console capture alone.
    void TearDown() override
    {
        for (int i = 0; i < kLogTypeSlotCount; ++i)
            SetStackTraceType(LogType(i), m_SavedKinds[i]);
        SetStackTraceProvider(nullptr);
        SetConsoleHook(nullptr);
    }

    // Outlives TearDown: googletest destroys the fixture object only afterwards, and builds a new
    // one for each test.
    ConsoleCapture m_Console;

private:
    StackTraceLogType m_SavedKinds[kLogTypeSlotCount];
};

// Holds copies of the texts, so that a record does not depend on the callback's pointers after the
// call.
struct RecordedCall
{
    std::string message;
    std::string strippedStackTrace;
    LogType type;
};
// Not locked; the tests that record here log from their own thread only.
std::vector<RecordedCall> g_Calls;

void RecordCall(const char* message, const char* strippedStackTrace, LogType type, bool)
{
    // Building a std::string from a null pointer is undefined, so both texts must arrive as real
    // strings, even for an entry logged with a null message.
    g_Calls.push_back({message, strippedStackTrace, type});
}

// Registers RecordCall for one test.
struct RecordingCallback
{
    RecordingCallback()
    {
        // Cleared before registering, so that a test's counts start at zero whatever ran earlier.
        g_Calls.clear();
        RegisterLogMessageHook(&RecordCall);
    }
    // Done in the destructor so that it also happens when a failed ASSERT leaves the test early.
    ~RecordingCallback() { UnregisterLogMessageHook(&RecordCall); }
};
} // namespace

TEST(LogMode, ModeFlagsGiveLogTypeAndConsoleLevel)
{
    struct Case
    {
        const char* name;
        std::uint32_t mode;
        LogType type;
        // Worked out separately from the type: 0x804 is an Error but has level 3 like the plain
        // log 0x4, and the warning 0x1000 has level 0 where the warning 0x200 has level 2.
        int consoleLevel;
    };
    const Case kCases[] = {
        // The first matching rule wins.
        {"exception bit beats error bit", 0x20001, LogType::Exception, 0},
        {"assert bits", 0x200002, LogType::Assert, 1},
        {"warning bit 0x1000", 0x1000, LogType::Warning, 0},
        {"no bits", 0, LogType::Log, 0},
        {"error bit 0x100000", 0x100000, LogType::Error, 0},
        {"error beats assert and warning", 0x803, LogType::Error, 1},
        // The modes the engine's callers pass.
        {"common error", 0x1, LogType::Error, 0},
        {"core registry error", 0x11, LogType::Error, 0},
        {"0x8011", 0x8011, LogType::Error, 0},
        {"error without trace", 0x40001, LogType::Error, 0},
        {"0x804", 0x804, LogType::Error, 3},
        {"assert", 0x2, LogType::Assert, 1},
        {"warning", 0x200, LogType::Warning, 2},
        {"plain log", 0x4, LogType::Log, 3},
        {"managed exception", 0x20104, LogType::Exception, 3},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type) << c.name;
        EXPECT_EQ(ConsoleLevelFromMode(c.mode), c.consoleLevel) << c.name;
    }
}

TEST_F(LogTest, ConsoleFormats)
{
    constexpr int kDefaultKinds = -1;
    struct Case
    {
        const char* name;
        int kindForAll;  // kDefaultKinds keeps the initial table
        std::uint32_t mode;
        int errorNum;
        const char* file;
        int line;
        // The long format is the message, a line feed, the trace, a space, and then the file and
        // line in brackets. "Error: 42" is put in only for a number other than 0. The short format
        // drops number and file altogether, as the row with 7 and a.cpp shows.
        const char* expected;
    };
    const Case kCases[] = {
        // Short format: no trace kind for the type and no long-format bit.
        {"plain log", kDefaultKinds, 0x4, 0, "", 0, "hello\n"},
        {"log with file", kDefaultKinds, 0x4, 7, "a.cpp", 3, "hello\n"},
        // Long format: the (empty) trace still adds a line feed after the message.
        {"warning, kind None", int(StackTraceLogType::None), 0x200, 0, "", 0, "hello\n \n(Filename:  Line: 0)\n\n"},
        {"error, ScriptOnly without provider", kDefaultKinds, 0x1, 0, "", 0, "hello\n \n(Filename:  Line: 0)\n\n"},
        {"error number prefix", kDefaultKinds, 0x1, 42, "src/a.cpp", 12,
         "hello\n \n(Error: 42 Filename: src/a.cpp Line: 12)\n\n"},
        {"0x100 forces long format", int(StackTraceLogType::None), 0x104, 0, "", 0, "hello\n \n(Filename:  Line: 0)\n\n"},
        {"full kind", int(StackTraceLogType::Full), 0x1, 0, "", 0,
         "hello\nStacktrace is not supported on this platform. \n(Filename:  Line: 0)\n\n"},
        {"full kind on a plain log", int(StackTraceLogType::Full), 0x4, 0, "", 0,
         "hello\nStacktrace is not supported on this platform. \n(Filename:  Line: 0)\n\n"},
        {"0x40000 suppresses the trace", int(StackTraceLogType::Full), 0x40001, 0, "", 0,
         "hello\n \n(Filename:  Line: 0)\n\n"},
        {"unknown kind: long format, no trace", 7, 0x1, 0, "", 0, "hello\n \n(Filename:  Line: 0)\n\n"},
    };
    for (const Case& c : kCases)
    {
        // Sets the kind for every type, so a row need not know which type its mode leads to.
        if (c.kindForAll != kDefaultKinds)
            SetStackTraceTypeForAll(StackTraceLogType(c.kindForAll));
        m_Console.Clear();
        ReportLogEntry("hello", c.errorNum, c.file, c.line, c.mode, 0);
        EXPECT_EQ(m_Console.Text(), c.expected) << c.name;
        // Puts the initial kinds back for the next row. Otherwise the row "error, ScriptOnly
        // without provider" would run with the kind None left by the row before it.
        TearDown();
    }
}

TEST_F(LogTest, CallbacksGetMessageStrippedTraceAndType)
{
    RecordingCallback recording;
    // Only Error changes. Warning stays at ScriptOnly, and with no provider set its trace is
    // empty, which is why the second entry carries "".
    SetStackTraceType(LogType::Error, StackTraceLogType::Full);
    ReportLogEntry("first", 0, "", 0, 0x1, 0);
    ReportLogEntry("second", 0, "", 0, 0x200, 0);
    // A null message and a null file are accepted: the callback gets an empty text, and the short
    // format prints a bare line feed.
    ReportLogEntry(nullptr, 0, nullptr, 0, 0x4, 0);

    // Stops the test here on a wrong count, because the checks below index the vector.
    ASSERT_EQ(g_Calls.size(), 3u);
    EXPECT_EQ(g_Calls[0].message, "first");
    EXPECT_EQ(g_Calls[0].strippedStackTrace, kStackTraceNotSupported);
    EXPECT_EQ(g_Calls[0].type, LogType::Error);
    EXPECT_EQ(g_Calls[1].message, "second");
    EXPECT_EQ(g_Calls[1].strippedStackTrace, "");
    EXPECT_EQ(g_Calls[1].type, LogType::Warning);
    EXPECT_EQ(g_Calls[2].message, "");
    EXPECT_EQ(m_Console.Text(), "first\nStacktrace is not supported on this platform. \n(Filename:  Line: 0)\n\n"
                                "second\n \n(Filename:  Line: 0)\n\n"
                                "\n");
}

TEST_F(LogTest, CallbacksAreToldWhetherTheyRunOnTheMainThread)
{
    ScopedLogCapture capture;
    ReportLogEntry("from main", 0, "", 0, 0x4, 0);
    Thread thread;
    // The lambda captures nothing and so converts to the plain function pointer that is passed to
    // the thread.
    ASSERT_TRUE(thread.Run(
        [](void*) -> void* {
            ReportLogEntry("from worker", 0, "", 0, 0x4, 0);
            return nullptr;
        },
        nullptr));
    // The worker's entry is certain to be captured only after this wait. The order of the two
    // entries is fixed too, as the first was logged before the thread started.
    thread.WaitForExit();

    std::vector<ScopedLogCapture::Entry> entries = capture.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "from main");
    EXPECT_TRUE(entries[0].isMainThread);
    EXPECT_EQ(entries[1].message, "from worker");
    EXPECT_FALSE(entries[1].isMainThread);
}

namespace
{
int g_ReentryCalls = 0;
void LogAgain(const char*, const char*, LogType, bool)
{
    // Counts each run, so an entry that was dispatched from inside the callback would show as a
    // second one.
    ++g_ReentryCalls;
    ReportLogEntry("nested", 0, "", 0, 0x1, 0);
}

bool LogFromHook(int, const char*, va_list)
{
    ReportLogEntry("from hook", 0, "", 0, 0x1, 0);
    // True lets the stream print as well, so a nested entry that got through would be visible in
    // the captured text.
    return true;
}

int g_ProviderCalls = 0;
// Leaves all its output strings untouched, so the outer entry ends up with an empty trace.
void LoggingProvider(const std::string&, std::string&, std::string&, int, std::string&, int*, std::uint32_t, int)
{
    ++g_ProviderCalls;
    ReportLogEntry("from provider", 0, "", 0, 0x1, 0);
}
} // namespace

TEST_F(LogTest, EntriesRaisedInsideTheLogAreDropped)
{
    // From a callback.
    g_ReentryCalls = 0;
    RegisterLogMessageHook(&LogAgain);
    // Expected to run the callback once and print one line; the nested error must reach neither
    // the callback nor the console.
    ReportLogEntry("outer", 0, "", 0, 0x4, 0);
    UnregisterLogMessageHook(&LogAgain);
    EXPECT_EQ(g_ReentryCalls, 1);
    EXPECT_EQ(m_Console.Text(), "outer\n");

    // From the console hook.
    m_Console.Clear();
    SetConsoleHook(&LogFromHook);
    ReportLogEntry("outer", 0, "", 0, 0x4, 0);
    SetConsoleHook(nullptr);
    EXPECT_EQ(m_Console.Text(), "outer\n");

    // From the stack-trace provider, which runs before the entry is dispatched.
    m_Console.Clear();
    g_ProviderCalls = 0;
    SetStackTraceProvider(&LoggingProvider);
    // Needed because the kind for Log starts as None, and then the provider would not be asked at
    // all.
    SetStackTraceType(LogType::Log, StackTraceLogType::ScriptOnly);
    ReportLogEntry("outer", 0, "", 0, 0x4, 0);
    EXPECT_EQ(g_ProviderCalls, 1);
    // The long format comes from the ScriptOnly kind, although the provider gave no trace.
    EXPECT_EQ(m_Console.Text(), "outer\n \n(Filename:  Line: 0)\n\n");

    // The guard is released again: the next entry prints.
    m_Console.Clear();
    SetStackTraceProvider(nullptr);
    // 0x40000 suppresses the trace but not the long format, which still follows from the
    // ScriptOnly kind set above.
    ReportLogEntry("after", 0, "", 0, 0x4 | 0x40000, 0);
    EXPECT_EQ(m_Console.Text(), "after\n \n(Filename:  Line: 0)\n\n");
}

namespace
{
// What the provider was given, recorded before it rewrites the file and the line.
struct ProviderCall
{
    std::string message;
    int errorNum;
    std::string file;
    int line;
    std::uint32_t mode;
    int instanceID;
};
std::vector<ProviderCall> g_ProviderCallsSeen;

void ScriptProvider(const std::string& message, std::string& stripped, std::string& full, int errorNum,
                    std::string& file, int* line, std::uint32_t mode, int instanceID)
{
    // Must come first: file and line are passed in and out, and the assignments below replace
    // "native.cpp" and 77 with the script's position.
    g_ProviderCallsSeen.push_back({message, errorNum, file, *line, mode, instanceID});
    stripped = "Script.Method ()";
    full = "Script.Method () [Script.cs line 9]";
    file = "Script.cs";
    *line = 9;
}
} // namespace

TEST_F(LogTest, ScriptOnlyKindAsksTheProvider)
{
    RecordingCallback recording;
    g_ProviderCallsSeen.clear();
    SetStackTraceProvider(&ScriptProvider);

    // No kind has to be set, since Error starts as ScriptOnly. The extra bit 0x4000 must reach the
    // provider unchanged, giving 0x4001.
    ReportLogEntry("boom", 3, "native.cpp", 77, 0x1 | 0x4000, 1234);
    ASSERT_EQ(g_ProviderCallsSeen.size(), 1u);
    const ProviderCall& call = g_ProviderCallsSeen[0];
    EXPECT_EQ(call.message, "boom");
    EXPECT_EQ(call.errorNum, 3);
    EXPECT_EQ(call.file, "native.cpp");
    EXPECT_EQ(call.line, 77);
    EXPECT_EQ(call.mode, 0x4001u);
    EXPECT_EQ(call.instanceID, 1234);
    // The rewritten file and line are printed; the callbacks get the stripped trace.
    EXPECT_EQ(m_Console.Text(), "boom\nScript.Method () [Script.cs line 9] \n(Error: 3 Filename: Script.cs Line: 9)\n\n");
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].strippedStackTrace, "Script.Method ()");

    // Never asked for 0x40000, nor for kinds None or Full.
    ReportLogEntry("quiet", 0, "", 0, 0x40001, 0);
    SetStackTraceType(LogType::Warning, StackTraceLogType::None);
    ReportLogEntry("quiet", 0, "", 0, 0x200, 0);
    SetStackTraceType(LogType::Assert, StackTraceLogType::Full);
    ReportLogEntry("quiet", 0, "", 0, 0x2, 0);
    // Still the one call from "boom"; none of the three quiet entries added another.
    EXPECT_EQ(g_ProviderCallsSeen.size(), 1u);
}

TEST_F(LogTest, DispatchPrintsTheCallersOwnTraces)
{
    RecordingCallback recording;
    LogEntryInfo entry;
    entry.message = "NullReferenceException";
    entry.strippedStackTrace = "Player.Update ()";
    // The full trace goes to the console, while the callbacks receive the stripped one.
    entry.stackTrace = "Player.Update () [Player.cs line 4]";
    entry.file = "Player.cs";
    entry.line = 4;
    entry.mode = kLogModeManagedException;
    DispatchLogEntry(entry);

    // Without a trace the console text has no line feed: one line only.
    entry.message = "no trace";
    // Null is not the same as empty: an empty trace still adds the line feed after the message, as
    // in ConsoleFormats, and null does not. File and line are kept from the first entry.
    entry.stackTrace = nullptr;
    entry.mode = 0x1;
    DispatchLogEntry(entry);

    EXPECT_EQ(m_Console.Text(), "NullReferenceException\nPlayer.Update () [Player.cs line 4] \n(Filename: Player.cs Line: 4)\n\n"
                                "no trace (Filename: Player.cs Line: 4)\n");
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].type, LogType::Exception);
    EXPECT_EQ(g_Calls[0].strippedStackTrace, "Player.Update ()");
}

TEST_F(LogTest, StackTraceKindTable)
{
    // Initial values: Log has no trace, everything else script traces.
    const StackTraceLogType kInitial[kLogTypeSlotCount] = {
        StackTraceLogType::ScriptOnly, StackTraceLogType::ScriptOnly, StackTraceLogType::ScriptOnly,
        StackTraceLogType::None,       StackTraceLogType::ScriptOnly, StackTraceLogType::ScriptOnly,
    };
    for (int i = 0; i < kLogTypeSlotCount; ++i)
        EXPECT_EQ(GetStackTraceType(LogType(i)), kInitial[i]) << "slot " << i;

    SetStackTraceTypeForAll(StackTraceLogType::Full);
    for (int i = 0; i < kLogTypeSlotCount; ++i)
        EXPECT_EQ(GetStackTraceType(LogType(i)), StackTraceLogType::Full) << "slot " << i;

    // Slots outside the table are ignored.
    SetStackTraceType(LogType(6), StackTraceLogType::None);
    SetStackTraceType(LogType(-1), StackTraceLogType::None);
    // Reads as None although the whole table was just filled with Full, so the answer does not
    // come from a neighbouring slot.
    EXPECT_EQ(GetStackTraceType(LogType(6)), StackTraceLogType::None);
    // The two writes outside the table must not have changed a slot inside it.
    EXPECT_EQ(GetStackTraceType(LogType::Error), StackTraceLogType::Full);
}

namespace
{
std::vector<std::pair<int, std::string>> g_HookCalls;
// The answer RecordingHook gives: false keeps the text from the stream, true lets it print there
// too.
bool g_HookAnswer = false;
bool RecordingHook(int level, const char* format, va_list args)
{
    char text[256];
    // The hook gets the format and its arguments, not finished text, so it formats them itself.
    // vsnprintf cuts at 255 characters plus the terminator, ample for the texts used here.
    std::vsnprintf(text, sizeof(text), format, args);
    g_HookCalls.emplace_back(level, text);
    return g_HookAnswer;
}
} // namespace

TEST_F(LogTest, ConsoleHookDecidesWhetherTheStreamPrintsToo)
{
    g_HookCalls.clear();
    SetConsoleHook(&RecordingHook);

    g_HookAnswer = false;
    ConsolePrint("value %d\n", 5);
    ReportLogEntry("warned", 0, "", 0, 0x200, 0);
    // Both the direct print and the log entry were held back, though the hook saw each of them.
    EXPECT_EQ(m_Console.Text(), "");

    g_HookAnswer = true;
    ConsolePrintWarning("w%s", "!");
    EXPECT_EQ(m_Console.Text(), "w!");

    ASSERT_EQ(g_HookCalls.size(), 3u);
    EXPECT_EQ(g_HookCalls[0], std::make_pair(5, std::string("value 5\n")));
    // A whole entry reaches the hook as one text, at the level from its mode: 0x200 gives 2, the
    // same as ConsolePrintWarning.
    EXPECT_EQ(g_HookCalls[1], std::make_pair(2, std::string("warned\n \n(Filename:  Line: 0)\n\n")));
    EXPECT_EQ(g_HookCalls[2], std::make_pair(2, std::string("w!")));
}

TEST_F(LogTest, ConsoleLevelsOfThePrintFunctions)
{
    g_HookCalls.clear();
    g_HookAnswer = false;
    SetConsoleHook(&RecordingHook);
    ConsolePrintError("e");
    ConsolePrintAssert("a");
    ConsolePrintWarning("w");
    ConsolePrintLog("l");
    ConsolePrint("p");
    // The type is Error, hence the long format, yet the level is 3 as for ConsolePrintLog.
    ReportLogEntry("x", 0, "", 0, 0x804, 0);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "e"}, {1, "a"}, {2, "w"}, {3, "l"}, {5, "p"}, {3, "x\n \n(Filename:  Line: 0)\n\n"}};
    // Compares the order of the calls as well as their levels and texts.
    EXPECT_EQ(g_HookCalls, expected);
}

TEST_F(LogTest, NullConsoleStreamSkipsPrinting)
{
    RecordingCallback recording;
    // This is the fixture's memory stream, put back before the checks.
    std::FILE* previous = GetConsoleStream();
    SetConsoleStream(nullptr);
    ConsolePrint("dropped\n");
    ReportLogEntry("still reaches callbacks", 0, "", 0, 0x1, 0);
    SetConsoleStream(previous);
    EXPECT_EQ(m_Console.Text(), "");
    // Delivery to callbacks does not depend on having a console stream.
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].message, "still reaches callbacks");
}

TEST_F(LogTest, LongTextPrintsInPieces)
{
    struct Case
    {
        const char* name;
        const char* text;
        // Largest number of characters in one piece; -1 and 0 both take the default. With 3,
        // "abcdef\ngh" becomes abc, def and gh: the break after a full piece is skipped and adds
        // no empty line.
        int limit;
        const char* expected;
    };
    const Case kCases[] = {
        {"lines", "one\ntwo\r\nthree", -1, "one\ntwo\nthree\n"},
        {"leading and repeated breaks are skipped", "\r\n\nA\n\n\r\rB\n", -1, "A\nB\n"},
        {"cut at the limit, continues with the next character", "abcdefg", 3, "abc\ndef\ng\n"},
        {"cut right before a break", "abcdef\ngh", 3, "abc\ndef\ngh\n"},
        {"empty", "", -1, ""},
        {"only breaks", "\n\r\n", -1, ""},
        {"zero limit takes the default", "abc", 0, "abc\n"},
    };
    for (const Case& c : kCases)
    {
        m_Console.Clear();
        ConsolePrintLongText(c.text, c.limit);
        EXPECT_EQ(m_Console.Text(), c.expected) << c.name;
    }

    // The default limit is 1023 characters.
    m_Console.Clear();
    // The temporary string lives until the call has returned, so its pointer stays valid. The 1030
    // characters split into 1023 and 7.
    ConsolePrintLongText(std::string(1030, 'x').c_str());
    EXPECT_EQ(m_Console.Text(), std::string(1023, 'x') + "\n" + std::string(7, 'x') + "\n");
}

TEST_F(LogTest, ReportLogEntryOnceKeysOnTextModeAndInstance)
{
    // The log-once set is built by its init entry.
    RunInitCallbacks();
    // Comes after the init callbacks, which build the set, and removes texts that earlier tests
    // may have left in it.
    ClearLogOnceMessages();
    RecordingCallback recording;

    ReportLogEntryOnce("missing", 0x1, 10);
    ReportLogEntryOnce("missing", 0x1, 10);
    ReportLogEntryOnce("missing", 0x1, 11);   // another instance
    ReportLogEntryOnce("missing", 0x200, 10); // another mode
    ReportLogEntryOnce("missin", 0x1, 10);    // a prefix is another text
    ReportLogEntryOnce("missing!", 0x1, 10);
    ReportLogEntryOnce("missing", 0x1, 11);
    // Seven calls with five different keys: the second call repeats the first, and the last
    // repeats the one for instance 11.
    EXPECT_EQ(g_Calls.size(), 5u);

    ClearLogOnceMessages();
    ReportLogEntryOnce("missing", 0x1, 10);
    ReportLogEntryOnce("missing", 0x1, 10);
    // The recorded calls were not cleared with the set, so one more entry makes 6; the repeat
    // right after it is dropped again.
    ASSERT_EQ(g_Calls.size(), 6u);
    EXPECT_EQ(g_Calls[5].message, "missing");
    EXPECT_EQ(g_Calls[5].type, LogType::Error);
}

TEST_F(LogTest, AssertionFailureIsLoggedAsAnAssert)
{
    RecordingCallback recording;
    ReportAssertionFailure("count > 0", "queue underflow", "Queue.cpp", 31);
    ASSERT_EQ(g_Calls.size(), 1u);
    // The text joins the message and, in brackets, the condition.
    EXPECT_EQ(g_Calls[0].message, "Assertion failed: queue underflow (count > 0)");
    EXPECT_EQ(g_Calls[0].type, LogType::Assert);
    EXPECT_EQ(m_Console.Text(), "Assertion failed: queue underflow (count > 0)\n \n(Filename: Queue.cpp Line: 31)\n\n");

    // The macro reports only where asserts are compiled in, and never
    // evaluates its condition where they are not.
    int evaluations = 0;
    // The inner parentheses make the comma an operator instead of a separator between macro
    // arguments: it counts the evaluation and then yields false.
    ASSERT((++evaluations, false), "never true");
    EXPECT_EQ(evaluations, ORVAN_ASSERTS_ENABLED);
    // The switch is used as a number: with 1 the condition runs once and a second call is
    // recorded, with 0 neither happens.
    EXPECT_EQ(g_Calls.size(), 1u + ORVAN_ASSERTS_ENABLED);
}

namespace
{
void CountRun(void* userData, const char*, const char*, LogType, bool)
{
    // The user data is freed right after unregistration: touching it here
    // would be a use after free (caught by the sanitizer builds) if a dispatch
    // could outlive the unregistration.
    ++*static_cast<int*>(userData);
}
} // namespace

// Passes by finishing without a fault. How often the callback ran depends on timing, so the
// counter's value is not checked.
TEST(LogHooks, RegistrationDoesNotOverlapDispatchOnAnotherThread)
{
    std::FILE* previous = GetConsoleStream();
    // Set before the worker starts, so that its endless entries are not printed.
    SetConsoleStream(nullptr);
    std::atomic<bool> stop{false};
    std::thread logger([&] {
        while (!stop.load())
            ReportLogEntry("from the worker", 0, "", 0, 0x4, 0, 0);
    });
    for (int i = 0; i < 2000; ++i)
    {
        // A new block each round, so that a late callback would write to memory already freed and
        // not to a counter still in use.
        int* counter = new int(0);
        RegisterLogMessageHook(&CountRun, counter);
        // Must not return while the other thread is still inside CountRun, because the next line
        // frees what it writes to.
        UnregisterLogMessageHook(&CountRun);
        delete counter;
    }
    stop = true;
    // The worker has to be finished before the stream is put back, or its last entries could still
    // print, and before the stop flag it reads goes out of scope.
    logger.join();
    SetConsoleStream(previous);
}
