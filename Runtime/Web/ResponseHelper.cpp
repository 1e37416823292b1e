/*
 * Enforces the redirect limit, both when it is set and as redirects are counted.
 */
#include "Runtime/Web/ResponseHelper.h"

#include "Runtime/Web/WebErrors.h"

std::int32_t RedirectHelper::SetRedirectLimit(std::int32_t limit)
{
    // As unsigned, a negative limit becomes huge (-5 is 4294967291), so it passes the count check.
    if (limit > 128 || std::uint32_t(limit) < m_Count)
        return kWebErrorRedirectLimitInvalid;
    m_Limit = limit < 0 ? -1 : limit;
    return kWebErrorNone;
}

std::int32_t RedirectHelper::CountRedirect(std::int64_t status)
{
    if (!StatusHelper::IsRedirectStatus(status))
        return kWebErrorNone;
    ++m_Count;
    return m_Limit != -1 && m_Count > std::uint32_t(m_Limit) ? kWebErrorRedirectLimitExceeded : kWebErrorNone;
}
