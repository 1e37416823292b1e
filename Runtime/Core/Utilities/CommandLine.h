#pragma once
// The process's command line, held as the process received it (not copied)
// and queried for switches written "-name", matched ASCII case-insensitively.
//
// Thread contract: SetupArgv runs once on the main thread before anything
// else; the queries may then be made from any thread. The argument vector
// must outlive every query (the process's own argv does).

#include <string>
#include <vector>

void SetupArgv(int argc, const char** argv);

// True when any argument, the program path included, is "-" followed by name.
bool HasCommandLineArgument(const char* name);
// The arguments after the first match of the switch, up to (not including)
// the next one that starts with '-'. Empty when the switch is absent or last.
std::vector<std::string> GetValuesForArgument(const char* name);
// The first of those values, or an empty string.
std::string GetFirstValueForArgument(const char* name);

// The three flags computed by SetupArgv.
bool IsBatchMode();
bool IsAutomated();
bool IsInteractivePlayer();  // neither batch mode nor automated
bool ShouldRunNativeTests();
