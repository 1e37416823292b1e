#include "Pods/AdMediation/RBStatData.h"

#include "Pods/AdMediation/RBRequestAdData.h"

std::string RBStatData::description() const
{
    const auto t = RBDescriptionText;
    return "<RBStatData: self.app_id=" + t(app_id) + ", self.uniq_id=" + t(uniq_id) + ", self.country=" + t(country) +
           ", self.company=" + t(company) + ", self.name=" + t(name) + ", self.sdk=" + t(sdk) +
           ", self.level=" + std::to_string(level) + ", self.banner_type=" + std::to_string(banner_type) + ">";
}
