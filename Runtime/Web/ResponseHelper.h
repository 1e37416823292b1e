#pragma once
// The status of one response, the record of one response (status, headers
// and a text), the list of responses of a request and its redirect count.

#include "Runtime/Web/HeaderHelper.h"

#include <cstdint>
#include <string>
#include <vector>

class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual std::int64_t GetStatusCode() const { return m_Status; }
    virtual std::int32_t SetStatusCode(std::int64_t code)
    {
        m_Status = code;
        return 0;
    }
    virtual bool IsErrorStatus() const { return m_Status >= 400; }
    virtual bool IsFinalStatus() const { return !IsRedirectStatus(m_Status) && m_Status != 100 && m_Status != 101; }
    virtual bool IsRedirectStatus() const { return IsRedirectStatus(m_Status); }

    // 300 to 307 but 304 and 306.
    static bool IsRedirectStatus(std::int64_t code) { return code >= 300 && code <= 307 && code != 304 && code != 306; }

private:
    std::int64_t m_Status = 0;
};

struct ResponseRecord
{
    StatusHelper status;
    HeaderHelper headers;
    // The legacy download object keeps its URL here.
    std::string text;
};

class ResponseHelper
{
public:
    std::size_t GetResponseCount() const { return m_Responses.size(); }
    void Resize(std::size_t count) { m_Responses.resize(count); }
    ResponseRecord& Append() { return m_Responses.emplace_back(); }
    ResponseRecord* GetLastResponse() { return m_Responses.empty() ? nullptr : &m_Responses.back(); }
    ResponseRecord& operator[](std::size_t index) { return m_Responses[index]; }

private:
    std::vector<ResponseRecord> m_Responses;
};

class RedirectHelper
{
public:
    // 29 when above 128 or below the redirects already followed; a negative
    // limit is unlimited (-1).
    std::int32_t SetRedirectLimit(std::int32_t limit);
    std::int32_t GetRedirectLimit() const { return m_Limit; }
    // 18 once the count passes the limit; 0 for a status that is no redirect.
    std::int32_t CountRedirect(std::int64_t status);
    std::uint32_t GetRedirectCount() const { return m_Count; }
    static bool RequiresGet(std::int64_t status) { return status >= 302 && status <= 303; }

private:
    std::int32_t m_Limit = 32;
    std::uint32_t m_Count = 0;
};
