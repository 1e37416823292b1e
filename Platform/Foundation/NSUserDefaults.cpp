#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char kPreferencesFile[] = "Library/Preferences/UserDefaults.prefs";

void Warn(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, 0);
}

enum class ReadResult
{
    Read,
    Missing,
    // Something other than a regular file stands at the path, or the path
    // cannot be reached.
    Unreachable,
    TooLarge,
    Failed,
};

ReadResult ReadWholeFile(const std::string& path, std::string& out, int& error)
{
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno;
        if (error == ENOENT)
            return ReadResult::Missing;
        // Only a file that is there can be kept aside.
        struct stat status;
        return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? ReadResult::Failed
                                                                             : ReadResult::Unreachable;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        return ReadResult::Unreachable;
    }
    // Checked before a byte is read: the size is the file's word.
    if (std::uint64_t(status.st_size) > NSUserDefaults::kMaxFileSize)
    {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    out.resize(std::size_t(status.st_size));
    std::size_t done = 0;
    while (done < out.size())
    {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = errno;
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    out.resize(done);
    return ReadResult::Read;
}

// Reads a decimal count ended by the given character; bounded by the text.
bool ReadCount(std::string_view text, std::size_t& pos, char terminator, std::size_t& out)
{
    std::size_t value = 0;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    {
        if (pos - start >= 10)
            return false;
        value = value * 10 + std::size_t(text[pos] - '0');
        ++pos;
    }
    if (pos == start || pos >= text.size() || text[pos] != terminator)
        return false;
    ++pos;
    out = value;
    return true;
}

bool IsValidTypeCode(char c)
{
    return c == '@' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

using ValueMap = std::map<std::string, NSUserDefaultsValue, std::less<>>;

// Reads the values in order until the end of the text or the first that does
// not read whole, keeping every value before it. The offset where that one
// starts (0 for a text without the header), or npos when all of it read.
std::size_t Parse(std::string_view text, ValueMap& values)
{
    const std::string_view header(NSUserDefaults::kFileHeader);
    if (text.substr(0, header.size()) != header)
        return 0;
    std::size_t pos = header.size();
    while (pos < text.size())
    {
        const std::size_t start = pos;
        NSUserDefaultsValue value;
        value.typeCode = text[pos];
        if (!IsValidTypeCode(value.typeCode) || pos + 1 >= text.size() || text[pos + 1] != ' ')
            return start;
        pos += 2;
        std::size_t keyLength = 0;
        std::size_t valueLength = 0;
        if (!ReadCount(text, pos, ' ', keyLength) || !ReadCount(text, pos, '\n', valueLength))
            return start;
        // Lengths are checked against what is left, so a damaged count cannot
        // read past the end.
        const std::size_t left = text.size() - pos;
        if (keyLength > left || valueLength > left - keyLength || left - keyLength - valueLength < 1)
            return start;
        std::string key(text.substr(pos, keyLength));
        value.text.assign(text.substr(pos + keyLength, valueLength));
        pos += keyLength + valueLength;
        if (text[pos] != '\n')
            return start;
        ++pos;
        values[std::move(key)] = std::move(value);
    }
    return std::string_view::npos;
}

std::string Serialize(const ValueMap& values)
{
    std::string out(NSUserDefaults::kFileHeader);
    char line[64];
    for (const auto& [key, value] : values)
    {
        std::snprintf(line, sizeof(line), "%c %zu %zu\n", value.typeCode, key.size(), value.text.size());
        out.append(line);
        out.append(key);
        out.append(value.text);
        out.push_back('\n');
    }
    return out;
}

// Creates the folder and its missing parents, private to the user.
bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return true;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (!MakeFolders(PathParent(path)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size())
    {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Temp file beside the target, fsync, rename over it, fsync the folder: a
// reader sees the old file or the new one, never a mix.
bool WriteFileAtomically(const std::string& path, const std::string& data)
{
    const std::string folder = PathParent(path);
    if (!MakeFolders(folder))
        return false;

    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temp.c_str());
        return false;
    }

    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// The time a damaged file was set aside, in UTC, for its kept name.
std::string DamagedStamp()
{
    const double seconds = CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1970;
    const std::time_t whole = std::isfinite(seconds) ? std::time_t(seconds) : 0;
    std::tm parts{};
    char text[32] = "0";
    if (::gmtime_r(&whole, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Gives the file at path a second name beside it, never over a file kept
// earlier, and returns that name; empty when no name could be given (error
// set). A hard link leaves the file where it is until the store writes over
// it; a file system without links has it renamed.
std::string KeepAside(const std::string& path, int& error)
{
    constexpr int kTries = 100;
    const std::string base = path + NSUserDefaults::kDamagedSuffix + DamagedStamp();
    for (int n = 1; n <= kTries; ++n)
    {
        const std::string name = n == 1 ? base : Format("%s-%d", base.c_str(), n);
        if (::link(path.c_str(), name.c_str()) == 0)
            return name;
        error = errno;
        if (error == EEXIST)
            continue;
        struct stat status;
        if (::lstat(name.c_str(), &status) != 0 && errno == ENOENT && ::rename(path.c_str(), name.c_str()) == 0)
            return name;
        error = errno;
        return std::string();
    }
    return std::string();
}

struct StandardInstance
{
    std::mutex lock;
    std::unique_ptr<NSUserDefaults> defaults;
};

StandardInstance& GetStandardInstance()
{
    static StandardInstance s_Instance;
    return s_Instance;
}
} // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults()
{
    StandardInstance& instance = GetStandardInstance();
    std::lock_guard<std::mutex> guard(instance.lock);
    if (!instance.defaults)
    {
        const std::string home = NSHomeDirectory();
        instance.defaults =
            std::make_unique<NSUserDefaults>(home.empty() ? std::string() : PathJoin(home, kPreferencesFile));
    }
    return *instance.defaults;
}

void NSUserDefaults::resetStandardUserDefaults()
{
    StandardInstance& instance = GetStandardInstance();
    std::lock_guard<std::mutex> guard(instance.lock);
    if (instance.defaults)
    {
        instance.defaults->synchronize();
        instance.defaults.reset();
    }
}

NSUserDefaults::NSUserDefaults(std::string storagePath) : m_StoragePath(std::move(storagePath))
{
    Load();
}

void NSUserDefaults::Load()
{
    if (m_StoragePath.empty())
        return;
    std::string text;
    int error = 0;
    const ReadResult read = ReadWholeFile(m_StoragePath, text, error);
    switch (read)
    {
    case ReadResult::Missing:
        return;
    case ReadResult::Unreachable:
    {
        const std::string why = error != 0 ? Format(" (%s)", std::strerror(error)) : std::string(" (not a file)");
        Warn(Format("NSUserDefaults: cannot read '%s'%s; starting with empty preferences", m_StoragePath.c_str(),
                    why.c_str()));
    }
        return;
    case ReadResult::TooLarge:
        KeepDamaged(Format("is larger than the %zu bytes a preferences file may hold", kMaxFileSize), {});
        return;
    case ReadResult::Failed:
        KeepDamaged(Format("cannot be read (%s)", std::strerror(error)), {});
        return;
    case ReadResult::Read:
        break;
    }
    ValueMap values;
    const std::size_t damagedAt = valuesFromFileContents(text, values);
    if (damagedAt == std::string_view::npos)
    {
        m_Values = std::move(values);
        return;
    }
    KeepDamaged(Format("is damaged at byte %zu", damagedAt), std::move(values));
}

void NSUserDefaults::KeepDamaged(const std::string& what, std::map<std::string, NSUserDefaultsValue, std::less<>> salvaged)
{
    int error = 0;
    const std::string kept = KeepAside(m_StoragePath, error);
    const std::size_t count = salvaged.size();
    m_Values = std::move(salvaged);
    m_Values[kDamagedFileKey] = NSUserDefaultsValue{'@', std::string(PathLastComponent(kept))};
    m_Dirty = true;
    if (kept.empty())
    {
        // Without a copy the damaged file stays as it is until a write
        // replaces it; the folder that refused the copy may well refuse that.
        Warn(Format("NSUserDefaults: '%s' %s; no copy could be kept (%s); read the %zu values before the damage",
                    m_StoragePath.c_str(), what.c_str(), std::strerror(error), count));
        return;
    }
    // The values read and the note of the kept copy go to the file at once,
    // so that they survive a run that never synchronizes.
    const bool written = WriteFileAtomically(m_StoragePath, Serialize(m_Values));
    if (written)
        m_Dirty = false;
    Warn(Format("NSUserDefaults: '%s' %s; kept it as '%s' and read the %zu values before the damage%s",
                m_StoragePath.c_str(), what.c_str(), kept.c_str(), count,
                written ? "" : "; the preferences file could not be written yet"));
}

std::size_t NSUserDefaults::valuesFromFileContents(std::string_view contents,
                                                   std::map<std::string, NSUserDefaultsValue, std::less<>>& values)
{
    return Parse(contents, values);
}

void NSUserDefaults::setObjectForKey(std::string_view value, std::string_view key)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    NSUserDefaultsValue& stored = m_Values[std::string(key)];
    stored.typeCode = '@';
    stored.text.assign(value);
    m_Dirty = true;
}

void NSUserDefaults::setIntegerForKey(std::int64_t value, std::string_view key)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    NSUserDefaultsValue& stored = m_Values[std::string(key)];
    stored.typeCode = 'q';
    stored.text = std::to_string(value);
    m_Dirty = true;
}

void NSUserDefaults::setFloatForKey(float value, std::string_view key)
{
    // Nine significant digits bring every float back unchanged.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::lock_guard<std::mutex> guard(m_Lock);
    NSUserDefaultsValue& stored = m_Values[std::string(key)];
    stored.typeCode = 'f';
    stored.text = text;
    m_Dirty = true;
}

void NSUserDefaults::setBoolForKey(bool value, std::string_view key)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    NSUserDefaultsValue& stored = m_Values[std::string(key)];
    stored.typeCode = 'c';
    stored.text = value ? "1" : "0";
    m_Dirty = true;
}

bool NSUserDefaults::boolForKey(std::string_view key) const
{
    const std::optional<NSUserDefaultsValue> value = objectForKey(key);
    if (!value)
        return false;
    // A number is true when it is not zero; a text when it starts with
    // y, Y, t, T or a non-zero digit.
    const std::string& text = value->text;
    if (value->IsString())
        return !text.empty() && (text[0] == 'y' || text[0] == 'Y' || text[0] == 't' || text[0] == 'T' ||
                                 (text[0] >= '1' && text[0] <= '9'));
    return std::strtod(text.c_str(), nullptr) != 0.0;
}

std::map<std::string, NSUserDefaultsValue, std::less<>> NSUserDefaults::dictionaryRepresentation() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values;
}

std::optional<std::string> NSUserDefaults::stringForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto found = m_Values.find(key);
    if (found == m_Values.end() || !found->second.IsString())
        return std::nullopt;
    return found->second.text;
}

std::optional<NSUserDefaultsValue> NSUserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return std::nullopt;
    return found->second;
}

void NSUserDefaults::removeObjectForKey(std::string_view key)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto found = m_Values.find(key);
    if (found != m_Values.end())
    {
        m_Values.erase(found);
        m_Dirty = true;
    }
}

bool NSUserDefaults::synchronize()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Dirty)
        return true;
    if (m_StoragePath.empty())
        return false;
    if (!WriteFileAtomically(m_StoragePath, Serialize(m_Values)))
    {
        Warn(Format("NSUserDefaults: cannot write '%s'", m_StoragePath.c_str()));
        return false;
    }
    m_Dirty = false;
    return true;
}
