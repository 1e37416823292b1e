#include "Runtime/Platform/iOS/NotificationServices.h"

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace
{
using System::Collections::ArrayList;
using System::Collections::Hashtable;

// A plain text of a property list that tells every kind and number type
// apart, so two lists compare as texts.
std::string Describe(const NSPropertyListObject& object)
{
    using Kind = NSPropertyListObject::Kind;
    std::string text;
    switch (object.kind())
    {
        case Kind::Dictionary:
            text = "{";
            for (const auto& [key, value] : object.entries())
                text += key + ":" + Describe(value) + ",";
            return text + "}";
        case Kind::Array:
            text = "[";
            for (const NSPropertyListObject& item : object.items())
                text += Describe(item) + ",";
            return text + "]";
        case Kind::String:
            return "'" + object.stringValue() + "'";
        case Kind::Data:
            text = "<";
            for (std::uint8_t byte : object.bytes())
                text += std::to_string(byte) + " ";
            return text + ">";
        case Kind::Date:
            return "@" + std::to_string(object.timeIntervalSinceReferenceDate());
        case Kind::Number:
        {
            char number[64];
            std::snprintf(number, sizeof number, "%s:%.17g", object.objCType(), object.doubleValue());
            return number;
        }
        default:
            return "null";
    }
}

NSPropertyListObject FromJSON(const char* json)
{
    std::optional<NSPropertyListObject> object = NSPropertyListObjectFromJSON(json);
    EXPECT_TRUE(object.has_value()) << json;
    return object.value_or(NSPropertyListObject());
}

// The message of the script exception the call raises; "" when none.
std::string RaisedMessage(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ThrownScriptingException& thrown)
    {
        System::Exception* exception = thrown.GetException();
        return exception != nullptr ? ScriptingStringToUTF8(exception->GetMessage().Get()) : "(no exception object)";
    }
    return "";
}

template <class T>
ScriptingObjectPtr Box(ScriptingClassPtr klass, T value)
{
    return BoxScriptingValue(klass, &value);
}

Hashtable* NewTable()
{
    return static_cast<Hashtable*>(NewScriptingObject(Hashtable::s_ScriptingClass));
}

ArrayList* NewList()
{
    return static_cast<ArrayList*>(NewScriptingObject(ArrayList::s_ScriptingClass));
}

class NotificationUserInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const char* const kArgs[] = {"PlatformIOSTests"};
        ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
    }
    void TearDown() override
    {
        UILocalNotification::setClassAvailable(true);
        CleanupScriptingRuntime();
    }
};
} // namespace

TEST_F(NotificationUserInfoTest, NestedValuesRoundTripThroughScriptObjects)
{
    NSPropertyListObject info = FromJSON(
        R"({"song":"intro","plays":3,"ratio":0.25,"liked":true,"tags":["a",["b",{"deep":"c"}],[]],"meta":{"id":7}})");
    info.setObject(NSPropertyListObject::data({0, 127, 255}), "cover");
    info.setObject(NSPropertyListObject::date(86400.5), "added");
    info.setObject(NSPropertyListObject::numberWithInt(-4), "track");
    info.setObject(NSPropertyListObject::numberWithFloat(1.5f), "gain");
    info.setObject(NSPropertyListObject::dictionary(), "empty");

    ScriptingObjectPtr script = ToScriptObject(info);
    ASSERT_EQ(GetScriptingObjectClass(script), Hashtable::s_ScriptingClass);
    auto* table = static_cast<Hashtable*>(script);
    EXPECT_EQ(table->get_Count(), 11);
    auto valueClass = [&](const char* key) {
        return GetScriptingObjectClass(table->get_Item(NewScriptingString(key)).Get());
    };
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
    EXPECT_EQ(valueClass("song"), corlib.m_String);
    EXPECT_EQ(valueClass("plays"), corlib.m_Int64);
    EXPECT_EQ(valueClass("ratio"), corlib.m_Double);
    EXPECT_EQ(valueClass("liked"), corlib.m_Boolean);
    EXPECT_EQ(valueClass("track"), corlib.m_Int32);
    EXPECT_EQ(valueClass("gain"), corlib.m_Single);
    EXPECT_EQ(valueClass("tags"), ArrayList::s_ScriptingClass);
    EXPECT_EQ(valueClass("meta"), Hashtable::s_ScriptingClass);
    EXPECT_EQ(valueClass("added"), System::DateTime::s_ScriptingClass);
    // Data reaches scripts as a list of boxed bytes.
    auto* cover = static_cast<ArrayList*>(table->get_Item(NewScriptingString("cover")).Get());
    ASSERT_EQ(GetScriptingObjectClass(cover), ArrayList::s_ScriptingClass);
    ASSERT_EQ(cover->get_Count(), 3);
    EXPECT_EQ(GetScriptingObjectClass(cover->get_Item(2).Get()), corlib.m_Byte);
    EXPECT_EQ(*static_cast<std::uint8_t*>(UnboxScriptingObject(cover->get_Item(2).Get())), 255);

    const std::optional<NSPropertyListObject> back = ToPlatformObject(script);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(Describe(*back), Describe(info));
}

