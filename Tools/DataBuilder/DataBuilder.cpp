/*
 * Builds a folder of serialized data files from a JSON description. BuildDataFolderIn parses the
 * text, expands the special lists into ordinary objects, and lets DataBuild plan every object
 * before anything is written; planning fixes the keys and local ids that references need later.
 * Each object is then made fresh, serialized with its type tree, overlaid with the described
 * fields and added to its file's writer. The files go to a temporary sibling folder that is
 * renamed over the output once complete. Planned objects point into the parsed document, which
 * must therefore outlive the DataBuild. Errors travel through one shared text, with false returned
 * up the call chain.
 */
#include "Tools/DataBuilder/DataBuilder.h"

#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/DataBuilder/AtlasStep.h"
#include "Tools/DataBuilder/BuiltinMeshes.h"
#include "Tools/DataBuilder/FontStep.h"
#include "Tools/DataBuilder/SkinStep.h"
#include "Tools/DataBuilder/SubstanceStep.h"
#include "Tools/DataBuilder/FieldValues.h"
#include "Tools/DataBuilder/HierarchyStep.h"
#include "Tools/DataBuilder/ToneSound.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"
#include "Tools/ShaderBaker/ShaderBaker.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Text/Font.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassTypeIndex.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Json = rapidjson::Value;

constexpr const char* kGlobalManagersFile = "globalgamemanagers";
constexpr const char* kGlobalManagerAssetsFile = "globalgamemanagers.assets";
constexpr const char* kDefaultResourcesFile = "orvan default resources";
constexpr const char* kExtraResourcesFile = "Resources/orvan_builtin_extra";
constexpr const char* kArchiveFile = "data.orvan3d";
// The local id of the PreloadData in the files that have one.
constexpr LocalIdentifierInFileType kPreloadLocalID = 1;

// The kind decides how local ids are given out, whether a PreloadData is written first, and
// whether the file goes into the archive.
enum class FileKind
{
    Managers,     // global managers at their slot + 1
    WithPreload,  // a PreloadData at local id 1 lists the rest
    Plain,
    Builtin,      // built-in resources: never packed
};

// One checked entry of "objects". The sources are kept by name or pointer and turned into data
// only when the object is stored, except the substance package, which is made while planning.
struct PlannedObject
{
    std::string key;
    std::string file;
    int classID = -1;
    // 0 means not assigned yet; AssignLocalIDs replaces it before anything is stored.
    LocalIdentifierInFileType localID = 0;
    // Points into the description and is null when the entry has no "fields"; the object then
    // keeps its defaults.
    const Json* fields = nullptr;
    std::string shaderSource; // a Shader's source file, baked when stored
    std::string fontSource;   // a Font's font file, its bytes stored as the font data
    std::string meshSource;   // a Mesh made in code by the builder (BuiltinMeshes.h)
    const Json* audioSource = nullptr; // an AudioClip's generated sound
    std::vector<std::uint8_t> substancePackage; // a SubstanceArchive's package bytes
    bool hasSubstancePackage = false;
    std::string path; // "objects[i]"
};

// One output file. It refers to its objects by index, since m_Objects may move its elements while
// it grows.
struct PlannedFile
{
    FileKind kind = FileKind::Plain;
    std::vector<std::size_t> objects;
    std::set<LocalIdentifierInFileType> usedIDs;
    // Empty during planning; WriteFolder makes it before the first object is stored.
    std::unique_ptr<SerializedFileWriter> writer;
    // The file index already given to each external name, so that a file referred to many times is
    // listed once.
    std::map<std::string, int> externals;
};

// Writes no references of its own: default references of a fresh object
// are stored as null, whatever resolver the process has installed.
class NullReferenceResolver final : public IFileReferenceResolver
{
public:
    int FileRefToInstanceID(const FileReference&) override { return 0; }
    FileReference InstanceIDToFileRef(int) override { return FileReference(); }
};

// Always returns false, so a caller can set the reason and leave in one statement. The error
// pointer must not be null.
bool Fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

