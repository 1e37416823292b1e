#pragma once
// Stand-in for Foundation's home directory and search paths. The app's home
// (its sandbox) is, in order of precedence: the folder set with
// FoundationSetHomeDirectory, the "-app-home" command-line value,
// $XDG_DATA_HOME/orvan (absolute XDG_DATA_HOME only), $HOME/.local/share/orvan.
// Inside it the folders follow the device's layout: "Documents", "Library",
// "Library/Caches", "Library/Application Support". Nothing here creates folders. Any thread.

#include <string>
#include <vector>

enum NSSearchPathDirectory
{
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask
{
    NSUserDomainMask = 1,
};

// The app's home folder; empty when none can be determined.
std::string NSHomeDirectory();

// The folders of the kind asked for in the user domain: one entry, or none
// when there is no home. expandTilde is accepted for shape; paths are already
// absolute or as configured.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domainMask, bool expandTilde);

// Stand-in control, not part of the framework's shape: fixes the home folder
// (tests, hosts); an empty text returns to the normal lookup. Already-created
// user defaults keep their file until NSUserDefaults::resetStandardUserDefaults.
void FoundationSetHomeDirectory(const std::string& path);
