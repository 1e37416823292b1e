/*
 * Keeps reports in a set ordered over all seven fields, so two reports merge only when they agree
 * in every one.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include <tuple>

bool ShaderErrors::Record::operator<(const Record& other) const
{
    // message is compared first, so iteration follows the message text, not the order of
    // reporting.
    return std::tie(message, details, file, platform, line, warning, keep) <
           std::tie(other.message, other.details, other.file, other.platform, other.line, other.warning, other.keep);
}

void ShaderErrors::AddError(ShaderErrors& errors, const char* message, int line, bool warning, bool keep)
{
    Record record;
    record.message = message != nullptr ? message : "";
    record.line = line;
    record.warning = warning;
    record.keep = keep;
    errors.m_Records.insert(std::move(record));
}

void ShaderErrors::RemoveNonKept()
{
    // erase invalidates its iterator, so the loop continues from the one it returns.
    for (auto it = m_Records.begin(); it != m_Records.end();)
        it = it->keep ? std::next(it) : m_Records.erase(it);
}

bool ShaderErrors::HasErrors() const
{
    for (const Record& record : m_Records)
        if (!record.warning)
            return true;
    return false;
}
