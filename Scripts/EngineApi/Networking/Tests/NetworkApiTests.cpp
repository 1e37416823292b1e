// The script network classes over the engine's own packer and manager: a
// script's state written through a BitStream and read back on the other
// side of the wire, the bool and delta conventions, a stream without its
// packer, and the value types' equality, texts and local facts.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Networking/NetworkBindings.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Scripts/EngineApi/Networking/NetworkApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using OrvanEngine::BitStream;
using OrvanEngine::NetworkMessageInfo;
using OrvanEngine::NetworkPlayer;
using OrvanEngine::Vector3;
using ScriptViewID = OrvanEngine::NetworkViewID;
using Scripting::Ref;

namespace
{
    // The runtime over the real "OrvanEngine.dll" and the engine's bindings.
    class ScriptingEnvironment : public testing::Environment
    {
    public:
        // Internal calls are registered before the runtime starts, and the assembly is loaded
        // last, into the running runtime. Each ASSERT leaves SetUp at once, so a failed start does
        // not go on to load the assembly.
        void SetUp() override
        {
            InstallEngineInternalCallRegistration();
            static const char* const kArguments[] = {"EngineApiNetworkingTests"};
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
        }
        void TearDown() override { CleanupScriptingRuntime(); }
    };

    // GoogleTest takes ownership of the environment and deletes it, so nothing here may do so.
    // Initialising this static is what registers it, before main runs the tests.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptingEnvironment);

    // Creates the managed object from its registered class, then attaches the native packer. The
    // tests keep their packers on the stack, so a stream may be used only while its packer is in
    // scope. Null gives a stream with no packer, which the CHECK_PTR test needs.
    Ref<BitStream> NewStream(NetworkStatePacker* packer)
    {
        auto* stream = static_cast<BitStream*>(NewScriptingObject(BitStream::s_ScriptingClass));
        SetScriptBitStreamPacker(stream, packer);
        return stream;
    }

    std::string Text(const Scripting::StringRef& text) { return ScriptingStringToUTF8(text.Get()); }

    class NetworkApiTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            // The capture ends with this function, so it covers only what the base set-up logs.
            ScopedLogCapture quiet;
            SceneScriptTest::SetUp();
        }
    };
}

// Sends one value of each kind through a writing packer, copies the bytes and reads them with a
// second packer. The same Serialize calls serve both ways; the packer's direction decides whether
// the argument is the source or the target.
TEST_F(NetworkApiTest, ScriptStateCrossesTheWireThroughThePacker)
{
    bool flag = true;
    std::int32_t number = -77;
    Vector3 position{1.5f, -2.0f, 3.25f};
    ScriptViewID id{2, 3, 1};
    // The explicit length of 3 keeps the zero and the "b" after it; a length found by searching
    // for the terminator would stop at "a".
    Scripting::StringRef text(static_cast<System::String*>(NewScriptingStringWithLength("a\0b", 3)));
    NetKit::BitStream wire;
    {
        NetworkStatePacker packer(wire, NetworkStatePacker::Direction::Writing);
        Ref<BitStream> stream = NewStream(&packer);
        EXPECT_TRUE(stream->get_isWriting());
        EXPECT_FALSE(stream->get_isReading());
        stream->Serialize(flag);
        stream->Serialize(number);
        stream->Serialize(position);
        stream->Serialize(id);
        stream->Serialize(text);
        // The managed stream can outlive this block until it is collected, while the packer dies
        // at its end, so the pointer is cleared first.
        SetScriptBitStreamPacker(stream.Get(), nullptr);
    }
    // The other side gets the bytes as the kit carries them.
    NetKit::BitStream received(wire.GetData(), wire.GetNumberOfBytesUsed());
    // Each target starts with a value other than the one sent, so a read that left it untouched
    // would fail the checks below.
    bool readFlag = false;
    std::int32_t readNumber = 0;
    Vector3 readPosition{};
    ScriptViewID readID{};
    Scripting::StringRef readText;
    NetworkStatePacker packer(received, NetworkStatePacker::Direction::Reading);
    Ref<BitStream> stream = NewStream(&packer);
    EXPECT_TRUE(stream->get_isReading());
    // The calls repeat the writing order, because neither side passes a name or tag that could
    // match a value to its variable.
    stream->Serialize(readFlag);
    stream->Serialize(readNumber);
    stream->Serialize(readPosition);
    stream->Serialize(readID);
    stream->Serialize(readText);
    EXPECT_TRUE(packer.ReadOK());
    EXPECT_TRUE(readFlag);
    EXPECT_EQ(readNumber, -77);
    // 1.5, -2 and 3.25 have exact binary forms, so the components can be compared without a
    // tolerance.
    EXPECT_EQ(readPosition.x, 1.5f);
    EXPECT_EQ(readPosition.y, -2.0f);
    EXPECT_EQ(readPosition.z, 3.25f);
    EXPECT_TRUE(ScriptViewID::op_Equality(readID, id));
    EXPECT_EQ(Text(readText), std::string("a\0b", 3));
}

TEST_F(NetworkApiTest, BoolsTravelAsOneAndZeroAndAnyByteReadsTrue)
{
    NetKit::BitStream wire;
    {
        NetworkStatePacker packer(wire, NetworkStatePacker::Direction::Writing);
        Ref<BitStream> stream = NewStream(&packer);
        std::int32_t five = 5;
        // The argument is a reference and comes back as 1, so writing changes the caller's
        // variable as well as the wire.
        stream->Serializeb(five);
        EXPECT_EQ(five, 1);
    }
    // The bool takes a whole byte. The size is asserted first because the next check reads index
    // 0.
    ASSERT_EQ(wire.GetNumberOfBytesUsed(), 1u);
    EXPECT_EQ(wire.GetData()[0], 1);

    // A byte of 7 must read as true, so the reader has to test for non-zero and not for equality
    // with 1.
    const std::uint8_t seven[] = {7};
    NetKit::BitStream received(seven, 1);
    NetworkStatePacker packer(received, NetworkStatePacker::Direction::Reading);
    Ref<BitStream> stream = NewStream(&packer);
    bool value = false;
    stream->Serialize(value);
    EXPECT_TRUE(value);
}

