// The analytics script classes over stand-in natives registered under the
// engine's names: they record what each call received, and the handler
// answers 1 (no analytics) as the native side does without a service.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Scripts/EngineApi/Analytics/AnalyticsApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace OrvanEngine::Analytics;
using Scripting::Ref;

namespace
{
    struct Natives
    {
        // One text line per native call in arrival order, so comparing the whole list checks both
        // the content and the sequence.
        std::vector<std::string> calls;
        // Doubles are kept apart from the text lines so that tests can compare them exactly
        // instead of through a printed form.
        std::vector<double> doubles;
        int handlersCreated = 0;
    };
    Natives s_Natives;

    // Shows a null string as "<null>", so a null pointer can be told from an empty string and from
    // the literal text "null".
    std::string Utf8(ScriptingStringPtr text) { return text == nullptr ? "<null>" : ScriptingStringToUTF8(text); }

    void CreateEvent(ScriptingObjectPtr, ScriptingStringPtr name) { s_Natives.calls.push_back("create " + Utf8(name)); }
    std::int32_t AddString(ScriptingObjectPtr, ScriptingStringPtr key, ScriptingStringPtr value)
    {
        s_Natives.calls.push_back(Utf8(key) + "=" + Utf8(value));
        return 1;
    }
    std::int32_t AddInt32(ScriptingObjectPtr, ScriptingStringPtr key, std::int32_t value)
    {
        s_Natives.calls.push_back(Utf8(key) + "=int " + std::to_string(value));
        return 1;
    }
    // Only the key goes into the call line; the value goes to the doubles list at the same moment,
    // so the two lists stay in step.
    std::int32_t AddDouble(ScriptingObjectPtr, ScriptingStringPtr key, double value)
    {
        s_Natives.calls.push_back(Utf8(key) + "=double");
        s_Natives.doubles.push_back(value);
        return 1;
    }
    void CreateHandler(ScriptingObjectPtr) { ++s_Natives.handlersCreated; }
    std::int32_t SendName(ScriptingObjectPtr, ScriptingStringPtr name)
    {
        s_Natives.calls.push_back("send name " + Utf8(name));
        return 1;
    }
    std::int32_t SendEvent(ScriptingObjectPtr, ScriptingObjectPtr)
    {
        s_Natives.calls.push_back("send event");
        return 1;
    }
    // The currency and the last flag are accepted but not recorded. The brackets make an empty
    // receipt or signature visible as [].
    std::int32_t Transaction(ScriptingObjectPtr, ScriptingStringPtr product, double amount, ScriptingStringPtr,
                             ScriptingStringPtr receipt, ScriptingStringPtr signature, std::int32_t)
    {
        s_Natives.doubles.push_back(amount);
        s_Natives.calls.push_back("transaction " + Utf8(product) + " [" + Utf8(receipt) + "][" + Utf8(signature) + "]");
        return 1;
    }

    template <class Function>
    InternalCallFunction AsCall(Function function)
    {
        return reinterpret_cast<InternalCallFunction>(function);
    }

    void RegisterStandIns()
    {
        RegisterEngineInternalCalls();
        const char* const kEvent = "OrvanEngine.Analytics.CustomEventData::";
        const char* const kHandler = "OrvanEngine.Analytics.OrvanAnalyticsHandler::";
        RegisterInternalCall((std::string(kEvent) + "InternalCreate").c_str(), AsCall(&CreateEvent));
        RegisterInternalCall((std::string(kEvent) + "AddString").c_str(), AsCall(&AddString));
        RegisterInternalCall((std::string(kEvent) + "AddInt32").c_str(), AsCall(&AddInt32));
        RegisterInternalCall((std::string(kEvent) + "AddDouble").c_str(), AsCall(&AddDouble));
        RegisterInternalCall((std::string(kHandler) + "InternalCreate").c_str(), AsCall(&CreateHandler));
        RegisterInternalCall((std::string(kHandler) + "SendCustomEventName").c_str(), AsCall(&SendName));
        RegisterInternalCall((std::string(kHandler) + "SendCustomEvent").c_str(), AsCall(&SendEvent));
        RegisterInternalCall((std::string(kHandler) + "InternalTransaction").c_str(), AsCall(&Transaction));
    }