bool IsNumberedName(const std::string& name, const char* prefix, const char* suffix)
{
    const std::string head(prefix);
    const std::string tail(suffix);
    // The name must be longer than prefix and suffix together, which demands at least one digit:
    // "level0" and "sharedassets12.assets" match, "level" does not.
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (std::size_t i = head.size(); i < name.size() - tail.size(); ++i)
    {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// A bundle's file name: relative, inside the folder (no "..", no empty or
// "." component).
bool IsBundleFileName(const std::string& name)
{
    // Double slashes are looked for in the text, because iterating over a path treats them as one
    // separator and the loop below would not see them.
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find('\\') != std::string::npos ||
        name.find("//") != std::string::npos)
        return false;
    // Checks whole components, so "a/../b" is refused while a name that merely contains dots, such
    // as "a..b", is accepted.
    for (const auto& component : fs::path(name))
    {
        const std::string part = component.string();
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// Recognises the names of a player data folder; for another name it returns false and leaves the
// kind as it was.
bool FileKindOfName(const std::string& name, FileKind* kind)
{
    if (name == kGlobalManagersFile)
        *kind = FileKind::Managers;
    else if (name == kGlobalManagerAssetsFile || IsNumberedName(name, "sharedassets", ".assets"))
        *kind = FileKind::WithPreload;
    else if (IsNumberedName(name, "level", ""))
        *kind = FileKind::Plain;
    else if (name == kDefaultResourcesFile || name == kExtraResourcesFile)
        *kind = FileKind::Builtin;
    else
        return false;
    return true;
}

// The name other files store for a reference into the file: the player's
// internal names for the built-in resources, the file name otherwise.
std::string ExternalPathName(const std::string& file)
{
    if (file == kDefaultResourcesFile)
        return "library/orvan default resources";
    if (file == kExtraResourcesFile)
        return "resources/orvan_builtin_extra";
    return file;
}

int ManagerSlotOfClass(const std::string& className)
{
    // The slot also fixes the manager's local id: PlanObject stores a class found at slot 4 under
    // id 5.
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if (className == GetManagerSlotClassName(slot))
            return slot;
    }
    return -1;
}

// Carries one build from description to folder. Plan must succeed before WriteFolder is called,
// and since plans, writers and sounds gather in the members, an instance serves a single build.
class DataBuild
{
public:
    // Shader sources are named relative to baseFolder.
    DataBuild(std::string* error, std::string baseFolder) : m_Error(error), m_BaseFolder(std::move(baseFolder)) {}
    // WriteFolder has many early returns after the scripts may have started, so ending them is
    // left to the destructor.
    ~DataBuild() { StopScripts(); }

    bool Plan(const Json& description);
    bool WriteFolder(const std::string& folder);
    bool UsesArchive() const { return m_Archive; }
    bool IsBundle() const { return m_Bundle; }

private:
    bool PlanObject(const Json& entry, std::size_t index);
    bool AssignLocalIDs();
    bool StoreObject(PlannedFile& file, const std::string& fileName, const PlannedObject& planned);
    bool StorePreloadData(PlannedFile& file, const std::string& fileName);
    bool StoreFromFields(PlannedFile& file, const std::string& fileName, int classID,
                         LocalIdentifierInFileType localID, const Json& fields, const std::string& path,
                         const std::string& shaderSource = std::string(),
                         const std::string& fontSource = std::string(),
                         const std::string& meshSource = std::string(), const Json* audioSource = nullptr,
                         const std::vector<std::uint8_t>* substancePackage = nullptr);
    bool BakeInto(Object& object, const std::string& sourcePath, const std::string& path);
    bool LookUp(PlannedFile& file, const std::string& fileName, const std::string& key, const char* pointerType,
                FileReference* reference, std::string* reason);
    bool PackArchiveInto(const std::string& folder);
    bool StartScripts();
    void StopScripts();
    bool BindScript(MonoBehaviour& behaviour, const Json& fields, const std::string& path);

    // Borrowed from the caller; every failing method writes its reason here.
    std::string* m_Error;
    std::string m_BaseFolder;
    // The script runtime and its manager, while a description with a
    // MonoManager is built: behaviours then store their scripts' fields.
    MonoManager* m_ScriptManager = nullptr;
    // These two flags record what this build started itself, so that StopScripts leaves a runtime
    // or GUI module alone that was running before.
    bool m_StartedScriptRuntime = false;
    bool m_StartedIMGUI = false;
    bool m_Archive = false;
    // A bundle's files: any names, only the files named, nothing packed.
    bool m_Bundle = false;
    // In description order, which is also the order of storing. m_ByKey and the files hold indices
    // into this list.
    std::vector<PlannedObject> m_Objects;
    std::map<std::string, std::size_t> m_ByKey;
    // A map keeps its elements in place, so references to a file stay valid when others are added,
    // and it lists the files in name order.
    std::map<std::string, PlannedFile> m_Files;
    // The resource files beside the serialized files: the clips' sounds.
    std::map<std::string, std::vector<std::uint8_t>> m_Resources;
};

bool DataBuild::Plan(const Json& description)
{
    if (!description.IsObject())
        return Fail(m_Error, "description: expected an object");
    // Members outside the known names are refused, so a misspelled one is reported instead of
    // ignored. The "atlases" list is gone by now, because ExpandAtlases removes it.
    for (auto member = description.MemberBegin(); member != description.MemberEnd(); ++member)
    {
        const std::string name = member->name.GetString();
        if (name == "archive" || name == "bundle")
        {
            if (!member->value.IsBool())
                return Fail(m_Error, name + ": expected true or false");
            (name == "archive" ? m_Archive : m_Bundle) = member->value.GetBool();
        }
        else if (name != "objects" && name != "bundleInfo")
        {
            return Fail(m_Error, name + ": not a part of a description");
        }
    }
    if (m_Bundle && m_Archive)
        return Fail(m_Error, "archive: a bundle's files are packed by orvan-pack");
    if (!m_Bundle)
    {
        // These six files are written even when no object names them. A bundle skips this and gets
        // just the files its objects name.
        for (const char* file : {kGlobalManagersFile, kGlobalManagerAssetsFile, "level0", "sharedassets0.assets",
                                 kDefaultResourcesFile, kExtraResourcesFile})
            (void)FileKindOfName(file, &m_Files[file].kind);
    }
    if (!description.HasMember("objects") || !description["objects"].IsArray())
        return Fail(m_Error, "objects: expected a list");
    const Json& objects = description["objects"];
    for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
    {
        if (!PlanObject(objects[i], i))
            return false;
    }
    // Ids are given out only after every entry is known, since an id given late in the list may
    // take a number that an earlier object would otherwise get.
    return AssignLocalIDs();
}

bool DataBuild::PlanObject(const Json& entry, std::size_t index)
{
    // Checks one entry completely and records it at the end, so a file appears in m_Files only
    // with a checked object. Each source is also matched against the class here, which the casts
    // in StoreFromFields rely on.
    PlannedObject planned;
    planned.path = "objects[" + std::to_string(index) + "]";
    if (!entry.IsObject())
        return Fail(m_Error, planned.path + ": expected an object");
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
    {
        const std::string name = member->name.GetString();
        if (name != "key" && name != "class" && name != "file" && name != "localID" && name != "fields" &&
            name != "shaderSource" && name != "fontSource" && name != "meshSource" && name != "audioSource" &&
            name != "substanceGraphs")
            return Fail(m_Error, planned.path + "." + name + ": not a part of an object");
    }
    for (const char* required : {"key", "class", "file"})
    {
        if (!entry.HasMember(required) || !entry[required].IsString() || entry[required].GetStringLength() == 0)
            return Fail(m_Error, planned.path + "." + required + ": expected a text");
    }
    planned.key = entry["key"].GetString();
    planned.file = entry["file"].GetString();
    const std::string className = entry["class"].GetString();
    // The index is the place the object takes in the push_back below. emplace fails on a key
    // already present, which keeps references by key unambiguous.
    if (!m_ByKey.emplace(planned.key, m_Objects.size()).second)
        return Fail(m_Error, planned.path + ".key: \"" + planned.key + "\" names another object already");

    // A bundle's files stay Plain whatever they are called, so their ids start at 1 and they get
    // no PreloadData.
    FileKind kind = FileKind::Plain;
    if (m_Bundle && !IsBundleFileName(planned.file))
        return Fail(m_Error, planned.path + ".file: \"" + planned.file + "\" is not a name inside the folder");
    if (!m_Bundle && !FileKindOfName(planned.file, &kind))
        return Fail(m_Error, planned.path + ".file: \"" + planned.file + "\" is not a file of a player data folder");
    planned.classID = ClassNameToID(className.c_str());
    if (planned.classID == -1)
        return Fail(m_Error, planned.path + ".class: no class is named \"" + className + "\"");
    // A global manager's id follows from its class alone. Two managers of one class therefore
    // collide, which AssignLocalIDs reports.
    if (kind == FileKind::Managers)
    {
        const int slot = ManagerSlotOfClass(className);
        if (slot < 0)
            return Fail(m_Error, planned.path + ".class: " + className + " is not a global manager");
        planned.localID = slot + 1;
    }

    if (entry.HasMember("localID"))
    {
        const Json& localID = entry["localID"];
        // Zero is refused with the negative numbers, because it marks an unassigned id in the
        // plan.
        if (!localID.IsInt64() || localID.GetInt64() <= 0)
            return Fail(m_Error, planned.path + ".localID: expected a whole number above 0");
        // The fixed id may be repeated in the description, but not changed.
        if (kind == FileKind::Managers && localID.GetInt64() != planned.localID)
            return Fail(m_Error, planned.path + ".localID: a global manager is stored at its slot + 1 (" +
                                     std::to_string(planned.localID) + ")");
        if (kind == FileKind::WithPreload && localID.GetInt64() == kPreloadLocalID)
            return Fail(m_Error, planned.path + ".localID: 1 is the PreloadData's");
        planned.localID = localID.GetInt64();
    }
    if (entry.HasMember("shaderSource"))
    {
        const Json& source = entry["shaderSource"];
        if (!source.IsString() || source.GetStringLength() == 0)
            return Fail(m_Error, planned.path + ".shaderSource: expected a text");
        if (planned.classID != Shader::kClassID)
            return Fail(m_Error, planned.path + ".shaderSource: only a Shader has a source");
        // Joining paths keeps an absolute source as it is; only a relative one is placed under the
        // base folder.
        planned.shaderSource = (fs::path(m_BaseFolder) / source.GetString()).string();
    }
    if (entry.HasMember("fontSource"))
    {
        const Json& source = entry["fontSource"];
        if (!source.IsString() || source.GetStringLength() == 0)
            return Fail(m_Error, planned.path + ".fontSource: expected a text");
        if (planned.classID != TextRenderingPrivate::Font::kClassID)
            return Fail(m_Error, planned.path + ".fontSource: only a Font has a font file");
        planned.fontSource = (fs::path(m_BaseFolder) / source.GetString()).string();
    }
    if (entry.HasMember("meshSource"))
    {
        const Json& source = entry["meshSource"];
        // The text check comes first, since GetString may be called only on a text.
        if (!source.IsString() || !IsBuiltinMeshKind(source.GetString()))
            return Fail(m_Error,
                        planned.path + ".meshSource: expected \"cube\", \"icosphere\", \"icosahedron\" or \"pyramid\"");
        if (planned.classID != Mesh::kClassID)
            return Fail(m_Error, planned.path + ".meshSource: only a Mesh is made in code");
        planned.meshSource = source.GetString();
    }
    if (entry.HasMember("audioSource"))
    {
        if (planned.classID != AudioClip::kClassID)
            return Fail(m_Error, planned.path + ".audioSource: only an AudioClip has a sound");
        std::string reason;
        // The sound is checked now but made when the clip is stored, so a faulty description is
        // reported before any file is written.
        if (!CheckToneDescription(entry["audioSource"], &reason))
            return Fail(m_Error, planned.path + ".audioSource" + reason);
        planned.audioSource = &entry["audioSource"];
    }
    if (entry.HasMember("substanceGraphs"))
    {
        if (planned.classID != SubstanceArchive::kClassID)
            return Fail(m_Error, planned.path + ".substanceGraphs: only a SubstanceArchive has graphs");
        std::string reason;
        // The package is made during planning, so faults in the graphs also show before writing
        // starts.
        if (!MakeSubstancePackage(entry["substanceGraphs"], &planned.substancePackage, &reason))
            return Fail(m_Error, planned.path + ".substanceGraphs" + reason);
        // A separate flag, so that the choice to hand over a package does not rest on the bytes
        // being non-empty.
        planned.hasSubstancePackage = true;
    }
    if (entry.HasMember("fields"))
    {
        if (!entry["fields"].IsObject())
            return Fail(m_Error, planned.path + ".fields: expected an object of field values");
        planned.fields = &entry["fields"];
    }

    // Creates the file's entry on its first object. The index has to be taken before the push_back
    // below, while the size still equals the new object's position.
    PlannedFile& file = m_Files[planned.file];
    file.kind = kind;
    file.objects.push_back(m_Objects.size());
    m_Objects.push_back(std::move(planned));
    return true;
}

bool DataBuild::AssignLocalIDs()
{
    // Given ids first, so that the free ones are known.
    for (PlannedObject& planned : m_Objects)
    {
        // Objects without an id wait for the second pass.
        if (planned.localID == 0)
            continue;
        if (!m_Files[planned.file].usedIDs.insert(planned.localID).second)
            return Fail(m_Error, planned.path + ".localID: " + planned.file + " holds another object at " +
                                     std::to_string(planned.localID));
    }
    for (auto& [name, file] : m_Files)
    {
        // Id 1 is kept for the PreloadData where there is one. With 3 given in such a file, two
        // objects without ids get 2 and 4.
        LocalIdentifierInFileType next = file.kind == FileKind::WithPreload ? kPreloadLocalID + 1 : 1;
        for (std::size_t index : file.objects)
        {
            PlannedObject& planned = m_Objects[index];
            if (planned.localID != 0)
                continue;
            // next only moves forward and each id handed out is recorded, so no number is used
            // twice within a file. A managers file has nothing to do here, since its ids were set
            // in PlanObject.
            while (file.usedIDs.count(next) != 0)
                ++next;
            planned.localID = next;
            file.usedIDs.insert(next);
        }
    }
    return true;
}

bool DataBuild::LookUp(PlannedFile& file, const std::string& fileName, const std::string& key,
                       const char* pointerType, FileReference* reference, std::string* reason)
{
    // Turns a key into a file index and local id as seen from the given file. It works during
    // storing only: ids must be assigned, and the file needs its writer for a new external.
    auto found = m_ByKey.find(key);
    if (found == m_ByKey.end())
    {
        *reason = "no object has the key \"" + key + "\"";
        return false;
    }
    const PlannedObject& target = m_Objects[found->second];
    // "PPtr<Texture2D>": the class the field accepts.
    std::string accepted(pointerType);
    // Cuts the five characters "PPtr<" and the closing bracket: "PPtr<Texture2D>" has 15
    // characters, so 9 remain from position 5.
    accepted = accepted.substr(5, accepted.size() - 6);
    const int acceptedID = ClassNameToID(accepted.c_str());
    // A derived class is accepted as well. When the field's class name is unknown to the registry,
    // the check is skipped and any object may be referred to.
    if (acceptedID != -1 && !IsClassDerivedFrom(target.classID, acceptedID))
    {
        *reason = "\"" + key + "\" is a " + ClassIDToName(target.classID) + ", not a " + accepted;
        return false;
    }
    reference->localID = target.localID;
    // Index 0 stands for the file itself and adds no external entry.
    if (target.file == fileName)
    {
        reference->fileIndex = 0;
        return true;
    }
    const std::string external = ExternalPathName(target.file);
    auto known = file.externals.find(external);
    // The external is registered on first use and its index remembered, so later references to the
    // same file get the same index.
    if (known == file.externals.end())
        known = file.externals.emplace(external, file.writer->AddExternal(external)).first;
    reference->fileIndex = known->second;
    return true;
}

// The manager loads the assemblies the description lists, as the player's
// does when it reads the manager.
bool DataBuild::StartScripts()
{
    const PlannedObject* described = nullptr;
    // Without a MonoManager in the description the runtime is not started and behaviours are
    // stored without their scripts' fields. If several are described, the last one counts.
    for (const PlannedObject& planned : m_Objects)
    {
        if (planned.classID == MonoManager::kClassID)
            described = &planned;
    }
    if (described == nullptr)
        return true;
    std::vector<std::string> names;
    if (described->fields != nullptr && described->fields->HasMember("m_AssemblyNames"))
    {
        const Json& list = (*described->fields)["m_AssemblyNames"];
        if (!list.IsArray())
            return Fail(m_Error, described->path + ".fields.m_AssemblyNames: expected a list of texts");
        for (const Json& name : list.GetArray())
        {
            if (!name.IsString())
                return Fail(m_Error, described->path + ".fields.m_AssemblyNames: expected a list of texts");
            names.emplace_back(name.GetString());
        }
    }
    // A runtime that is already running is used as it is. The flag is set only after a successful
    // start, so StopScripts does not end one that never ran.
    if (!IsScriptingRuntimeInitialized())
    {
        static const char* const kArguments[] = {"orvan-databuild"};
        // With the engine's calls, as in the player: the scripts' constructors
        // (a tween's curve) call into the engine for their stored defaults.
        InstallEngineInternalCallRegistration();
        if (!InitializeScriptingRuntime("", "", 1, kArguments))
            return Fail(m_Error, described->path + ": the script runtime does not start");
        m_StartedScriptRuntime = true;
    }
    // Kept in the member at once, so the destructor also ends the manager when a later step of the
    // build fails.
    m_ScriptManager = static_cast<MonoManager*>(Produce(MonoManager::kClassID, 0, kMemBaseObject,
                                                        ObjectCreationMode::Default));
    m_ScriptManager->Reset();
    // The names must be set before FinishLoad, which loads the assemblies they list.
    m_ScriptManager->SetAssemblyNames(std::move(names));
    SetGlobalManager(ManagerContext::kMonoManager, m_ScriptManager);
    {
        // The engine classes the player looks up are of no use here; an
        // assembly that is missing shows as a script class not found.
        ScopedLogCapture quiet;
        m_ScriptManager->FinishLoad(AwakeFromLoadMode(0));
    }
    // The GUI module names the style class, so that a skin's styles are
    // stored as the player reads them.
    if (GetIIMGUI() == nullptr)
    {
        CreateIMGUIModule();
        m_StartedIMGUI = true;
    }
    return true;
}

void DataBuild::StopScripts()
{
    // Ends things in the reverse order of StartScripts: GUI module, manager, runtime. Each part is
    // guarded and its mark cleared, so a second call does nothing.
    if (m_StartedIMGUI)
        DestroyIMGUIModule();
    m_StartedIMGUI = false;
    if (m_ScriptManager != nullptr)
    {
        // The global slot is emptied first, so that it does not point to a destroyed manager.
        SetGlobalManager(ManagerContext::kMonoManager, nullptr);
        DestroyObjectHighLevel(m_ScriptManager);
        m_ScriptManager = nullptr;
    }
    if (m_StartedScriptRuntime)
        CleanupScriptingRuntime();
    m_StartedScriptRuntime = false;
}

// The behaviour takes its script's class, so that its type tree and data
// hold the script's fields.
bool DataBuild::BindScript(MonoBehaviour& behaviour, const Json& fields, const std::string& path)
{
    // Returning true here means there is nothing to bind: the behaviour keeps only its own fields.
    if (m_ScriptManager == nullptr || !fields.HasMember("m_Script") || !fields["m_Script"].IsString())
        return true;
    auto found = m_ByKey.find(fields["m_Script"].GetString());
    if (found == m_ByKey.end() || m_Objects[found->second].classID != MonoScript::kClassID ||
        m_Objects[found->second].fields == nullptr)
        return true; // the reference itself is checked and reported with the fields
    const Json& script = *m_Objects[found->second].fields;
    const auto text = [&](const char* name) {
        // A missing name, or one that is not a text, counts as empty; an empty namespace is left
        // out of the error message below.
        return script.HasMember(name) && script[name].IsString() ? std::string(script[name].GetString())
                                                                 : std::string();
    };
    const std::string className = text("m_ClassName");
    const std::string nameSpace = text("m_Namespace");
    const std::string assembly = text("m_AssemblyName");
    ScriptingClassPtr klass = FindScriptingClassInAssemblies(assembly.c_str(), nameSpace.c_str(), className.c_str());
    // A described script whose class is not found stops the build, since the script's fields could
    // not be stored.
    if (klass == nullptr)
        return Fail(m_Error, path + ".fields.m_Script: no script class " +
                                 (nameSpace.empty() ? className : nameSpace + "." + className) + " in \"" +
                                 assembly + "\"");
    behaviour.SetClass(klass, nullptr);
    return true;
}

bool DataBuild::BakeInto(Object& object, const std::string& sourcePath, const std::string& path)
{
    // Reads the whole source and bakes it before touching the object, so a failed bake leaves the
    // object unchanged. The cast to Shader holds because PlanObject accepts "shaderSource" for
    // that class alone.
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in)
        return Fail(m_Error, path + ".shaderSource: cannot read " + sourcePath);
    std::ostringstream text;
    text << in.rdbuf();
    BakedShader baked;
    std::string reason;
    if (!BakeShaderSource(text.str(), baked, &reason))
        return Fail(m_Error, path + ".shaderSource: " + reason);
    StoreBakedShader(baked, static_cast<Shader&>(object));
    return true;
}

bool DataBuild::StoreFromFields(PlannedFile& file, const std::string& fileName, int classID,
                                LocalIdentifierInFileType localID, const Json& fields, const std::string& path,
                                const std::string& shaderSource, const std::string& fontSource,
                                const std::string& meshSource, const Json* audioSource,
                                const std::vector<std::uint8_t>* substancePackage)
{
    // The running manager stands for the described one: ending a second
    // manager would take the running one's hooks with it.
    const bool runningManager = classID == MonoManager::kClassID && m_ScriptManager != nullptr;
    // Stores one object in steps: make it, reset it, fill it from its source, write it out as a
    // type tree and bytes, decode those into a value tree, lay the described fields over it, and
    // encode the result. Fields the description leaves out thus keep the engine's own defaults.
    Object* object =
        runningManager ? m_ScriptManager : Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default);
    if (object == nullptr)
        return Fail(m_Error, path + ".class: " + ClassIDToName(classID) +
                                 " cannot be made (abstract, or known to the engine by name only)");
    // The running manager was reset in StartScripts, before it received its assembly names.
    if (!runningManager)
        object->Reset();
    if (!shaderSource.empty() && !BakeInto(*object, shaderSource, path))
    {
        // The exits for a failed source destroy the object without asking for the running manager:
        // PlanObject accepts no source for a MonoManager.
        DestroyObjectHighLevel(object);
        return false;
    }
    // The result needs no check, as PlanObject has already tested the kind.
    if (!meshSource.empty())
        FillBuiltinMesh(static_cast<Mesh&>(*object), meshSource);
    if (substancePackage != nullptr)
        static_cast<SubstanceArchive*>(object)->SetPackageBytes(*substancePackage);
    if (!fontSource.empty())
    {
        std::ifstream in(fontSource, std::ios::binary);
        if (!in)
        {
            DestroyObjectHighLevel(object);
            return Fail(m_Error, path + ".fontSource: cannot read " + fontSource);
        }
        // The file's bytes are taken as they are; the extra parentheses keep the line from being
        // read as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static_cast<TextRenderingPrivate::Font*>(object)->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
    }
    if (audioSource != nullptr)
    {
        // The clip reads its WAV from the resource file beside its own,
        // named relative to the data folder the player runs in.
        const ToneSound sound = MakeToneSound(*audioSource);
        const std::string resourceName = fileName + ".resource";
        // All clips of one file share a resource and are appended in turn. A sound of 100 bytes at
        // offset 0 is padded to 112, where the next one begins; the stored size stays 100, as it
        // is taken from the sound.
        std::vector<std::uint8_t>& resource = m_Resources[resourceName];
        StreamedResource where;
        where.m_Source = resourceName.c_str();
        where.m_Offset = resource.size();
        where.m_Size = sound.wav.size();
        resource.insert(resource.end(), sound.wav.begin(), sound.wav.end());
        // Aligned, as a resource reader may map the next sound.
        resource.resize((resource.size() + 15) / 16 * 16, 0);
        AudioClip& clip = static_cast<AudioClip&>(*object);
        clip.SetResource(where);
        // The last value is the length in seconds: 22050 frames at a rate of 44100 give 0.5.
        clip.SetFormat(sound.rate, sound.channels, 16, float(sound.frames) / float(sound.rate));
        clip.SetLoadSettings(0, true, false, 0);
    }
    // The script's class has to be bound before the type tree is built below, because the tree and
    // the data take their script fields from it.
    if (auto* behaviour = ObjectCast<MonoBehaviour>(object); behaviour != nullptr && !BindScript(*behaviour, fields, path))
    {
        DestroyObjectHighLevel(object);
        return false;
    }

    // The tree and the bytes must come from the same object in the same state and with the same
    // flags, since the bytes are decoded by walking the tree.
    TypeTree tree(kMemTempAlloc);
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    {
        NullReferenceResolver nullResolver;
        // The resolver is shared by the whole process, so the previous one is kept and put back.
        // Nothing between the two calls returns early; a return added there would leave a pointer
        // to a dead local installed.
        IFileReferenceResolver* previous = GetFileReferenceResolver();
        SetFileReferenceResolver(&nullResolver);
        TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
        object->TransferTypeTree(build);
        MemoryCacheWriter cache(buffer);
        StreamWriteTransfer write(kReadWriteFromSerializedFile);
        write.GetCachedWriter().BeginWrite(&cache);
        object->TransferStreamedWrite(write);
        (void)write.GetCachedWriter().FinishWrite();
        SetFileReferenceResolver(previous);
    }
    // Taken while the object still exists; the message further down needs it after the object is
    // gone.
    std::string what = ClassIDToName(classID);
    if (auto* behaviour = ObjectCast<MonoBehaviour>(object))
        what += " of " + behaviour->GetScriptFullClassName();
    // The running manager belongs to StopScripts and is still needed for the behaviours stored
    // after it.
    if (!runningManager)
        DestroyObjectHighLevel(object);

    FieldValue root;
    // Works on the decoded copy from here on, so the object is no longer needed. A failure means
    // that the class writes other bytes than its tree describes.
    if (!DecodeFieldValues(tree, std::vector<std::uint8_t>(buffer.begin(), buffer.end()), &root))
        return Fail(m_Error, path + ".class: the data of a fresh " + what + " does not follow its own type tree");
    // Carries the current file into the field step, since the same key gives another file index in
    // each file that refers to it.
    const ReferenceLookup lookup = [&](const std::string& key, const char* pointerType, FileReference* reference,
                                       std::string* reason) {
        return LookUp(file, fileName, key, pointerType, reference, reason);
    };
    if (!AssignFieldValues(root, fields, path + ".fields", lookup, m_Error))
        return false;
    // A behaviour's tree holds its script's fields: it is stored under its
    // script's type, not shared with behaviours of other scripts.
    std::int16_t scriptTypeIndex = -1;
    // The index stays -1 for other classes and for a behaviour without a script. The lookup
    // repeats the one for the field itself but adds no second external, because LookUp remembers
    // it.
    if (classID == MonoBehaviour::kClassID && fields.HasMember("m_Script") && fields["m_Script"].IsString())
    {
        FileReference script;
        std::string reason;
        if (lookup(fields["m_Script"].GetString(), "PPtr<MonoScript>", &script, &reason) && script.localID != 0)
            scriptTypeIndex = file.writer->ScriptTypeIndex(script);
    }
    file.writer->AddRawObject(localID, classID, EncodeFieldValues(root), &tree, scriptTypeIndex);
    return true;
}

