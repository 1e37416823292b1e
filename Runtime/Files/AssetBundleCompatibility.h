#pragma once
// The checks a loaded bundle must pass before it is accepted: a runtime
// compatibility stamp, class versions not older than the runtime accepts
// (the class compatibility table, filled at start-up by the modules that
// own the classes), and, for files stored without type trees, stored layout
// hashes equal to the build's. Each check answers pass or fail with the
// failure's text.
//
// The table is filled during start-up and only read afterwards; the checks
// run on the main thread (the type-hash check under the persistent
// manager's lock).

#include <cstdint>
#include <string>

class AssetBundle;
struct ClassIDSet;

// Class id to (lowest accepted version << 16 | low half).
class AssetBundleClassCompatibility
{
public:
    AssetBundleClassCompatibility();
    ~AssetBundleClassCompatibility();
    AssetBundleClassCompatibility(const AssetBundleClassCompatibility&) = delete;
    AssetBundleClassCompatibility& operator=(const AssetBundleClassCompatibility&) = delete;

    void Register(std::int32_t classID, std::uint32_t packed);
    // The packed value of the class; false when the table has no entry.
    bool Find(std::int32_t classID, std::uint32_t& packed) const;
    // Empties the table (a fresh engine in tests).
    void Clear();

private:
    friend bool CheckAssetBundleClassVersions(const AssetBundle&, const ClassIDSet&, const char*, std::string&);
    struct Table;

    // The first entry for which visit answers false, or -1 when none does.
    template <class Visit>
    std::int32_t FindFailing(Visit visit) const;

    Table* m_Table;
};

AssetBundleClassCompatibility& GetAssetBundleClassCompatibility();
void RegisterAssetBundleClassCompatibility(std::int32_t classID, std::uint32_t low, std::uint32_t high);

bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const char* bundleName, std::string& text);
bool CheckAssetBundleClassVersions(const AssetBundle& bundle, const ClassIDSet& classesInFile,
                                   const char* bundleName, std::string& text);
// The caller holds the persistent manager's lock.
bool CheckAssetBundleTypeHashes(const char* serializedFilePath, const char* bundleName, std::string& text);
