#include "Platform/Foundation/NSError.h"

std::string NSError::description() const
{
    // A text with an unpaired surrogate has no UTF-8 form; its description
    // is left out rather than the whole line.
    return "Error Domain=" + domain.UTF8String().value_or("") + " Code=" + std::to_string(code) + " \"" +
           localizedDescription.UTF8String().value_or("") + "\"";
}