TEST_F(NetworkApiTest, FloatWithoutDeltaComparesWithExactlyOneHundredThousandth)
{
    // Against a zero reference, 1e-5 is unchanged (one clear bit) and the
    // next float above it is sent.
    struct Case
    {
        float value;
        std::size_t bits;
    };
    // A change costs 33 bits: one flag bit plus the 32 bits of the float. An unchanged value costs
    // the flag alone. Since 1e-5 itself stays at 1 bit, only a difference strictly above the
    // threshold is sent.
    const Case kCases[] = {{0.00001f, 1}, {std::nextafter(0.00001f, 1.0f), 33}};
    for (const Case& c : kCases)
    {
        NetKit::BitStream wire;
        std::vector<std::uint8_t> next;
        // Null and length 0 stand where an earlier state would go, which gives the zero reference.
        // Wire, buffer and packer are new for each case, so the bit count belongs to one float.
        NetworkStatePacker packer(wire, &next, nullptr, 0, NetworkStatePacker::Direction::Writing);
        Ref<BitStream> stream = NewStream(&packer);
        // Serialize takes a reference it may write to, and the table entry is const, hence the
        // copy.
        float value = c.value;
        stream->Serialize(value);
        EXPECT_EQ(wire.GetNumberOfBitsUsed(), c.bits) << c.value;
    }
}

TEST_F(NetworkApiTest, StreamWithoutItsPackerRaisesCheckPtr)
{
    Ref<BitStream> stream = NewStream(nullptr);
    std::int32_t value = 0;
    // The expected text is the exception's type and message. A serialising call and a plain query
    // must both raise it.
    EXPECT_EQ(Raised([&] { stream->Serializei(value); }), "NullReferenceException: CHECK_PTR");
    EXPECT_EQ(Raised([&] { (void)stream->get_isReading(); }), "NullReferenceException: CHECK_PTR");
}

TEST_F(NetworkApiTest, ValueTypesCompareAndPrintByTheirFields)
{
    const NetworkPlayer a{3}, b{3};
    EXPECT_TRUE(NetworkPlayer::op_Equality(a, b));
    EXPECT_TRUE(a.Equals(Ref<System::Object>(BoxScriptingValue(NetworkPlayer::s_ScriptingClass, &b))));
    std::int32_t three = 3;
    // The boxed number equals the player's index but has another class, so Equals must check the
    // type and not just the bits.
    EXPECT_FALSE(a.Equals(Ref<System::Object>(BoxScriptingValue(GetScriptingCorlibClasses().m_Int32, &three))));
    EXPECT_EQ(Text(NetworkPlayer::get_unassigned().ToString()), "-1");

    const ScriptViewID first = ScriptViewID::get_unassigned(), second = ScriptViewID::get_unassigned();
    EXPECT_TRUE(ScriptViewID::op_Equality(first, second));
    EXPECT_TRUE(first.Equals(Ref<System::Object>(BoxScriptingValue(ScriptViewID::s_ScriptingClass, &second))));
    // The third field picks the text: 1 gives the scene form with the prefix, 0 the allocated
    // form, which leaves the prefix 4 out.
    EXPECT_EQ(Text(ScriptViewID{4, 9, 1}.ToString()), "SceneID: 9 Level Prefix: 4");
    EXPECT_EQ(Text(ScriptViewID{4, 9, 0}.ToString()), "AllocatedID: 9");
    // The hash joins all three fields by exclusive or: 4 ^ 9 is 13, and 13 ^ 1 is 12. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((ScriptViewID{4, 9, 1}.GetHashCode()), 4 ^ 9 ^ 1);
}

TEST_F(NetworkApiTest, LocalPlayerFactsAreThisPeersAndAMessageWithoutViewHasNone)
{
    auto* manager = static_cast<NetworkManager*>(
        Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    // Port 0 leaves the choice of port to the system, so the check below asks the peer for the
    // port it was bound to.
    ASSERT_EQ(manager->InitializeServer(2, 0, "127.0.0.1"), 0);
    // The script value types hold no manager, so their properties can reach this one only once it
    // is global.
    SetGlobalManager(ManagerContext::kNetworkManager, manager);
    const NetworkPlayer self{manager->GetPlayerID()};
    EXPECT_EQ(Text(self.get_ipAddress()), GetLocalIP());
    EXPECT_EQ(self.get_port(), manager->GetPeer().GetBoundPort());
    EXPECT_EQ(Text(self.get_guid()), manager->GetLocalGUID());
    // Scene ids are the server's.
    EXPECT_TRUE((ScriptViewID{0, 1, 1}.get_isMine()));
    EXPECT_EQ((ScriptViewID{0, 1, 1}.get_owner().index), 0);

    ScopedLogCapture capture;
    NetworkMessageInfo info{};
    EXPECT_EQ(info.get_networkView().Get(), nullptr);
    // The missing view gives null and exactly one logged message, not an exception.
    EXPECT_EQ(capture.GetMessages().size(), 1u);
    // The global pointer is cleared before the manager is destroyed, so it does not point at a
    // dead object.
    SetGlobalManager(ManagerContext::kNetworkManager, nullptr);
    DestroyObjectHighLevel(manager);
}
