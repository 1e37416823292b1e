#pragma once
// A managed test assembly, "PlayerTests.dll", for the initialise-on-load
// tests: static methods that record their calls, one that raises, one that
// changes the loaded manager's project list while the list runs. The script
// runtime is started for the test binary.

#include <string>
#include <vector>

// Every recorded call, "Class.Method", in call order.
std::vector<std::string>& GetInitializeOnLoadCalls();
// Runs inside GameInit.First (null: nothing).
void (*&GetInitializeOnLoadFirstHook())();
