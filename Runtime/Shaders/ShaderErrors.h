#pragma once
// ShaderErrors: the ordered set of errors and warnings a shader's parse and
// load gather; the shader asset reports them and keeps the kept ones across
// reloads. An identical record is stored once.
//
// Owned by the loading shader; one thread at a time.

#include <cstdint>
#include <set>
#include <string>

class ShaderErrors
{
public:
    struct Record
    {
        std::string message;
        std::string details;
        std::string file;
        int platform = -1;
        int line = 0;
        bool warning = false;
        bool keep = false;

        bool operator<(const Record& other) const;
    };

    // Adds (message, "", "", -1, line, warning, keep) unless an equal record
    // is already present.
    static void AddError(ShaderErrors& errors, const char* message, int line, bool warning, bool keep);
    void AddError(const char* message, int line, bool warning, bool keep) { AddError(*this, message, line, warning, keep); }
    void RemoveNonKept();
    // True when some record is an error, not a warning.
    bool HasErrors() const;
    void Clear() { m_Records.clear(); }

    const std::set<Record>& GetRecords() const { return m_Records; }

private:
    std::set<Record> m_Records;
};
