#include "Pods/AdMediation/RBAdDataCollector.h"
#include "Pods/AdMediation/RBDataBeanToJsonConverter.h"
#include "Pods/AdMediation/RBRequestAdData.h"
#include "Pods/AdMediation/RBStatData.h"
#include "Pods/AdMediation/RBUserDataCollector.h"
#include "Pods/AdMediation/SocialUserData.h"

#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSPropertyListObject.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> Keys(const NSPropertyListObject& object)
{
    std::vector<std::string> keys;
    for (const auto& entry : object.entries())
        keys.push_back(entry.first);
    return keys;
}

NSPropertyListObject Parse(const std::string& json)
{
    std::optional<NSPropertyListObject> object = NSPropertyListObjectFromJSON(json);
    EXPECT_TRUE(object.has_value()) << json;
    return object.value_or(NSPropertyListObject::dictionary());
}
}  // namespace

TEST(RBReportRecords, BodiesLeaveOutUnsetTextsAndWriteNumbers)
{
    RBUsageData usage;
    usage.app_id = "app";
    usage.sdk = "1.0";
    usage.time_on = 125;
    usage.gaid = "";
    usage.device_type = 3;
    const std::string body = RBDataBeanToJsonConverter(usage).toJson();
    EXPECT_NE(body.find('\n'), std::string::npos);  // pretty-printed
    const NSPropertyListObject json = Parse(body);
    EXPECT_EQ(Keys(json), (std::vector<std::string>{"app_id", "time_on", "sdk", "device_info", "geo_info", "app_info"}));
    EXPECT_STREQ(json.objectForKey("time_on")->objCType(), "q");
    EXPECT_EQ(json.objectForKey("time_on")->longLongValue(), 125);
    const NSPropertyListObject* device = json.objectForKey("device_info");
    EXPECT_EQ(Keys(*device), (std::vector<std::string>{"gaid", "connection_type", "orientation", "type"}));
    EXPECT_EQ(device->objectForKey("type")->longLongValue(), 3);
    EXPECT_EQ(json.objectForKey("geo_info")->count(), 0u);

    RBRequestAdData request;
    const NSPropertyListObject ad = Parse(RBDataBeanToJsonConverter(request).toJson());
    EXPECT_EQ(ad.objectForKey("lvl")->longLongValue(), 0);
    EXPECT_EQ(ad.objectForKey("ad_format")->longLongValue(), 0);
    EXPECT_STREQ(ad.objectForKey("imped")->objCType(), "c");
    EXPECT_FALSE(ad.objectForKey("imped")->boolValue());

    RBInstallAppData install;
    install.app_id = "app";
    install.uniq_id = "ID";
    install.sdk = "1.0";
    EXPECT_EQ(Keys(Parse(RBDataBeanToJsonConverter(install).toJson())),
              (std::vector<std::string>{"app_id", "uniq_id", "sdk"}));
    install.uniq_id.reset();
    EXPECT_EQ(Keys(Parse(RBDataBeanToJsonConverter(install).toJson())), (std::vector<std::string>{"app_id", "sdk"}));

    RBStatData stat;
    stat.level = 4;
    stat.banner_type = 2;
    stat.company = "c";
    EXPECT_EQ(Keys(Parse(RBDataBeanToJsonConverter(stat).toJson())),
              (std::vector<std::string>{"company", "level", "banner_type"}));
    EXPECT_THROW(RBDataBeanToJsonConverter(), NSException);
}

TEST(RBReportRecords, DescriptionsNameTheirClassAndLeaveOutTheActiveTime)
{
    RBUsageData usage;
    usage.app_id = "app";
    usage.imped = true;
    usage.time_on = 99;
    const std::string text = usage.description();
    EXPECT_EQ(text.rfind("<RBUsageData: self.app_id=app, self.sdk=(null), self.lvl=0, self.ad_format=0, self.imped=1,", 0),
              0u)
        << text;
    EXPECT_EQ(text.find("time_on"), std::string::npos);
    EXPECT_EQ(text.find("device_type"), std::string::npos);
    EXPECT_NE(text.find(", self.gaid=(null)>"), std::string::npos);
    EXPECT_EQ(RBRequestAdData().description().rfind("<RBRequestAdData: ", 0), 0u);
    EXPECT_EQ(RBStatData().description(),
              "<RBStatData: self.app_id=(null), self.uniq_id=(null), self.country=(null), self.company=(null), "
              "self.name=(null), self.sdk=(null), self.level=0, self.banner_type=0>");
}