bool DataBuild::StoreObject(PlannedFile& file, const std::string& fileName, const PlannedObject& planned)
{
    // An entry without "fields" is stored with an empty set, which leaves all defaults in place.
    static const Json kNoFields(rapidjson::kObjectType);
    return StoreFromFields(file, fileName, planned.classID, planned.localID,
                           planned.fields != nullptr ? *planned.fields : kNoFields, planned.path, planned.shaderSource,
                           planned.fontSource, planned.meshSource, planned.audioSource,
                           planned.hasSubstancePackage ? &planned.substancePackage : nullptr);
}

bool DataBuild::StorePreloadData(PlannedFile& file, const std::string& fileName)
{
    // Lists the file's objects by key in an "m_Assets" field, so the list goes through the same
    // reference lookup as described fields. The targets are in the same file, so they resolve to
    // index 0 and need no external.
    rapidjson::Document fields;
    fields.SetObject();
    Json assets(rapidjson::kArrayType);
    for (std::size_t index : file.objects)
        assets.PushBack(Json(m_Objects[index].key.c_str(), fields.GetAllocator()), fields.GetAllocator());
    fields.AddMember("m_Assets", assets, fields.GetAllocator());
    return StoreFromFields(file, fileName, ClassNameToID("PreloadData"), kPreloadLocalID, fields,
                           fileName + " PreloadData");
}

