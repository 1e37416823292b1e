#include "Runtime/Core/Utilities/CallbackArray.h"

#include "Runtime/Core/Utilities/GlobalCallbacks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Every callback appends its tag to this log so a test can check the order.
std::vector<std::string> g_Calls;

template <int N>
void Plain(int value)
{
    g_Calls.push_back("plain" + std::to_string(N) + ":" + std::to_string(value));
}

void WithUserData(void* userData, int value)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + ":" + std::to_string(value));
}

void WithIntegerUserData(std::intptr_t userData, int value)
{
    g_Calls.push_back("int" + std::to_string(userData) + ":" + std::to_string(value));
}

// Sixty-five distinct plain functions, so the array can be filled with
// entries that Unregister can tell apart.
template <std::size_t... I>
constexpr auto MakePlainTable(std::index_sequence<I...>)
{
    return std::array<CallbackArray<int>::FunctionType, sizeof...(I)>{&Plain<int(I)>...};
}
constexpr auto kPlain = MakePlainTable(std::make_index_sequence<65>());

struct LogCapture
{
    static void OnLog(void* self, const char* message, const char*, LogType, bool)
    {
        static_cast<LogCapture*>(self)->messages.push_back(message);
    }
    LogCapture() { RegisterLogMessageHook(&OnLog, this); }
    ~LogCapture() { UnregisterLogMessageHook(&OnLog); }
    std::vector<std::string> messages;
};

class CallbackArrayTest : public testing::Test
{
protected:
    void SetUp() override { g_Calls.clear(); }
    CallbackArray<int> m_Array;
};
}

TEST_F(CallbackArrayTest, InvokesInRegistrationOrderWithUserDataFirst)
{
    char tag[] = "ud";
    m_Array.Register(kPlain[0]);
    m_Array.Register(&WithUserData, tag);
    m_Array.Register(kPlain[1], nullptr, tag);  // user data stored, not passed
    m_Array.Invoke(7);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"plain0:7", "ud:7", "plain1:7"}));
    EXPECT_TRUE(m_Array.GetEntry(1).hasUserData);
    EXPECT_FALSE(m_Array.GetEntry(2).hasUserData);
    EXPECT_EQ(m_Array.GetEntry(2).userData, tag);

    // The integer form: the integer comes back first, a plain function keeps it unpassed.
    g_Calls.clear();
    m_Array.Clear();
    m_Array.Register(&WithIntegerUserData, std::intptr_t(-42));
    m_Array.Register(kPlain[3], nullptr, std::intptr_t(5));
    m_Array.Register(nullptr, &WithIntegerUserData, std::intptr_t(9));
    m_Array.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"int-42:1", "plain3:1", "int9:1"}));
    m_Array.Unregister(&WithIntegerUserData);
    EXPECT_EQ(m_Array.GetNumRegistered(), 2);
}

TEST_F(CallbackArrayTest, UnregisterRemovesFirstMatchAndKeepsOrder)
{
    for (int i = 0; i < 3; ++i)
        m_Array.Register(kPlain[i]);
    m_Array.Register(kPlain[1]);  // a second entry of the same function

    m_Array.Unregister(kPlain[1]);
    m_Array.Invoke(0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"plain0:0", "plain2:0", "plain1:0"}));

    // Absent function: nothing changes.
    m_Array.Unregister(kPlain[9]);
    EXPECT_EQ(m_Array.GetNumRegistered(), 3);

    // Two owners of one function: each takes out its own entry when it names its user data.
    char first[] = "first";
    char second[] = "second";
    m_Array.Clear();
    g_Calls.clear();
    m_Array.Register(&WithUserData, first);
    m_Array.Register(&WithUserData, second);
    m_Array.Unregister(&WithUserData, second);
    m_Array.Invoke(1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first:1"}));
}

TEST_F(CallbackArrayTest, SixtyFifthRegistrationIsReportedAndRefused)
{
    for (int i = 0; i < CallbackArrayBase::kMaxCallback; ++i)
        m_Array.Register(kPlain[i]);
    ASSERT_EQ(m_Array.GetNumRegistered(), 64);

    {
        LogCapture capture;
        m_Array.Register(kPlain[64]);
        EXPECT_EQ(capture.messages, (std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."}));
    }
    EXPECT_EQ(m_Array.GetNumRegistered(), 64);
    EXPECT_FALSE(m_Array.IsRegistered(kPlain[64]));
    m_Array.Invoke(1);
    EXPECT_EQ(g_Calls.size(), 64u);
    EXPECT_EQ(g_Calls.back(), "plain63:1");

    // After unregistering the third, the fourth moves into its place.
    m_Array.Unregister(kPlain[2]);
    EXPECT_EQ(m_Array.GetNumRegistered(), 63);
    EXPECT_EQ(m_Array.GetEntry(2).function, reinterpret_cast<CallbackArrayBase::GenericFunction>(kPlain[3]));
    EXPECT_EQ(m_Array.GetEntry(62).function, reinterpret_cast<CallbackArrayBase::GenericFunction>(kPlain[63]));
}

namespace
{
CallbackArray<int>* g_InvokedArray = nullptr;

// Registers plain 5 into the array being invoked, then unregisters itself.
void RegistersDuringInvoke(int value)
{
    g_Calls.push_back("registering:" + std::to_string(value));
    g_InvokedArray->Register(kPlain[5]);
    g_InvokedArray->Unregister(&RegistersDuringInvoke);
}
} // namespace

TEST_F(CallbackArrayTest, ChangesDuringInvocationTakeEffectInThatPass)
{
    g_InvokedArray = &m_Array;
    m_Array.Register(&RegistersDuringInvoke);
    m_Array.Register(kPlain[1]);
    m_Array.Register(kPlain[2]);
    m_Array.Invoke(3);
    // The running entry removed itself: plain 1 moved into its slot and is
    // skipped in this pass; plain 5, added during it, runs in it.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"registering:3", "plain2:3", "plain5:3"}));
    g_InvokedArray = nullptr;
}

TEST(GlobalCallbacks, IsOneRecordOfFortyEightArrays)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    EXPECT_EQ(sizeof(GlobalCallbacks), 48 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, logMessageHooks), 44 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, rendererTypeVisible), 34 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, gfxDeviceEvent), 47 * sizeof(CallbackArray<>));
}
