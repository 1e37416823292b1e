#include "Pods/Corvalin/Corvalin/QNLogInternal.h"

#include <cstring>

std::string QNMethodName(const char* prettyFunction)
{
    if (prettyFunction == nullptr)
        return std::string();
    const char* open = std::strchr(prettyFunction, '(');
    if (open == nullptr)
        return prettyFunction;
    // Back from the parameter list to the space after the return type, over
    // any template arguments (which may hold spaces).
    const char* begin = open;
    int depth = 0;
    while (begin > prettyFunction)
    {
        const char c = begin[-1];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0)
            break;
        --begin;
    }
    return std::string(begin, open);
}
