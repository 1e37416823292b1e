#pragma once
// What the generated scanner calls beyond its own tables: number and
// colour-mask values, the comment and directive readers, fatal errors. Only
// the parser's own sources include this.

#include <cstddef>
#include <string>

class QuillmarkParseContext;

// Reports "Parse error: <message>" and ends the parse.
[[noreturn]] void QuillmarkScannerFatal(QuillmarkParseContext* context, const char* message);
float QuillmarkNumber(const char* text);
int QuillmarkColorMask(const char* text);
// The readers answer false when the token stream must end: the input ran
// out inside them (the scanner has then dropped its text and must not be
// asked for another token) or they found an error.
bool QuillmarkLineDirective(void* scanner);
bool QuillmarkMessageDirective(void* scanner, bool warning);
bool QuillmarkBlockComment(void* scanner);

// Defined by the scanner: the next input character, 0 at the end.
int QuillmarkInput(void* scanner);
// Runs the scanner and the grammar over text; the grammar's result (0 when
// the shader was accepted).
int QuillmarkParseText(QuillmarkParseContext* context, const char* text, std::size_t length);
// The scanner alone: one line per token ("<line> <kind> <value>").
std::string QuillmarkTokenDump(QuillmarkParseContext* context, const char* text, std::size_t length);
const char* QuillmarkTokenName(int token);
// The scanner alone: the number of tokens.
std::size_t QuillmarkCountTokens(QuillmarkParseContext* context, const char* text, std::size_t length);
