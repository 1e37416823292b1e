#include "Runtime/Web/CloudServices/CloudServiceFiles.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileHelpers.h"

namespace
{
// The attribute bit that excludes a file from device backups.
constexpr std::uint32_t kExcludeFromBackup = 10;
} // namespace

bool WriteCloudServiceFile(const std::string& path, const std::string& text)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileModeWrite, 0))
        return false;
    SetFileFlags(path.c_str(), kExcludeFromBackup, kExcludeFromBackup);
    std::uint64_t written = 0;
    const bool wrote = text.empty() || (file.Write(text.size(), text.data(), &written) && written == text.size());
    return file.Close() && wrote;
}