    // Starts the scripting runtime once for the whole test program and shuts it down after the
    // last test, so static script state such as the handler outlives a single test.
    class AnalyticsEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // The stand-ins go in after the engine's own natives, which they replace.
            SetScriptingInternalCallRegistration(&RegisterStandIns);
            static const char* const kArguments[] = {"EngineApiAnalyticsTests"};
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // The static initialiser registers the environment before the tests run. GoogleTest takes
    // ownership of the object and deletes it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AnalyticsEnvironment);

    // Runs the call and gives the class name of the managed exception without its namespace. Only
    // ThrownScriptingException is caught; another C++ exception passes through and fails the test.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }

    // The template type must match the layout of the given class, since the value is handed over
    // by bare address.
    template <class T>
    Ref<System::Object> Box(ScriptingClassPtr klass, T value)
    {
        return Ref<System::Object>(static_cast<System::Object*>(BoxScriptingValue(klass, &value)));
    }

    class AnalyticsApiTest : public testing::Test
    {
    protected:
        void SetUp() override { s_Natives = Natives{}; }
    };
}

TEST_F(AnalyticsApiTest, EventNamesAreCheckedBeforeTheHandlerExists)
{
    // The handler is static and may be left from another test, so it is cleared here to make the
    // count of created handlers meaningful.
    AnalyticsService::s_Handler = nullptr;
    EXPECT_EQ(Raised([] { AnalyticsService::CustomEvent(Text(""), nullptr); }), "ArgumentException");
    EXPECT_EQ(Raised([] { AnalyticsService::CustomEvent(nullptr, nullptr); }), "ArgumentException");
    EXPECT_EQ(s_Natives.handlersCreated, 0);

    EXPECT_EQ(AnalyticsService::CustomEvent(Text("started"), nullptr), 1);
    // An empty table is not the same as a null one: null sends the name alone, while an empty
    // table still creates an event object and sends it without entries.
    const EventParameters none;
    EXPECT_EQ(AnalyticsService::CustomEvent(Text("empty"), &none), 1);
    EXPECT_EQ(s_Natives.handlersCreated, 1) << "one handler for the process";
    EXPECT_EQ(s_Natives.calls, (std::vector<std::string>{"send name started", "create empty", "send event"}));
}

TEST_F(AnalyticsApiTest, ParametersGoByTheirExactClass)
{
    const auto& corlib = GetScriptingCorlibClasses();
    // Covers an integer, both floating types, a string and a null. The null entry is expected as
    // the text "null", not as a null string, which would be logged as "<null>".
    const EventParameters parameters = {
        {Text("level"), Box<std::int32_t>(corlib.m_Int32, 7)},
        {Text("single"), Box<float>(corlib.m_Single, 0.1f)},
        {Text("double"), Box<double>(corlib.m_Double, 0.1)},
        {Text("name"), Text("Ada")},
        {Text("missing"), nullptr},
    };
    EXPECT_EQ(AnalyticsService::CustomEvent(Text("done"), &parameters), 1);
    EXPECT_EQ(s_Natives.calls, (std::vector<std::string>{"create done", "level=int 7", "single=double",
                                                         "double=double", "name=Ada", "missing=null", "send event"}));
    // Widening 0.1f directly would give about 0.10000000149. Going through seven significant
    // digits gives decimal 0.1 and then the double nearest to it, so exact equality holds.
    ASSERT_EQ(s_Natives.doubles.size(), 2u);
    EXPECT_EQ(s_Natives.doubles[0], 0.1) << "a Single 0.1 arrives as the double 0.1";
    EXPECT_EQ(s_Natives.doubles[1], 0.1);
}

TEST_F(AnalyticsApiTest, UnsupportedValuesRaiseAfterTheEarlierEntries)
{
    const auto& corlib = GetScriptingCorlibClasses();
    // Three values that decimal cannot hold: 1e29 is finite but lies above 2^96, which is about
    // 7.92e28.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e29f})
    {
        s_Natives = Natives{};
        const EventParameters parameters = {{Text("first"), Box<std::int32_t>(corlib.m_Int32, 1)},
                                            {Text("bad"), Box<float>(corlib.m_Single, bad)}};
        EXPECT_EQ(Raised([&] { AnalyticsService::CustomEvent(Text("e"), &parameters); }), "OverflowException");
        // The entry before the bad one has already reached the native side, but there is no "send
        // event" line: the partly filled event is not sent.
        EXPECT_EQ(s_Natives.calls, (std::vector<std::string>{"create e", "first=int 1"}));
    }
    s_Natives = Natives{};
    // An array is a reference type other than a string, so it raises ArgumentException instead of
    // being added as text.
    const EventParameters withArray = {{Text("first"), Box<std::int32_t>(corlib.m_Int32, 1)},
                                       {Text("list"), Ref<System::Object>(Scripting::ArrayRef<std::int32_t>::New(1).Get())}};
    EXPECT_EQ(Raised([&] { AnalyticsService::CustomEvent(Text("e"), &withArray); }), "ArgumentException");
    EXPECT_EQ(s_Natives.calls, (std::vector<std::string>{"create e", "first=int 1"}));
}

