#pragma once
// Whole-file writes of the cloud services' own files through the file-system
// front end. Any thread that owns the path.

#include <string>

// Creates or empties the file, keeps it out of device backups and writes the
// text; true only when every byte was written and the file closed cleanly.
bool WriteCloudServiceFile(const std::string& path, const std::string& text);
