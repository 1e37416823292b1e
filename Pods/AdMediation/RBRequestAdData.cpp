#include "Pods/AdMediation/RBRequestAdData.h"

std::string RBDescriptionText(const std::optional<std::string>& text)
{
    return text ? *text : std::string("(null)");
}

std::string RBRequestAdData::description() const
{
    const auto t = RBDescriptionText;
    std::string text = std::string("<") + className() + ": ";
    text += "self.app_id=" + t(app_id);
    text += ", self.sdk=" + t(sdk);
    text += ", self.lvl=" + std::to_string(lvl);
    text += ", self.ad_format=" + std::to_string(ad_format);
    text += ", self.imped=" + std::string(imped ? "1" : "0");
    text += ", self.uniq_id=" + t(uniq_id);
    text += ", self.user_agent=" + t(user_agent);
    text += ", self.model=" + t(model);
    text += ", self.manufacture=" + t(manufacture);
    text += ", self.os=" + t(os);
    text += ", self.os_version=" + t(os_version);
    text += ", self.locale=" + t(locale);
    text += ", self.timezone_offset=" + t(timezone_offset);
    text += ", self.timezone_id=" + t(timezone_id);
    text += ", self.system_time=" + t(system_time);
    text += ", self.carrier_name=" + t(carrier_name);
    text += ", self.connection_type=" + std::to_string(connection_type);
    text += ", self.orientation=" + std::to_string(orientation);
    text += ", self.latitude=" + t(latitude);
    text += ", self.longitude=" + t(longitude);
    text += ", self.accuracy=" + t(accuracy);
    text += ", self.country_code=" + t(country_code);
    text += ", self.country_name=" + t(country_name);
    text += ", self.app_name=" + t(app_name);
    text += ", self.package=" + t(package);
    text += ", self.version=" + t(version);
    text += ", self.gaid=" + t(gaid);
    return text + ">";
}