TEST_F(NotificationUserInfoTest, ReferenceDateIsTheTicksOriginAndDatesComeBackUnmoved)
{
    ScriptingObjectPtr script = ToScriptObject(NSPropertyListObject::date(0.0));
    ASSERT_EQ(GetScriptingObjectClass(script), System::DateTime::s_ScriptingClass);
    const auto* date = static_cast<System::DateTime*>(UnboxScriptingObject(script));
    EXPECT_EQ(date->m_Ticks, 631139040000000000);
    // Universal: the local zone never shifts a value read and written back.
    EXPECT_EQ(date->m_Kind, System::DateTimeKind::Utc);
    const std::optional<NSPropertyListObject> back = ToPlatformObject(script);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->kind(), NSPropertyListObject::Kind::Date);
    EXPECT_EQ(back->timeIntervalSinceReferenceDate(), 0.0);

    // A date a script made goes through its universal time.
    System::DateTime local{631139040000000000 + 3600 * System::DateTime::kTicksPerSecond, System::DateTimeKind::Local};
    const System::DateTime universal = local.ToUniversalTime();
    const std::optional<NSPropertyListObject> fromScript =
        ToPlatformObject(BoxScriptingValue(System::DateTime::s_ScriptingClass, &local));
    ASSERT_TRUE(fromScript.has_value());
    EXPECT_EQ(fromScript->timeIntervalSinceReferenceDate(),
              double(universal.m_Ticks - 631139040000000000) / double(System::DateTime::kTicksPerSecond));
}

TEST_F(NotificationUserInfoTest, NullsAreLeftOutAndByteListsBecomeData)
{
    EXPECT_FALSE(ToPlatformObject(nullptr).has_value());

    Hashtable* table = NewTable();
    table->Add(NewScriptingString("kept"), NewScriptingString("yes"));
    table->Add(NewScriptingString("dropped"), nullptr);
    ArrayList* list = NewList();
    list->Add(nullptr);
    list->Add(Box(GetScriptingCorlibClasses().m_Int32, 5));
    table->Add(NewScriptingString("list"), list);
    ArrayList* bytes = NewList();
    bytes->Add(Box(GetScriptingCorlibClasses().m_Byte, std::uint8_t(9)));
    bytes->Add(Box(GetScriptingCorlibClasses().m_Byte, std::uint8_t(200)));
    table->Add(NewScriptingString("bytes"), bytes);
    table->Add(NewScriptingString("none"), NewList());

    const std::optional<NSPropertyListObject> info = ToPlatformObject(table);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(Describe(*info), "{kept:'yes',list:[i:5,],bytes:<9 200 >,none:[],}");
}

TEST_F(NotificationUserInfoTest, UnsupportedValuesRaiseTheScriptException)
{
    const std::string kInvalid = "Invalid key/value type.";
    const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();

    NSPropertyListObject withNull = NSPropertyListObject::dictionary();
    withNull.setObject(NSPropertyListObject::null(), "gone");
    EXPECT_EQ(RaisedMessage([&] { ToScriptObject(withNull); }), kInvalid);

    EXPECT_EQ(RaisedMessage([&] { ToPlatformObject(Box(corlib.m_Char, char16_t('x'))); }), kInvalid);
    EXPECT_EQ(RaisedMessage([&] { ToPlatformObject(ScriptingClassGetSystemType(corlib.m_String)); }), kInvalid);

    Hashtable* numberKey = NewTable();
    numberKey->Add(Box(corlib.m_Int32, 1), NewScriptingString("one"));
    EXPECT_EQ(RaisedMessage([&] { ToPlatformObject(numberKey); }), kInvalid);

    // A list that starts with a byte is data: every item must be one.
    ArrayList* mixed = NewList();
    mixed->Add(Box(corlib.m_Byte, std::uint8_t(1)));
    mixed->Add(NewScriptingString("two"));
    EXPECT_EQ(RaisedMessage([&] { ToPlatformObject(mixed); }), kInvalid);

    // A list holding itself stops instead of recursing without end.
    ArrayList* loop = NewList();
    loop->Add(NewScriptingString("first"));
    loop->Add(loop);
    EXPECT_EQ(RaisedMessage([&] { ToPlatformObject(loop); }), kInvalid);
}

TEST_F(NotificationUserInfoTest, LocalAndRemoteUserInfoReachScripts)
{
    LocalNotificationWrapper empty;
    EXPECT_EQ(GetUserInfo(empty), nullptr);
    SetUserInfo(empty, NewTable());
    EXPECT_FALSE(empty.notification);

    LocalNotificationWrapper w;
    LocalNotificationCreate(w);
    ASSERT_TRUE(w.notification);
    EXPECT_EQ(GetUserInfo(w), nullptr);
    Hashtable* table = NewTable();
    table->Add(NewScriptingString("song"), NewScriptingString("intro"));
    SetUserInfo(w, table);
    ASSERT_TRUE(w.notification->userInfo.has_value());
    EXPECT_EQ(Describe(*w.notification->userInfo), "{song:'intro',}");
    auto* read = static_cast<Hashtable*>(GetUserInfo(w));
    ASSERT_EQ(GetScriptingObjectClass(read), Hashtable::s_ScriptingClass);
    EXPECT_EQ(ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(read->get_Item(NewScriptingString("song")).Get())),
              "intro");
    SetUserInfo(w, nullptr);
    EXPECT_FALSE(w.notification->userInfo.has_value());

    const RemoteNotificationRecord plain = ParseRemoteNotificationPayload(FromJSON(R"({"aps":{"alert":"Hi"}})"));
    EXPECT_EQ(GetRemoteUserInfo(plain), nullptr);
    const RemoteNotificationRecord extra =
        ParseRemoteNotificationPayload(FromJSON(R"({"aps":{"alert":"Hi"},"song":"intro","ids":[1,2]})"));
    ScriptingObjectPtr remote = GetRemoteUserInfo(extra);
    ASSERT_EQ(GetScriptingObjectClass(remote), Hashtable::s_ScriptingClass);
    EXPECT_EQ(static_cast<Hashtable*>(remote)->get_Count(), 2);
    EXPECT_EQ(Describe(ToPlatformObject(remote).value()), "{song:'intro',ids:[q:1,q:2,],}");
}