bool DataBuild::WriteFolder(const std::string& folder)
{
    std::error_code failure;
    // A name may hold a folder, as "Resources/orvan_builtin_extra" does, so every parent is made
    // before a file is opened.
    for (const auto& [name, file] : m_Files)
    {
        const fs::path parent = (fs::path(folder) / name).parent_path();
        fs::create_directories(parent, failure);
        if (failure)
            return Fail(m_Error, "cannot make " + parent.string() + ": " + failure.message());
    }

    for (auto& [name, file] : m_Files)
    {
        // Each file gets a writer, even one without objects. The PreloadData can be stored before
        // the other files have writers because its references stay within its own file.
        file.writer = std::make_unique<SerializedFileWriter>();
        if (file.kind == FileKind::WithPreload && !StorePreloadData(file, name))
            return false;
    }
    // Must come before the objects are stored: BindScript needs the loaded assemblies, and the
    // described MonoManager is replaced by the running one.
    if (!StartScripts())
        return false;
    // In description order, so that the first faulty object is reported.
    for (const PlannedObject& planned : m_Objects)
    {
        if (!StoreObject(m_Files[planned.file], planned.file, planned))
            return false;
    }
    // Written only after all objects are stored, since storing any of them may still add externals
    // and types to its file's writer.
    for (auto& [name, file] : m_Files)
    {
        const std::string path = folder + "/" + name;
        if (!file.writer->WriteToFile(path))
            return Fail(m_Error, "cannot write " + name);
    }
    // A resource is named after its serialized file with ".resource" appended, so its folder has
    // already been made above.
    for (const auto& [name, bytes] : m_Resources)
    {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            return Fail(m_Error, "cannot write " + name);
    }
    // Packing reads the files back from the folder, so it must follow all the writing.
    return !m_Archive || PackArchiveInto(folder);
}

