#include "Platform/Device/DeviceLocale.h"
#include "Platform/Device/NetworkInterfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DeviceLocale, IdentifiersAndEnglishNames)
{
    EXPECT_EQ(DeviceLocaleIdentifierFromLang("pt_BR.UTF-8"), "pt_BR");
    EXPECT_EQ(DeviceLocaleIdentifierFromLang("de_DE@euro"), "de_DE");
    EXPECT_EQ(DeviceLocaleIdentifierFromLang("C"), "en_US");
    EXPECT_EQ(DeviceLocaleIdentifierFromLang(nullptr), "en_US");
    DeviceSetLocaleIdentifier("fr_CA");
    EXPECT_EQ(DeviceCurrentLocaleIdentifier(), "fr_CA");
    DeviceSetLocaleIdentifier(std::nullopt);

    EXPECT_EQ(DeviceEnglishCountryName("DE"), "Germany");
    EXPECT_EQ(DeviceEnglishCountryName("de"), "Germany");
    EXPECT_EQ(DeviceEnglishCountryName("ZZ"), std::nullopt);
    EXPECT_EQ(DeviceEnglishLanguageName("fr"), "French");
    EXPECT_EQ(DeviceEnglishLanguageName("deu"), "German");
    EXPECT_EQ(DeviceEnglishLanguageName(""), std::nullopt);
}

TEST(DeviceLocale, TimeZoneFromTheHostOrTheTest)
{
    const char* saved = std::getenv("TZ");
    const std::string savedText = saved != nullptr ? saved : "";
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    const DeviceTimeZone kolkata = DeviceCurrentTimeZone();
    EXPECT_EQ(kolkata.name, "Asia/Kolkata");
    EXPECT_EQ(kolkata.secondsFromGMT, 19800);
    if (saved != nullptr)
        ::setenv("TZ", savedText.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    DeviceSetTimeZone(DeviceTimeZone{"America/New_York", -18000});
    EXPECT_EQ(DeviceCurrentTimeZone().name, "America/New_York");
    DeviceSetTimeZone(std::nullopt);
}

TEST(DeviceLocale, InterfacesByNameWithAFixedList)
{
    EXPECT_EQ(DeviceInterfaceIndex("en0"), 0u);
    EXPECT_NE(DeviceInterfaceIndex("lo"), 0u);
    DeviceSetNetworkInterfaces(std::vector<DeviceNetworkInterface>{{"lo", {}}, {"en0", {0xa4, 0x5e, 0x60, 1, 2, 3}}});
    EXPECT_EQ(DeviceInterfaceIndex("en0"), 2u);
    EXPECT_EQ(DeviceInterfaceLinkAddress("en0")->at(0), 0xa4);
    EXPECT_FALSE(DeviceInterfaceLinkAddress("wlan9").has_value());
    DeviceSetNetworkInterfaces(std::nullopt);
}
