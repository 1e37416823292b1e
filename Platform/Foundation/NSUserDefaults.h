#pragma once
// Stand-in for Foundation's user defaults: a typed key-value store kept in
// memory and written to a preferences file by synchronize (atomically: temp
// file, fsync, rename; mode 0600). The standard instance stores its file under
// the app's home (NSPathUtilities.h) at "Library/Preferences/UserDefaults.prefs"
// and reads it when first used. A missing file is an empty store. A damaged
// one (no header, a value cut short or a length that does not fit, larger
// than kMaxFileSize, unreadable) is kept beside it as
// "<file>.damaged-<UTC yyyymmdd-hhmmss>[-n]", the values that read whole
// before the damage are kept, kDamagedFileKey is set to the kept copy's file
// name (empty when none could be made) so that the app can say so, and the
// file is written again at once; one warning tells of it all. A file cut off
// exactly between two values reads as a shorter whole one. Any thread
// (internally locked).

#include "Platform/Foundation/Forward.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// One stored value. typeCode follows the object-type encoding: '@' for a
// string, a number's objCType character ('q', 'f', 'd', 'c', ...) otherwise,
// with the number kept as its decimal text. Values of kinds this code does not
// set yet still round-trip through the file unchanged.
struct NSUserDefaultsValue
{
    char typeCode = '@';
    std::string text;

    bool IsString() const { return typeCode == '@'; }
    friend bool operator==(const NSUserDefaultsValue&, const NSUserDefaultsValue&) = default;
};

class NSUserDefaults
{
public:
    // The process's shared instance, created on first use.
    static NSUserDefaults& standardUserDefaults();
    // Synchronizes and drops the shared instance; the next
    // standardUserDefaults() builds a fresh one (for the current home).
    static void resetStandardUserDefaults();

    // A store backed by the given file (empty: memory only). Reads the file.
    explicit NSUserDefaults(std::string storagePath);
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    void setObjectForKey(std::string_view value, std::string_view key);
    // Stores the number as a 64-bit integer ('q').
    void setIntegerForKey(std::int64_t value, std::string_view key);
    // Stores the number as a 32-bit float ('f').
    void setFloatForKey(float value, std::string_view key);
    // Stores the flag as a character number ('c', 1 or 0).
    void setBoolForKey(bool value, std::string_view key);
    // boolForKey: false when absent.
    bool boolForKey(std::string_view key) const;
    // The string under the key; nothing when absent or of another kind.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Any value under the key.
    std::optional<NSUserDefaultsValue> objectForKey(std::string_view key) const;
    void removeObjectForKey(std::string_view key);
    // A copy of every stored value, by key.
    std::map<std::string, NSUserDefaultsValue, std::less<>> dictionaryRepresentation() const;

    // Writes the store to its file. False, with the old file intact, when the
    // write fails or the store has no file.
    bool synchronize();

    const std::string& storagePath() const { return m_StoragePath; }

    // Reads a preferences file's bytes in order until the end or the first
    // value that does not read whole, adding every value before it; returns
    // where that one starts (0 without the header), or npos when all of it
    // read. No file is touched: a fuzzer can feed it anything.
    static std::size_t valuesFromFileContents(std::string_view contents,
                                              std::map<std::string, NSUserDefaultsValue, std::less<>>& values);

    // File format, shared with the tests: a header line, then per value
    // "<typeCode> <keyLength> <valueLength>\n<key><value>\n".
    static constexpr const char kFileHeader[] = "OrvanUserDefaults 1\n";
    static constexpr std::size_t kMaxFileSize = 64u << 20;
    // What the kept copy of a damaged file has after the file's name, before
    // the time; and the string value that names it once the store has read
    // such a file. Whoever tells the user removes the value.
    static constexpr const char kDamagedSuffix[] = ".damaged-";
    static constexpr const char kDamagedFileKey[] = "NSUserDefaultsDamagedFile";

private:
    void Load();
    // what: how the file is damaged, for the log; salvaged: the values read
    // whole before the damage.
    void KeepDamaged(const std::string& what, std::map<std::string, NSUserDefaultsValue, std::less<>> salvaged);

    mutable std::mutex m_Lock;
    std::string m_StoragePath;
    std::map<std::string, NSUserDefaultsValue, std::less<>> m_Values;
    bool m_Dirty = false;
};
