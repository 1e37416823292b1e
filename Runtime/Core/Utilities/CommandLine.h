#pragma once
// The process's command line, held as received and queried for "-name" switches.
//
// NOTE: interim contract. The start-up registries work completes this header.

#include <string>

void SetupArgv(int argc, const char** argv);
bool HasCommandLineArgument(const char* name);
std::string GetFirstValueForArgument(const char* name);