TEST_F(AnalyticsApiTest, TransactionsSendEmptyTextsForMissingReceipts)
{
    EXPECT_EQ(AnalyticsService::Transaction(Text("album"), 9.99, Text("EUR"), nullptr, nullptr, false), 1);
    EXPECT_EQ(s_Natives.calls.back(), "transaction album [][]");
}

TEST_F(AnalyticsApiTest, DecimalAmountsReachTheServiceAsDoubles)
{
    // Finds the method through the runtime's own table, as a script call would, because the C++
    // overloads alone would not exercise the registered decimal form.
    ScriptingMethodPtr transaction = nullptr;
    std::vector<ScriptingMethodPtr> methods;
    GetScriptingClassMethods(AnalyticsService::s_ScriptingClass, methods);
    for (ScriptingMethodPtr method : methods)
        if (std::string(ScriptingMethodGetName(method)) == "Transaction" && ScriptingMethodGetParamCount(method) == 6)
            transaction = method;
    ASSERT_NE(transaction, nullptr);

    // The expected literal is already rounded to the nearest double, and the comparison allows no
    // tolerance, so the conversion must round to that same double.
    struct Case
    {
        const char* name;
        System::Decimal amount;
        double expected;
    };
    const Case cases[] = {
        // 1.2345678901234567890123456789: 29 digits, 28 of them after the point.
        {"28 digits of scale", System::Decimal::FromParts(0x6e398115u, 0x46bec9b1u, 0x27e41b32u, false, 28),
         1.2345678901234567890123456789},
        {"negative", System::Decimal::FromParts(999, 0, 0, true, 2), -9.99},
        {"zero", System::Decimal::FromParts(0, 0, 0, false, 5), 0.0},
        {"largest", System::Decimal::FromParts(0xffffffffu, 0xffffffffu, 0xffffffffu, false, 0),
         79228162514264337593543950335.0},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case so that the size check below proves this one call sent exactly one
        // amount.
        s_Natives.doubles.clear();
        System::Decimal amount = c.amount;
        bool flag = false;
        // Value types must be boxed for a boxed invoke; the two nulls are the receipt and the
        // signature. The method is static, so the call below has no target object.
        ScriptingObjectPtr arguments[6] = {Text("album").Get(), BoxScriptingValue(System::Decimal::s_ScriptingClass, &amount),
                                           Text("EUR").Get(), nullptr, nullptr,
                                           BoxScriptingValue(GetScriptingCorlibClasses().m_Boolean, &flag)};
        ScriptingObjectPtr result = nullptr;
        ASSERT_TRUE(InvokeScriptingMethodBoxed(transaction, nullptr, arguments, 6, &result)) << c.name;
        ASSERT_EQ(s_Natives.doubles.size(), 1u) << c.name;
        EXPECT_EQ(s_Natives.doubles[0], c.expected) << c.name;
    }

    // A scale beyond 28 is no decimal.
    EXPECT_EQ(Raised([] { System::Decimal::FromParts(1, 0, 0, false, 29); }), "ArgumentException");
    System::Decimal invalid = System::Decimal::FromParts(1, 0, 0, false, 0);
    invalid.flags = 29 << 16;
    EXPECT_EQ(Raised([&] { System::Decimal::ToDouble(invalid); }), "OverflowException");

    // In a dictionary, a boxed decimal is added as its double.
    s_Natives.doubles.clear();
    // 1999 with scale 3 is 1.999.
    System::Decimal price = System::Decimal::FromParts(1999, 0, 0, false, 3);
    EventParameters parameters = {{Text("price"), Ref<System::Object>(BoxScriptingValue(System::Decimal::s_ScriptingClass, &price))}};
    AnalyticsService::CustomEvent(Text("e"), &parameters);
    EXPECT_EQ(s_Natives.doubles, std::vector<double>{1.999});
}