bool DataBuild::PackArchiveInto(const std::string& folder)
{
    ArchivePackOptions options;
    options.outputPath = folder + "/" + kArchiveFile;
    // Built-in resources stay loose, and so do the resource files with the sounds, which are not
    // in m_Files. Inside the archive a file is known by its plain name.
    for (const auto& [name, file] : m_Files)
    {
        if (file.kind != FileKind::Builtin)
            options.inputs.push_back(ArchivePackInput{name, folder + "/" + name});
    }
    std::string reason;
    if (!PackArchive(options, &reason))
        return Fail(m_Error, std::string("archive: ") + reason);
    // The loose copies go only after the archive has been written successfully.
    for (const ArchivePackInput& input : options.inputs)
        fs::remove(input.diskPath);
    return true;
}

// A sibling of the output that does not exist yet: ".<name>.<what>-XXXXXX".
std::string MakeSiblingFolder(const fs::path& output, const char* what)
{
    // Being in the same parent folder, the sibling can be renamed to the output instead of copied.
    // For "/out/Data" and "building" the pattern is "/out/.Data.building-XXXXXX"; mkdtemp fills in
    // the X characters within the string itself. An empty result means failure.
    std::string pattern = (output.parent_path() / ("." + output.filename().string() + "." + what + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

bool MoveIntoPlace(const std::string& temporary, const fs::path& output, std::string* error)
{
    std::error_code failure;
    std::string aside;
    // An old output is moved aside rather than deleted, so it can be put back if the new folder
    // does not get its name.
    if (fs::exists(output, failure))
    {
        aside = MakeSiblingFolder(output, "old");
        if (aside.empty())
            return Fail(error, "cannot move the old " + output.string() + " aside");
        // The old folder goes inside the new sibling under the name "old", so removing the sibling
        // later removes both.
        fs::rename(output, fs::path(aside) / "old", failure);
        if (failure)
        {
            fs::remove_all(aside);
            return Fail(error, "cannot move the old " + output.string() + " aside: " + failure.message());
        }
    }
    // mkdtemp made it private; a data folder is not.
    fs::permissions(temporary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec,
                    failure);
    fs::rename(temporary, output, failure);
    if (failure)
    {
        // Puts the old output back before the sibling is removed; in the other order the old data
        // would be deleted with it.
        if (!aside.empty())
            fs::rename(fs::path(aside) / "old", output);
        fs::remove_all(aside, failure);
        return Fail(error, "cannot rename the new folder to " + output.string() + ": " + failure.message());
    }
    // Only now, with the new folder in place, is the old data deleted.
    if (!aside.empty())
        fs::remove_all(aside, failure);
    return true;
}
} // namespace

bool BuildDataFolder(const std::string& description, const std::string& outputFolder, std::string* error)
{
    // Source names in the description are then relative to the current working folder.
    return BuildDataFolderIn(description, outputFolder, fs::current_path().string(), error);
}

namespace
{
// The base folder's "Raw" files (the streaming assets) go into the data
// folder as they are.
bool CopyRawFiles(const std::string& baseFolder, const std::string& folder, std::string* error)
{
    const fs::path raw = fs::path(baseFolder) / "Raw";
    std::error_code code;
    // Having no "Raw" folder is not an error; there is simply nothing to copy.
    if (!fs::is_directory(raw, code))
        return true;
    fs::copy(raw, fs::path(folder) / "Raw", fs::copy_options::recursive, code);
    if (code)
        return Fail(error, "cannot copy " + raw.string() + ": " + code.message());
    return true;
}
}

namespace
{
// The bundle's information list beside the data folder (the player's main
// bundle is the data folder's parent): the description's text entries, in
// the XML form the bundle reads.
std::string XmlEscaped(const std::string& text)
{
    std::string escaped;
    // Goes through the characters once, so the "&" of an inserted entity is not escaped again:
    // "a<b&c" becomes "a&lt;b&amp;c".
    for (char c : text)
    {
        switch (c)
        {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

bool WriteBundleInfo(const rapidjson::Value& bundle, const fs::path& folder, std::string* error)
{
    if (!bundle.IsObject())
        return Fail(error, "bundleInfo: not an object");
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& member : bundle.GetObject())
    {
        // Only texts are accepted, as every entry is written as a string element.
        if (!member.value.IsString())
            return Fail(error, std::string("bundleInfo.") + member.name.GetString() + ": not a text");
        plist += "  <key>" + XmlEscaped(member.name.GetString()) + "</key>\n  <string>" +
                 XmlEscaped(member.value.GetString()) + "</string>\n";
    }
    plist += "</dict>\n</plist>\n";
    const fs::path path = folder / "Info.plist";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << plist;
    // Flushing before the test brings out errors of a write that was still buffered.
    if (!out.flush())
        return Fail(error, "cannot write " + path.string());
    return true;
}
}

bool BuildDataFolderIn(const std::string& description, const std::string& outputFolder, const std::string& baseFolder,
                       std::string* error)
{
    rapidjson::Document document;
    // The document is changed by the expansion steps and read until the build ends, so it has to
    // stay alive throughout this function.
    document.Parse(description.c_str(), description.size());
    if (document.HasParseError())
    {
        return Fail(error, std::string("description: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                               " (at byte " + std::to_string(document.GetErrorOffset()) + ")");
    }

    fs::path output(outputFolder);
    // A trailing slash leaves the path without a file name. "/out/Data/" becomes "/out/Data";
    // otherwise the temporary folder would be made inside the output instead of beside it. The
    // loop stops at the root.
    while (output.has_filename() == false && output.has_parent_path() && output != output.root_path())
        output = output.parent_path();
    if (output.empty() || !output.has_filename())
        return Fail(error, "no output folder");
    // An absolute path names its parent folder, where the temporary sibling and the information
    // list are placed.
    if (output.is_relative())
        output = fs::absolute(output);

    // The expansion must come before Plan, which knows only ordinary objects. The order here also
    // decides which step's error is reported first.
    if (!ExpandAtlases(document, error) || !ExpandFonts(document, error) || !ExpandSkins(document, error) ||
        !ExpandHierarchies(document, error))
        return false;
    // Declared after the document and so destroyed before it, which the plan's pointers into the
    // JSON values need.
    DataBuild build(error, baseFolder);
    if (!build.Plan(document))
        return false;
    const std::string temporary = MakeSiblingFolder(output, "building");
    if (temporary.empty())
        return Fail(error, "cannot make a folder beside " + output.string());
    // The steps run from left to right and stop at the first failure, so the output is not
    // replaced until all its files are written. The information list goes beside the output, not
    // into it.
    const bool built = build.WriteFolder(temporary) &&
                       (build.IsBundle() || CopyRawFiles(baseFolder, temporary, error)) &&
                       MoveIntoPlace(temporary, output, error) &&
                       (!document.HasMember("bundleInfo") ||
                        WriteBundleInfo(document["bundleInfo"], output.parent_path(), error));
    if (!built)
    {
        std::error_code ignored;
        // Clears what an unfinished build left behind. The separate error code keeps a failed
        // removal from replacing the reason already reported.
        fs::remove_all(temporary, ignored);
    }
    return built;
}

bool BuildDataFolderFromFile(const std::string& descriptionPath, const std::string& outputFolder, std::string* error)
{
    return BuildDataFolderFromFile(descriptionPath, outputFolder, DataBuildOptions{}, error);
}

bool BuildDataFolderFromFile(const std::string& descriptionPath, const std::string& outputFolder,
                             const DataBuildOptions& options, std::string* error)
{
    std::ifstream in(descriptionPath, std::ios::binary);
    if (!in)
        return Fail(error, "cannot read " + descriptionPath);
    std::ostringstream text;
    text << in.rdbuf();
    std::string description = text.str();
    // Options change the description's text before it is parsed for the build, so the build itself
    // sees an ordinary description.
    if (!ApplyDataBuildOptions(description, options, error))
        return false;
    // Shader, font and raw files are found relative to the description's own folder, not the
    // working folder.
    return BuildDataFolderIn(description, outputFolder, fs::path(descriptionPath).parent_path().string(), error);
}

bool ApplyDataBuildOptions(std::string& description, const DataBuildOptions& options, std::string* error)
{
    // Without graphics APIs the text passes through untouched and is not even parsed here, so its
    // errors are reported by the build.
    if (options.graphicsAPIs.empty())
        return true;
    rapidjson::Document document;
    document.Parse(description.c_str(), description.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("objects") ||
        !document["objects"].IsArray())
        return Fail(error, "description: not an object with an objects list");
    auto& allocator = document.GetAllocator();
    bool changed = false;
    // Every BuildSettings object gets the list. Entries that are not well formed are passed over,
    // since planning reports them.
    for (Json& object : document["objects"].GetArray())
    {
        if (!object.IsObject() || !object.HasMember("class") || !object["class"].IsString() ||
            std::string(object["class"].GetString()) != "BuildSettings")
            continue;
        // Missing fields, or fields that are not an object, are replaced by an empty object.
        // RemoveMember does nothing when there is no such member.
        if (!object.HasMember("fields") || !object["fields"].IsObject())
        {
            object.RemoveMember("fields");
            object.AddMember("fields", Json(rapidjson::kObjectType), allocator);
        }
        Json apis(rapidjson::kArrayType);
        for (int api : options.graphicsAPIs)
            apis.PushBack(api, allocator);
        // Taken after the AddMember above, which may move the object's members and would leave an
        // earlier reference dangling.
        Json& fields = object["fields"];
        // AddMember does not look for an existing name, so without the removal the object would
        // hold the field twice.
        fields.RemoveMember("m_GraphicsAPIs");
        fields.AddMember("m_GraphicsAPIs", apis, allocator);
        changed = true;
    }
    if (!changed)
        return Fail(error, "description: no BuildSettings object to give the graphics APIs");
    // The description is replaced only after everything has succeeded. Its layout is lost, so byte
    // positions in later parse errors refer to this new text.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    description.assign(buffer.GetString(), buffer.GetSize());
    return true;
}
