/*
 * Turns number and colour-mask text into values, and reads line directives, message directives and
 * block comments one character at a time through QuillmarkInput. The readers find the parse
 * context in the scanner's extra slot and share its line counter and error sink. A zero character
 * means the input has ended, and a reader that meets it answers false. Fatal errors do not return:
 * they are reported and then leave by a jump, so the context's fatalJump must be set before
 * scanning starts.
 */
#include "Runtime/Shaders/Parser/QuillmarkScannerSupport.h"

#include "Runtime/Shaders/Parser/QuillmarkParseContext.h"

#include <csetjmp>
#include <string>

QuillmarkParseContext* qmget_extra(void* scanner);

namespace
{
bool IsLineBreak(int c)
{
    return c == '\r' || c == '\n';
}
} // namespace

void QuillmarkScannerFatal(QuillmarkParseContext* context, const char* message)
{
    context->ParseError(message);
    // The jump runs no destructors on its way, and the frame that called setjmp must still be
    // active. The report comes first because control never comes back here.
    std::longjmp(*context->fatalJump, 1);
}

float QuillmarkNumber(const char* text)
{
    // Digit by digit in double precision, as the format defines it.
    double sign = 1.0;
    // Only a minus sign is understood, and there is no exponent: "1e3" stops at the 'e' and gives
    // 1.
    if (*text == '-')
    {
        sign = -1.0;
        ++text;
    }
    double value = 0.0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10.0 + double(*text - '0');
    if (*text == '.')
    {
        double factor = 0.1;
        for (++text; *text >= '0' && *text <= '9'; ++text)
        {
            // "0.25" adds 2 * 0.1 and then 5 * 0.01. The rounding of these steps is part of the
            // result, so a library conversion could differ in the last bit.
            value += double(*text - '0') * factor;
            factor *= 0.1;
        }
    }
    return float(sign * value);
}

int QuillmarkColorMask(const char* text)
{
    int mask = 0;
    for (; *text != 0; ++text)
    {
        // "RGA" gives 8 + 4 + 1 = 13. Repeated letters change nothing, and a text without these
        // letters, such as "0", gives 0.
        switch (*text)
        {
        case 'R':
        case 'r': mask |= 8; break;
        case 'G':
        case 'g': mask |= 4; break;
        case 'B':
        case 'b': mask |= 2; break;
        case 'A':
        case 'a': mask |= 1; break;
        default: break;
        }
    }
    return mask;
}

bool QuillmarkLineDirective(void* scanner)
{
    QuillmarkParseContext* context = qmget_extra(scanner);
    std::string digits;
    int c;
    for (;;)
    {
        c = QuillmarkInput(scanner);
        if (c == ' ' || c == '\t')
            continue;
        if (c >= '0' && c <= '9')
        {
            if (digits.size() < 255)
                digits.push_back(char(c));
            continue;
        }
        break;
    }
    // Numbers beyond 32 bits saturate.
    long long number = 0;
    // Growth stops once the limit is reached, so the 64-bit sum cannot overflow however many
    // digits were kept.
    for (char digit : digits)
        number = number < 0x7FFFFFFFLL ? number * 10 + (digit - '0') : number;
    // The character that ended the number is already consumed. When it is the newline, the text
    // after it starts on the line given here.
    context->line = int(number > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : number);
    return c != 0;
}

bool QuillmarkMessageDirective(void* scanner, bool warning)
{
    QuillmarkParseContext* context = qmget_extra(scanner);
    const char* notTerminated = warning ? "#warning not terminated" : "#error not terminated";
    int c = QuillmarkInput(scanner);
    while (c == ' ' || c == '\t')
        c = QuillmarkInput(scanner);
    std::string message;
    for (;;)
    {
        if (c == 0)
        {
            context->ParseError(notTerminated);
            return false;
        }
        if (IsLineBreak(c))
        {
            // A directive with nothing but blanks before the line break counts as not terminated
            // too.
            if (message.empty())
            {
                context->ParseError(notTerminated);
                return false;
            }
            break;
        }
        message.push_back(char(c));
        c = QuillmarkInput(scanner);
    }
    context->Report(message.c_str(), warning, context->line);
    return true;
}

bool QuillmarkBlockComment(void* scanner)
{
    QuillmarkParseContext* context = qmget_extra(scanner);
    int depth = 1;
    int c = QuillmarkInput(scanner);
    for (;;)
    {
        if (c == 0)
        {
            context->ParseError("Block comment not closed (EOF in comment)");
            return false;
        }
        if (c == '\n')
        {
            ++context->line;
            c = QuillmarkInput(scanner);
        }
        else if (c == '\r')
        {
            ++context->line;
            c = QuillmarkInput(scanner);
            // CR LF counts as one line, because the LF is the character dropped below. CR CR
            // counts as two.
            if (c == '\r')
                ++context->line;
            else if (c == 0)
                continue;
            // The character after the CR is dropped unexamined.
            c = QuillmarkInput(scanner);
        }
        else if (c == '*')
        {
            while ((c = QuillmarkInput(scanner)) == '*')
            {
            }
            if (c == '/')
            {
                if (--depth == 0)
                    return true;
                // Still inside: one more character, a star of which opens
                // another level.
                c = QuillmarkInput(scanner);
                if (c == '*')
                {
                    ++depth;
                    c = QuillmarkInput(scanner);
                }
            }
            else if (c != 0)
            {
                // Dropped.
                c = QuillmarkInput(scanner);
            }
        }
        else if (c == '/')
        {
            c = QuillmarkInput(scanner);
            if (c == '*')
                ++depth;
            if (c != 0)
                c = QuillmarkInput(scanner);
        }
        else
        {
            c = QuillmarkInput(scanner);
        }
    }
}