TEST(RBReportRecords, FillerCopiesTheCollectorsValues)
{
    RBAdDataCollector& filler = RBAdDataCollector::shared();
    filler.setCollector(nullptr);
    RBUsageData usage;
    try
    {
        filler.prepareUsageData(usage);
        ADD_FAILURE() << "no exception";
    }
    catch (const NSException& exception)
    {
        EXPECT_EQ(exception.reason(), "RBAdDataCollector collector is nil");
    }
    RBInstallAppData install;
    EXPECT_THROW(filler.prepareInstallData(install), NSException);

    // A collector whose application id is known without a builds file.
    struct Collector final : RBAnalyticCollector
    {
#define ORVAN_TEXT(name) std::string name() override { return #name; }
        ORVAN_TEXT(longitude) ORVAN_TEXT(latitude) ORVAN_TEXT(horizontal_accuracy) ORVAN_TEXT(vertical_accuracy)
        ORVAN_TEXT(country_code) ORVAN_TEXT(admin_area) ORVAN_TEXT(sub_admin_area) ORVAN_TEXT(postal_code)
        ORVAN_TEXT(locality) ORVAN_TEXT(sub_locality) ORVAN_TEXT(full_address) ORVAN_TEXT(locale_identifier)
        ORVAN_TEXT(street) ORVAN_TEXT(sub_street) ORVAN_TEXT(ip) ORVAN_TEXT(user_agent) ORVAN_TEXT(uniq_id)
        ORVAN_TEXT(md5_uniq_id) ORVAN_TEXT(sha1_uniq_id) ORVAN_TEXT(device_model) ORVAN_TEXT(localized_model)
        ORVAN_TEXT(system_name) ORVAN_TEXT(device_manufacturer) ORVAN_TEXT(device_locale) ORVAN_TEXT(device_os_version)
        ORVAN_TEXT(device_os) ORVAN_TEXT(system_time) ORVAN_TEXT(timezone_offset) ORVAN_TEXT(timezone_id)
        ORVAN_TEXT(language) ORVAN_TEXT(iso_country_code) ORVAN_TEXT(iso_cell_country_code)
        ORVAN_TEXT(calendar_identifier) ORVAN_TEXT(mac_address) ORVAN_TEXT(app_name) ORVAN_TEXT(package)
        ORVAN_TEXT(version) ORVAN_TEXT(app_id) ORVAN_TEXT(sdk) ORVAN_TEXT(user_interface_idiom)
        ORVAN_TEXT(advertising_identifier) ORVAN_TEXT(mcc) ORVAN_TEXT(mnc) ORVAN_TEXT(carrier_name)
#undef ORVAN_TEXT
        std::optional<std::string> country_name() override { return std::nullopt; }
        std::optional<std::string> identifier_for_vendor() override { return std::nullopt; }
        std::int64_t connection_type() override { return 1; }
        std::int32_t screen_width() override { return 0; }
        std::int32_t screen_height() override { return 0; }
        std::int64_t orientation() override { return 2; }
        std::int32_t banner_width() override { return 0; }
        std::int32_t banner_height() override { return 0; }
        std::int32_t screen_scale() override { return 0; }
        std::int64_t device_type() override { return 1; }
    };
    filler.setCollector(std::make_shared<Collector>());
    filler.prepareUsageData(usage);
    filler.prepareInstallData(install);
    filler.setCollector(nullptr);
    EXPECT_EQ(usage.app_id, "app_id");
    EXPECT_EQ(usage.accuracy, "horizontal_accuracy");
    EXPECT_EQ(usage.locale, "locality");
    EXPECT_EQ(usage.gaid, "advertising_identifier");
    EXPECT_EQ(usage.orientation, 2);
    EXPECT_EQ(usage.device_type, 1);
    EXPECT_FALSE(usage.country_name.has_value());
    // The usage report's id is the vendor's, the install report's uniq_id.
    EXPECT_FALSE(usage.uniq_id.has_value());
    EXPECT_EQ(install.uniq_id, "uniq_id");
    const NSPropertyListObject json = Parse(RBDataBeanToJsonConverter(usage).toJson());
    EXPECT_EQ(json.objectForKey("device_info")->objectForKey("uniq_id"), nullptr);
    EXPECT_NE(json.objectForKey("device_info")->objectForKey("gaid"), nullptr);
    EXPECT_EQ(json.objectForKey("geo_info")->objectForKey("country_name"), nullptr);
}

TEST(RBReportRecords, SocialUserDataKeepsOnlyValuesThatPassTheirTests)
{
    struct Case
    {
        const char* json;
        const char* age;
        const char* gender;
        const char* marital;
        const char* birthday;
    };
    const Case cases[] = {
        {R"({"age":"0"})", "", "", "", ""},
        {R"({"age":"120"})", "", "", "", ""},
        {R"({"age":"25a"})", "", "", "", ""},
        {R"({"age":"1"})", "1", "", "", ""},
        {R"({"age":"119"})", "119", "", "", ""},
        {R"({"age":"0025"})", "0025", "", "", ""},
        {R"({"age":25})", "", "", "", ""},
        {R"({"gender":"Male"})", "", "Male", "", ""},
        {R"({"gender":"m"})", "", "", "", ""},
        {R"({"birthday":"1990:01:31"})", "", "", "", "1990:01:31"},
        {R"({"birthday":"1990-01-31"})", "", "", "", ""},
        {R"({"marital_status":"single"})", "", "", "single", ""},
        {R"({"marital_status":null})", "", "", "", ""},
        {R"({"marital_status":2})", "", "", "2", ""},
    };
    for (const Case& c : cases)
    {
        const SocialUserData data(c.json);
        EXPECT_EQ(data.age(), c.age) << c.json;
        EXPECT_EQ(data.gender(), c.gender) << c.json;
        EXPECT_EQ(data.maritalStatus(), c.marital) << c.json;
        EXPECT_EQ(data.birthDay(), c.birthday) << c.json;
    }

    for (const char* bad : {"[]", "42", "{\"age\":"})
    {
        testing::internal::CaptureStderr();
        const SocialUserData data(bad);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n') >= 1, true) << bad;
        EXPECT_TRUE(data.age().empty() && data.gender().empty() && data.maritalStatus().empty() && data.birthDay().empty());
        if (bad[0] != '{')
            EXPECT_NE(log.find("Invalid json format"), std::string::npos) << bad;
        else
            EXPECT_NE(log.find("Error parse json"), std::string::npos) << bad;
    }
    testing::internal::CaptureStderr();
    const SocialUserData none(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(none.age().empty());
    EXPECT_EQ(SocialUserData::jsonTemplate(),
              "{\n\t\"age\" : STRING,\n\t\"gender\" : STRING,\n\t\"marital_status\" : STRING,\n\t\"birthday\" : STRING\n}");
}
