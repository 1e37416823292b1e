#pragma once
// Stand-in for Foundation's exception: a name and a reason text. Raising one
// is throwing it; code of this system never catches the kinds that mean
// misuse, so one reaching the top ends in the process's terminate handler,
// which logs it. The object also travels unthrown, as the exception argument
// of a completion handler. A value type; any thread.

#include <exception>
#include <string>

inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";

class NSException : public std::exception
{
public:
    NSException(std::string name, std::string reason) : m_Name(std::move(name)), m_Reason(std::move(reason)) {}

    // exceptionWithName:reason:userInfo: with printf-style reason text.
    static NSException exceptionWithName(const char* name, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // raise:format:
    [[noreturn]] static void raise(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& name() const { return m_Name; }
    const std::string& reason() const { return m_Reason; }
    // The framework's description of an exception is its reason.
    const std::string& description() const { return m_Reason; }
    const char* what() const noexcept override { return m_Reason.c_str(); }

private:
    std::string m_Name;
    std::string m_Reason;
};
