#include "Pods/AdMediation/RBDataBeanToJsonConverter.h"

#include "Pods/AdMediation/RBRequestAdData.h"
#include "Pods/AdMediation/RBStatData.h"

#include "Platform/Foundation/NSException.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace
{
using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void Text(Writer& writer, const char* key, const std::optional<std::string>& value)
{
    if (!value)
        return;
    writer.Key(key);
    writer.String(value->data(), rapidjson::SizeType(value->size()));
}

void Integer(Writer& writer, const char* key, std::int64_t value)
{
    writer.Key(key);
    writer.Int64(value);
}

// p_fillClientData:to:
void FillClientData(Writer& writer, const RBRequestAdData& data)
{
    writer.Key("device_info");
    writer.StartObject();
    Text(writer, "uniq_id", data.uniq_id);
    Text(writer, "gaid", data.gaid);
    Text(writer, "user_agent", data.user_agent);
    Text(writer, "model", data.model);
    Text(writer, "manufacture", data.manufacture);
    Text(writer, "os", data.os);
    Text(writer, "os_version", data.os_version);
    Text(writer, "locale", data.locale);
    Text(writer, "timezone_offset", data.timezone_offset);
    Text(writer, "timezone_id", data.timezone_id);
    Text(writer, "system_time", data.system_time);
    Text(writer, "carrier_name", data.carrier_name);
    Integer(writer, "connection_type", data.connection_type);
    Integer(writer, "orientation", data.orientation);
    Integer(writer, "type", data.device_type);
    writer.EndObject();

    writer.Key("geo_info");
    writer.StartObject();
    Text(writer, "latitude", data.latitude);
    Text(writer, "longitude", data.longitude);
    Text(writer, "accuracy", data.accuracy);
    Text(writer, "country_code", data.country_code);
    Text(writer, "country_name", data.country_name);
    writer.EndObject();

    writer.Key("app_info");
    writer.StartObject();
    Text(writer, "app_name", data.app_name);
    Text(writer, "package", data.package);
    Text(writer, "version", data.version);
    writer.EndObject();
}

template <typename Fill>
std::string Write(Fill fill)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    fill(writer);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}
}  // namespace

RBDataBeanToJsonConverter::RBDataBeanToJsonConverter()
{
    NSException::raise(NSInvalidArgumentException, "Don't use this constructor");
}

RBDataBeanToJsonConverter::RBDataBeanToJsonConverter(const RBStatData& data)
    : m_Json(Write([&](Writer& writer) {
          Text(writer, "app_id", data.app_id);
          Text(writer, "uniq_id", data.uniq_id);
          Text(writer, "country", data.country);
          Text(writer, "company", data.company);
          Text(writer, "name", data.name);
          Text(writer, "sdk", data.sdk);
          Integer(writer, "level", data.level);
          Integer(writer, "banner_type", data.banner_type);
      }))
{
}

RBDataBeanToJsonConverter::RBDataBeanToJsonConverter(const RBUsageData& data)
    : m_Json(Write([&](Writer& writer) {
          Text(writer, "app_id", data.app_id);
          Integer(writer, "time_on", data.time_on);
          Text(writer, "sdk", data.sdk);
          FillClientData(writer, data);
      }))
{
}

RBDataBeanToJsonConverter::RBDataBeanToJsonConverter(const RBRequestAdData& data)
    : m_Json(Write([&](Writer& writer) {
          Text(writer, "app_id", data.app_id);
          Text(writer, "sdk", data.sdk);
          Integer(writer, "lvl", data.lvl);
          Integer(writer, "ad_format", data.ad_format);
          writer.Key("imped");
          writer.Bool(data.imped);
          FillClientData(writer, data);
      }))
{
}

RBDataBeanToJsonConverter::RBDataBeanToJsonConverter(const RBInstallAppData& data)
    : m_Json(Write([&](Writer& writer) {
          Text(writer, "app_id", data.app_id);
          Text(writer, "uniq_id", data.uniq_id);
          Text(writer, "sdk", data.sdk);
      }))
{
}
