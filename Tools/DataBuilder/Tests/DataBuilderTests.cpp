/*
 * Builds data folders from JSON descriptions inside a temporary folder and loads them back through
 * the engine's own readers, so that writer and reader are checked against each other. The fixture
 * starts the engine's object and file services for each test and removes them and the folder
 * afterwards. The usual path is a build, then path redirects, then Load by file name and local id,
 * then checks on the live objects; redirects have to be in place before a Load that needs them.
 * Tests that touch process-wide state, such as the graphics device or the current cache, put it
 * back at their end. Failing descriptions are checked for their exact error text and for leaving
 * nothing on disk.
 */
#include "Tools/DataBuilder/DataBuilder.h"

#include "Platform/SubstanceKit/SubstanceKitGenerators.h"
#include "Platform/SubstanceKit/SubstanceKitPackage.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstancePackageData.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Textures/Image/Image.h"
#include "Tools/DataBuilder/BuiltinMeshes.h"
#include "Tools/DataBuilder/Tests/ToolsBundle.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Files/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Player/SceneUnloading.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Files/ArchiveFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/Tests/QuillmarkTestSupport.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Tests/Support/TestTempDir.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Opens in binary mode so that serialized files come back byte for byte. A file that cannot be
// opened yields an empty text and no error, so it shows up as a failed comparison in the caller.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The engine's classes, the persistent manager and the file system, over a
// fresh temporary folder.
class DataBuilderTest : public testing::Test
{
protected:
    // The services are made from the ground up: file system, registry and events, then the
    // classes, and the persistent manager last. TearDown takes the persistent manager down first,
    // then the classes, then the file system.
    void SetUp() override
    {
        CreateFileSystem();
        CreateObjectRegistry();
        CreateEventManager();
        StartObjectModelClasses();
        FinishObjectModelClasses();
        CreateAsyncReadManager();
        CreatePersistentManager();
        std::string pattern = TestTempPattern("orvan-databuild");
        // mkdtemp makes the folder and writes its final name over the pattern's own characters.
        // That is why the pattern is a mutable string and why m_Temp is taken from it after the
        // call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Temp = pattern;
    }

    void TearDown() override
    {
        CleanupPersistentManager();
        StopObjectModel();
        DestroyFileSystem();
        // The folder is deleted last, once the managers that may hold its files open are gone.
        fs::remove_all(m_Temp);
    }

    // The folder's files under the names the player's files refer to each
    // other by.
    void RedirectFilesOf(const fs::path& folder)
    {
        // Covers the four files a small description produces. Tests that read
        // "sharedassets1.assets" or the built-in resources add those redirects themselves.
        for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"})
            GetPersistentManager().SetPathRedirect(name, (folder / name).c_str());
    }

    // Goes from file and local id to an instance id, and dereferencing that id brings the object
    // in from the file on demand. The result is null when the id does not give a T, which the
    // search loops in the tests below rely on to step over objects of other classes.
    template <class T>
    static T* Load(const char* file, LocalIdentifierInFileType localID)
    {
        return ObjectCast<T>(
            DereferenceInstanceID(GetPersistentManager().InstanceIDFromPathAndLocalID(file, localID)));
    }

    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Temp))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives names in no set order, so they are sorted to make comparisons
        // with a fixed list repeatable. Subfolders appear by name and are not entered.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_Temp;
};

// A scene of two game objects, a text asset the scene's own preload list
// points at in the shared assets, and two managers.
const char* const kDescription = R"({
  "objects": [
    {"key": "player", "file": "globalgamemanagers", "class": "PlayerSettings",
     "fields": {"productName": "Round Trip", "defaultScreenWidth": 640}},
    {"key": "build", "file": "globalgamemanagers", "class": "BuildSettings",
     "fields": {"scenes": ["Assets/One.scene", "Assets/Two.scene"]}},
    {"key": "root", "file": "level0", "class": "GameObject",
     "fields": {"m_Name": "Root", "m_Component": [{"first": 4, "second": "rootTransform"}]}},
    {"key": "rootTransform", "file": "level0", "class": "Transform",
     "fields": {"m_GameObject": "root", "m_LocalPosition": {"x": 1, "y": 2, "z": 3},
                "m_Children": ["childTransform"]}},
    {"key": "child", "file": "level0", "class": "GameObject",
     "fields": {"m_Name": "Child", "m_Component": [{"first": 4, "second": "childTransform"}]}},
    {"key": "childTransform", "file": "level0", "class": "Transform",
     "fields": {"m_GameObject": "child", "m_Father": "rootTransform", "m_LocalScale": [2, 2, 2]}},
    {"key": "scenePreload", "file": "level0", "class": "PreloadData", "localID": 40,
     "fields": {"m_Assets": ["words", null]}},
    {"key": "words", "file": "sharedassets0.assets", "class": "TextAsset",
     "fields": {"m_Name": "words", "m_Script": "hello from the builder"}}
  ]
})";

// The graphics APIs the build is told replace the description's, so the
// same description makes data that tries Metal first.
TEST_F(DataBuilderTest, GivenGraphicsAPIsReplaceTheBuildSettingsList)
{
    // A copy is needed because ApplyDataBuildOptions rewrites the description text it is given;
    // the build below then works from the changed text.
    std::string description = kDescription;
    std::string error;
    ASSERT_TRUE(ApplyDataBuildOptions(description, DataBuildOptions{{16, 11}}, &error)) << error;
    const fs::path data = m_Temp / "Data";
    ASSERT_TRUE(BuildDataFolder(description, data.string(), &error)) << error;
    RedirectFilesOf(data);
    auto* build = Load<BuildSettings>("globalgamemanagers", ManagerContext::kBuildSettings + 1);
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->m_GraphicsAPIs.size(), 2u);
    EXPECT_EQ(build->m_GraphicsAPIs[0], 16);
    EXPECT_EQ(build->m_GraphicsAPIs[1], 11);
    EXPECT_EQ(build->GetScenes().size(), 2u) << "the other fields stay";

    // Without a BuildSettings object there is no list to replace. The option must then fail with a
    // message and not be dropped in silence.
    std::string noSettings = R"({"objects": [{"key": "t", "file": "level0", "class": "TextAsset"}]})";
    EXPECT_FALSE(ApplyDataBuildOptions(noSettings, DataBuildOptions{{16}}, &error));
    EXPECT_NE(error.find("no BuildSettings"), std::string::npos) << error;
}

TEST_F(DataBuilderTest, BuiltFolderLoadsWithItsFieldsAndReferences)
{
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolder(kDescription, data.string(), &error)) << error;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Data"}) << "no temporary folder is left beside it";
    // The description places objects in three of these files. The others,
    // "globalgamemanagers.assets" among them, must be written even though nothing was described
    // for them.
    for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets",
                             "orvan default resources", "Resources/orvan_builtin_extra"})
        EXPECT_TRUE(fs::is_regular_file(data / name)) << name;
    // The archive is made on request: this description has no "archive" member, so the files stay
    // loose.
    EXPECT_FALSE(fs::exists(data / "data.orvan3d"));
    RedirectFilesOf(data);

    // Managers at their slot + 1.
    auto* player = Load<PlayerSettings>("globalgamemanagers", ManagerContext::kPlayerSettings + 1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->productName, "Round Trip");
    EXPECT_EQ(player->defaultScreenWidth, 640);
    auto* build = Load<BuildSettings>("globalgamemanagers", ManagerContext::kBuildSettings + 1);
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->GetScenes(), (std::vector<std::string>{"Assets/One.scene", "Assets/Two.scene"}));

    // The scene, in description order, its references resolved.
    auto* root = Load<GameObject>("level0", 1);
    auto* rootTransform = Load<Transform>("level0", 2);
    auto* child = Load<GameObject>("level0", 3);
    auto* childTransform = Load<Transform>("level0", 4);
    ASSERT_TRUE(root && rootTransform && child && childTransform);
    EXPECT_STREQ(root->GetName(), "Root");
    EXPECT_EQ(root->QueryTransform(), rootTransform);
    // The description names this link from both ends, as "m_Children" on the parent and "m_Father"
    // on the child, so both directions are checked.
    EXPECT_EQ(childTransform->GetParent(), rootTransform);
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1u);
    EXPECT_EQ(rootTransform->GetChild(0), childTransform);
    // The position was written as an object with x, y and z and the scale as a plain list of
    // three, so these two lines cover both ways to write a Vector3f.
    EXPECT_EQ(rootTransform->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(childTransform->GetLocalScale(), Vector3f(2, 2, 2));

    // A reference into another file goes through the file's externals.
    auto* scenePreload = Load<PreloadData>("level0", 40);
    ASSERT_NE(scenePreload, nullptr);
    ASSERT_EQ(scenePreload->m_Assets.size(), 2u);
    auto* words = ObjectCast<TextAsset>(scenePreload->m_Assets[0].Dereference());
    ASSERT_NE(words, nullptr);
    EXPECT_STREQ(words->GetScript().c_str(), "hello from the builder");
    // A null in the description's list keeps its place and becomes a reference with instance id 0,
    // so the list still has two entries.
    EXPECT_EQ(scenePreload->m_Assets[1].GetInstanceID(), 0);

    // The shared assets' own PreloadData at 1 lists the file's objects.
    auto* sharedPreload = Load<PreloadData>("sharedassets0.assets", 1);
    ASSERT_NE(sharedPreload, nullptr);
    // One entry, though the file holds two objects: the PreloadData does not list itself. Because
    // it occupies id 1, the first described object of a shared assets file gets id 2.
    ASSERT_EQ(sharedPreload->m_Assets.size(), 1u);
    EXPECT_EQ(sharedPreload->m_Assets[0].GetInstanceID(), words->GetInstanceID());
    // A file with no described objects still gets its PreloadData at 1.
    EXPECT_NE(Load<PreloadData>("globalgamemanagers.assets", 1), nullptr);
}

// A scene written as it nests, and a clip whose sound the builder makes.
const char* const kHierarchy = R"({
  "objects": [
    {"key": "tone", "file": "sharedassets0.assets", "class": "AudioClip", "fields": {"m_Name": "Tone"},
     "audioSource": {"tones": [440, 660], "seconds": 0.5, "rate": 22050, "channels": 2}}
  ],
  "hierarchies": [
    {"file": "level0", "name": "Root", "layer": 5, "position": [1, 2, 3], "components": [
       {"class": "BoxCollider", "fields": {"m_Size": [4, 5, 6]}},
       {"class": "AudioSource", "key": "speaker", "fields": {"m_audioClip": "tone"}}],
     "children": [
       {"name": "Child", "scale": [2, 2, 2], "active": false},
       {"name": "Other", "key": "other", "tag": 20000}]}
  ]
})";

TEST_F(DataBuilderTest, HierarchiesBecomeObjectsWiredBothWaysAndClipsGetTheirSound)
{
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolder(kHierarchy, data.string(), &error)) << error;
    RedirectFilesOf(data);

    // The root's objects first: its game object, transform and components,
    // then its children's, depth first.
    GameObject* root = nullptr;
    // The root is searched for by name over ids 1 to 19, so the test does not depend on the id the
    // builder gives it. Ids that hold a transform or another component come back null and are
    // passed over.
    for (LocalIdentifierInFileType id = 1; id < 20 && root == nullptr; ++id)
    {
        auto* go = Load<GameObject>("level0", id);
        if (go != nullptr && std::string(go->GetName()) == "Root")
            root = go;
    }
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetLayer(), 5);
    Transform* transform = root->QueryTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(1, 2, 3));
    ASSERT_EQ(transform->GetChildrenCount(), 2u);
    GameObject& child = transform->GetChild(0)->GetGameObject();
    GameObject& other = transform->GetChild(1)->GetGameObject();
    EXPECT_STREQ(child.GetName(), "Child");
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(child.GetLayer(), 5) << "a child takes its parent's layer";
    EXPECT_EQ(transform->GetChild(0)->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(transform->GetChild(0)->GetParent(), transform);
    EXPECT_STREQ(other.GetName(), "Other");
    EXPECT_EQ(other.GetTag(), 20000u);
    // The transform counts as a component: index 0 is the transform the builder adds, 1 the
    // BoxCollider and 2 the AudioSource, in the order of the "components" list.
    ASSERT_EQ(root->GetComponentCount(), 3);
    // The description does not state the way back from component to game object. The builder has
    // to fill it in, and this checks that it did.
    EXPECT_EQ(&root->GetComponentAtIndex(1).GetGameObject(), root);

    // The clip's WAV lies in the resource file beside its own.
    auto* clip = ObjectCast<AudioClip>(root->GetComponentAtIndex(2).GetClassID() == AudioSource::kClassID
                                           ? static_cast<AudioSource&>(root->GetComponentAtIndex(2)).GetClip()
                                           : nullptr);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_FLOAT_EQ(clip->GetLengthSeconds(), 0.5f);
    const StreamedResource& resource = clip->GetResource();
    EXPECT_STREQ(resource.m_Source.c_str(), "sharedassets0.assets.resource");
    std::ifstream in(data / "sharedassets0.assets.resource", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must hold before the bytes at the offset are read: the clip names a range of the resource
    // file, and the range has to end inside that file.
    ASSERT_GE(bytes.size(), resource.m_Offset + resource.m_Size);
    EXPECT_EQ(std::string(bytes.data() + resource.m_Offset, 4), "RIFF");
    // Half a second at 22050 frames per second is 11025 frames. Times 2 channels and 2 bytes that
    // is 44100 bytes, and the 44-byte WAV header makes 44144.
    EXPECT_EQ(resource.m_Size, 44u + 11025u * 2u * 2u) << "half a second of 16-bit stereo and its header";
}

TEST_F(DataBuilderTest, TheDemoDescriptionBuildsAndItsManagersLoad)
{
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolderFromFile(ORVAN_DEMO_DESCRIPTION, data.string(), &error)) << error;
    const std::string managers = (data / "globalgamemanagers").string();
    EXPECT_EQ(LoadEssentialGlobalManagers(managers.c_str()), "");
    EXPECT_EQ(LoadGlobalManagers(managers.c_str(), (data / "globalgamemanagers.assets").c_str(), -1), "");
    EXPECT_GE(GetBuildSettings().GetSceneCount(), 1u);
    // Loaded by its full path, because this test sets no redirect for the bare name "level0".
    auto* first = Load<GameObject>((data / "level0").c_str(), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->QueryTransform(), nullptr);
    // The behaviour's type tree and data hold its script's stored fields,
    // and not the count the script keeps to itself.
    const std::string scene = ReadText(data / "level0");
    EXPECT_NE(scene.find("m_Greeting"), std::string::npos);
    EXPECT_NE(scene.find("m_WaitSeconds"), std::string::npos);
    EXPECT_NE(scene.find("Hello from level0"), std::string::npos);
    EXPECT_EQ(scene.find("m_Updates"), std::string::npos);
}

TEST_F(DataBuilderTest, TheDemoShadersLoadBakedAndAreFoundByName)
{
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolderFromFile(ORVAN_DEMO_DESCRIPTION, data.string(), &error)) << error;
    const std::string managers = (data / "globalgamemanagers").string();
    ASSERT_EQ(LoadGlobalManagers(managers.c_str(), (data / "globalgamemanagers.assets").c_str(), -1), "");
    // These two files are outside the fixture's usual four. Both redirects must be set before
    // FindShader or Load reaches into them; the built-in file is known to references by a name
    // with a "library/" prefix that its place on disk does not have.
    GetPersistentManager().SetPathRedirect("sharedassets1.assets", (data / "sharedassets1.assets").c_str());
    const std::string builtins = (data / "orvan default resources").string();
    GetPersistentManager().SetPathRedirect("library/orvan default resources", builtins.c_str());

    // The shaders build for an OpenGL ES 3 device from their blobs.
    RunInitCallbacks();
    InstallShaderAssetHooks();
    ProgramRecordingDevice device;
    SetGfxDevice(&device);
    // A full copy of the process-wide capabilities. The next lines make the device look like an
    // OpenGL ES 3 one so that the matching shader blobs are chosen, and the copy is written back
    // at the end so later tests do not see the change.
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().gles.level = 2;
    GetGraphicsCaps().gles.shaderPlatformTags[0] = "gles3 ";
    GetGraphicsCaps().gles.shaderPlatformTagCount = 1;
    ASSERT_NE(GetScriptMapper(), nullptr);
    Shader* shader = GetScriptMapper()->FindShader("Unlit/Color");
    ASSERT_NE(shader, nullptr);
    // Fetching the shader by name does not promise that it has been parsed, so parsing is asked
    // for explicitly before its state, name and support are read.
    shader->EnsureParsed();
    EXPECT_TRUE(shader->IsBaked());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetParsedName(), "Unlit/Color");
    const Quillmark::Program* vertex =
        shader->GetRuntimeShader()->GetActiveSubShader().GetPass(0)->GetState().GetProgram(1);
    ASSERT_NE(vertex, nullptr);
    // Exactly one variant, and of the GLES3 type: the shader took its program from the blobs made
    // for the device set up above.
    ASSERT_EQ(vertex->GetVariantCount(), 1);
    EXPECT_EQ(vertex->GetVariant(0)->GetProgramType(), kGpuProgramTypeGLES3);
    EXPECT_EQ(GetScriptMapper()->FindShader("Sprites/Default")->GetParsedName(), "Sprites/Default");
    // Labels draw with the toolkit's text shader and its clipped variants;
    // the built-in font's material holds it over the font's glyph texture.
    for (const char* name : {"Loom/Text", "Hidden/Loom/Text 1", "Hidden/Loom/Text 2", "Hidden/Loom/Text 3",
                             "Hidden/Loom/Text 4", "Hidden/Loom/Text (TextureClip)"})
    {
        Shader* text = GetScriptMapper()->FindShader(name);
        ASSERT_NE(text, nullptr) << name;
        text->EnsureParsed();
        EXPECT_TRUE(text->IsSupported()) << name;
    }
    // The built-in objects are asked for by fixed ids, 10100 for the font's material and 10103 for
    // its glyph texture.
    auto* fontMaterial = Load<Material>("library/orvan default resources", 10100);
    ASSERT_NE(fontMaterial, nullptr);
    ASSERT_NE(fontMaterial->GetShader(), nullptr);
    EXPECT_EQ(fontMaterial->GetShader()->GetParsedName(), "Loom/Text");
    const Texture* glyphs = fontMaterial->GetTexture(ShaderPropertyID::Lookup("_MainTex"));
    ASSERT_NE(glyphs, nullptr);
    // Compares pointers, not contents: the material's texture reference must lead to the very
    // object that lives at 10103 and not to a second copy.
    EXPECT_EQ(glyphs, Load<Texture2D>("library/orvan default resources", 10103));
    // The shaders go while the recording device is still current. After that the capabilities are
    // restored and the device pointer is cleared, since the device is a local that ends with this
    // function.
    DestroyObjectHighLevel(shader);
    Shader::UnloadDefaultShader();
    GetGraphicsCaps() = saved;
    SetGfxDevice(nullptr);
}

TEST_F(DataBuilderTest, TheDemoAtlasTextureLoadsWithItsDrawnImages)
{
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolderFromFile(ORVAN_DEMO_DESCRIPTION, data.string(), &error)) << error;
    GetPersistentManager().SetPathRedirect("sharedassets1.assets", (data / "sharedassets1.assets").c_str());
    // A null device stands in for a GPU while the textures load. It is a local, so the pointer to
    // it is cleared at the end of the test.
    GfxDeviceNull device;
    SetGfxDevice(&device);
    Texture2D* atlas = nullptr;
    // Starts at 2 because id 1 belongs to the file's PreloadData. The search by name keeps the
    // test independent of how many objects the demo places before the atlas.
    for (LocalIdentifierInFileType id = 2; id < 40 && atlas == nullptr; ++id)
    {
        auto* texture = Load<Texture2D>("sharedassets1.assets", id);
        if (texture != nullptr && std::string(texture->GetName()) == "Demo Atlas")
            atlas = texture;
    }
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 128);
    // The tallest images come first, from the top left: the rounded button
    // is opaque white in its middle and clear in its corner.
    const ColorRGBAf middle = atlas->GetPixelBilinear(0, 16.0f / 128.0f, 1.0f - 16.0f / 128.0f);
    EXPECT_FLOAT_EQ(middle.a, 1.0f);
    EXPECT_FLOAT_EQ(middle.r, 1.0f);
    // u = 0 and v = 127/128 is the atlas's upper left corner, where the button's rounding leaves
    // the image clear.
    EXPECT_FLOAT_EQ(atlas->GetPixelBilinear(0, 0.0f, 1.0f - 1.0f / 128.0f).a, 0.0f);
    SetGfxDevice(nullptr);
}

TEST_F(DataBuilderTest, TheDemoFontTextureLoadsWithItsBakedGlyphs)
{
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolderFromFile(ORVAN_DEMO_DESCRIPTION, data.string(), &error)) << error;
    GetPersistentManager().SetPathRedirect("sharedassets1.assets", (data / "sharedassets1.assets").c_str());
    GfxDeviceNull device;
    SetGfxDevice(&device);
    Texture2D* font = nullptr;
    // Searches further than the atlas test does, up to id 59, and stops at the first texture of
    // that name.
    for (LocalIdentifierInFileType id = 2; id < 60 && font == nullptr; ++id)
    {
        auto* texture = Load<Texture2D>("sharedassets1.assets", id);
        if (texture != nullptr && std::string(texture->GetName()) == "Demo Font")
            font = texture;
    }
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetDataWidth(), 256);
    EXPECT_EQ(font->GetDataHeight(), 128);
    // White everywhere; some texels carry the glyphs' coverage.
    int covered = 0;
    for (int y = 0; y < 128; y += 2)
        for (int x = 0; x < 256; x += 2)
        {
            // The half-texel offset puts each sample on a texel's centre, where bilinear filtering
            // returns that texel alone. With steps of 2 the loops read 128 * 64 = 8192 of the
            // 32768 texels, enough to see whether glyphs were baked.
            const ColorRGBAf c = font->GetPixelBilinear(0, (float(x) + 0.5f) / 256.0f, (float(y) + 0.5f) / 128.0f);
            EXPECT_FLOAT_EQ(c.r, 1.0f);
            covered += c.a > 0.5f ? 1 : 0;
        }
    // A loose lower bound: it proves that there is some ink without fixing the glyph shapes or
    // where they were packed.
    EXPECT_GT(covered, 100);
    SetGfxDevice(nullptr);
}

// A readable RAW material of a checker and a noise: loaded from the built
// folder, generated by the service on the null device, read back.
TEST_F(DataBuilderTest, AProceduralMaterialLoadsAndGeneratesItsTexturesByTheirFormulas)
{
    // Each texture's m_SubstanceTextureUID holds its output's uid in both 32-bit halves: 100 *
    // 2^32 + 100 = 429496729700, and likewise for 101. The material's inputs differ from the
    // package's defaults on purpose, seed 5 against 0 and cells 2 against 1, so the pixels show
    // which of the two were used. The textures also name "material" before it is described, which
    // a key reference allows.
    const char* const description = R"({
      "objects": [
        {"key": "package", "file": "sharedassets0.assets", "class": "SubstanceArchive",
         "fields": {"m_Name": "bricks package"},
         "substanceGraphs": [{"name": "Bricks",
           "inputs": [{"uid": 1, "name": "$outputsize", "type": 8, "value": [2, 2]},
                      {"uid": 2, "name": "$randomseed", "type": 4, "value": [0]},
                      {"uid": 4, "name": "cells", "type": 4, "value": [1]}],
           "outputs": [{"uid": 100, "usage": 1, "generator": "checker",
                        "operands": [{"constant": [1, 1, 1, 1]}, {"constant": [0, 0, 0, 1]}, {"input": 4}]},
                       {"uid": 101, "usage": 2, "generator": "noise",
                        "operands": [{"input": 2}, {"input": 4}]}]}]},
        {"key": "diffuse", "file": "sharedassets0.assets", "class": "ProceduralTexture",
         "fields": {"m_Name": "bricks diffuse", "m_SubstanceMaterial": "material", "Format": 1, "Type": 1,
                    "m_SubstanceTextureUID": 429496729700, "m_Mipmaps": 1}},
        {"key": "noise", "file": "sharedassets0.assets", "class": "ProceduralTexture",
         "fields": {"m_Name": "bricks noise", "m_SubstanceMaterial": "material", "Format": 1, "Type": 2,
                    "m_SubstanceTextureUID": 433791696997, "m_Mipmaps": 1}},
        {"key": "material", "file": "sharedassets0.assets", "class": "ProceduralMaterial",
         "fields": {"m_Name": "Bricks", "m_SubstancePackage": "package", "m_Textures": ["diffuse", "noise"],
                    "m_LoadingBehavior": 1, "m_Flags": 4096,
                    "m_Inputs": [{"name": "$outputsize", "internalType": 8, "internalIdentifier": 1,
                                  "value": {"scalar[0]": 2, "scalar[1]": 2}, "alteredTexturesUID": [100, 101]},
                                 {"name": "$randomseed", "internalType": 4, "internalIdentifier": 2,
                                  "value": {"scalar[0]": 5}, "alteredTexturesUID": [101]},
                                 {"name": "cells", "internalType": 4, "internalIdentifier": 4,
                                  "value": {"scalar[0]": 2}, "alteredTexturesUID": [100, 101]}]}}
      ]
    })";
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolder(description, data.string(), &error)) << error;
    RedirectFilesOf(data);
    GfxDeviceNull device;
    // The device and the texture id map have to exist before the material is loaded, because its
    // textures are generated and uploaded as a result. They are taken away in the opposite order
    // at the end.
    SetGfxDevice(&device);
    TextureIdMap::Initialize();

    // Id 1 is the file's PreloadData, so the package, the two textures and the material take 2, 3,
    // 4 and 5 in description order.
    auto* material = Load<ProceduralMaterial>("sharedassets0.assets", 5);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(GetSubstanceSystem(), nullptr) << "made with the first procedural material";
    // Generation is the service's work and may still be under way when Load returns. The test
    // waits for it before it looks at the outputs or their pixels.
    GetSubstanceSystem()->WaitForAll();
    const ProceduralMaterialData& substance = material->GetSubstanceData();
    EXPECT_FALSE(substance.HasFlag(kSubstanceBroken));
    EXPECT_EQ(substance.m_PrototypeName, "Bricks") << "an empty prototype takes the material's name";
    ASSERT_EQ(substance.m_Outputs.size(), 2u);

    // The checker: white and black cells, 2 across; the noise of seed 5 on
    // a 2 x 2 lattice. Alpha is each output's red (its grey alpha source).
    auto lattice = [](std::uint32_t s, std::uint32_t x, std::uint32_t y) { return float(SubstanceKit::NoiseLattice(s, x, y)); };
    std::vector<std::uint8_t> checker, noise;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Integer division sorts the 4 pixels into 2 cells: x of 0 or 1 gives 0, 2 or 3 gives
            // 1. Pixel (0, 0) has sum 0 and is white, (2, 0) has sum 1 and is black, and (2, 2)
            // has sum 2 and is white again.
            const std::uint8_t v = ((x * 2 / 4) + (y * 2 / 4)) % 2 == 1 ? 0 : 255;
            checker.insert(checker.end(), {v, v, v, v});
            // Samples lie at pixel centres, measured in cells: x = 0 gives 0.25 and x = 3 gives
            // 1.75, which is cell 1 with a fraction of 0.75.
            const float fx = (float(x) + 0.5f) * 2.0f / 4.0f, fy = (float(y) + 0.5f) * 2.0f / 4.0f;
            const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
            // Eases the blend so that it has no slope at the lattice points. A fraction of 0.25
            // becomes 0.0625 * 2.5 = 0.15625, and 0 and 1 stay as they are.
            auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
            const float sx = smooth(fx - float(ix)), sy = smooth(fy - float(iy));
            // Lattice indices wrap at 2 so that the noise tiles: the right neighbour of cell 1 is
            // index 2, which reads index 0 again.
            auto L = [&](int i, int j) { return lattice(5, std::uint32_t(i % 2), std::uint32_t(j % 2)); };
            const float bottom = L(ix, iy) + (L(ix + 1, iy) - L(ix, iy)) * sx;
            const float top = L(ix, iy + 1) + (L(ix + 1, iy + 1) - L(ix, iy + 1)) * sx;
            // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest whole
            // value.
            const std::uint8_t g = std::uint8_t(bottom + (top - bottom) * sy + 0.5f);
            noise.insert(noise.end(), {g, g, g, g});
        }
    // In the order of the material's "m_Textures" list, which is the index GetOutputTexture takes:
    // the checker first, then the noise.
    const std::vector<std::uint8_t>* expected[2] = {&checker, &noise};
    for (std::size_t i = 0; i < 2; ++i)
    {
        ProceduralTexture* texture = material->GetOutputTexture(i);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetOwningMaterial(), material);
        EXPECT_EQ(texture->GetUploadState(), kSubstanceUploadGenerated);
        // The output size inputs are exponents of two, so [2, 2] means 4 x 4 pixels. At 4 bytes
        // each in RGBA32 that makes the 64 bytes compared below.
        Image pixels(4, 4, TextureFormat::RGBA32);
        ASSERT_TRUE(texture->ExtractImage(&pixels, 0, false, 0)) << i;
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.GetImageData(), pixels.GetImageData() + 64), *expected[i]) << i;
    }

    // The package the builder wrote is one the kit reads.
    ASSERT_NE(substance.GetPackageData(), nullptr);
    SubstanceKit::Package package;
    // Reads back the bytes the loaded archive object holds, so the package has passed through the
    // builder's writer, the serialized file and the engine's loading before the kit parses it.
    ASSERT_TRUE(SubstanceKit::ReadPackage(substance.GetPackageData()->GetAssemblyData(),
                                          substance.GetPackageData()->GetAssemblySize(), package, error))
        << error;
    EXPECT_EQ(package.FindGraph("Bricks")->FindOutput(101)->generator, SubstanceKit::GeneratorKind::Noise);
    // The textures outlive the device: they are destroyed with the rest.
    TextureIdMap::Uninitialize();
    SetGfxDevice(nullptr);
}

TEST_F(DataBuilderTest, ArchiveHoldsTheSerializedFilesInPlaceOfLooseOnes)
{
    const std::string loose = (m_Temp / "Loose").string();
    const fs::path packed = m_Temp / "Packed";
    std::string withArchive = kDescription;
    // Position 1 is just behind the opening brace, so the new member comes first and its trailing
    // comma keeps the text valid JSON.
    withArchive.insert(1, R"("archive": true,)");
    std::string error;
    // Both folders come from the same objects. The loose one serves as the reference for what the
    // archive must contain.
    ASSERT_TRUE(BuildDataFolder(kDescription, loose, &error)) << error;
    ASSERT_TRUE(BuildDataFolder(withArchive, packed.string(), &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(packed / "data.orvan3d"));
    EXPECT_FALSE(fs::exists(packed / "globalgamemanagers"));
    EXPECT_TRUE(fs::is_regular_file(packed / "orvan default resources")) << "built-in resources stay loose";

    RegisterArchivePlayerDataFactory();
    // Mounted under the packed folder's own path, so a path such as packed/level0 reaches into the
    // archive although no loose file lies there.
    GetFileSystem().MountPlayerDataArchive(packed.c_str(), (packed / "data.orvan3d").c_str());
    ASSERT_NE(GetFileSystem().GetPlayerDataArchive(), nullptr);
    for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"})
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open((packed / name).c_str(), kFileModeRead, 0)) << name;
        std::string bytes(file.Size(), '\0');
        std::uint64_t got = 0;
        ASSERT_TRUE(file.Read(bytes.size(), bytes.data(), &got));
        // The comparison is on whole files: packing must not change a byte of what the loose build
        // writes.
        EXPECT_EQ(bytes, ReadText(fs::path(loose) / name)) << name;
    }
}

// A bundle's files under names of its own, packed from orvan-pack's command
// line, which marks the serialized file (and only it) so the bundle has
// data to load: from the archive on disk and from its bytes as a download
// streams them.
TEST_F(DataBuilderTest, ABundleBuiltWithTheToolsLoadsFromAFileAndFromAStream)
{
    // Serialized files find their files through the front end, so
    // "archive:/" paths reach the mounted bundle; the stream's conversion
    // asks the caching manager, whose cache lives in the test's folder.
    SetFileCacherServices(&GetFrontEndFileCacherServices());
    FoundationSetHomeDirectory(m_Temp.string());
    GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
    // The cache's index has to be ready before the streamed bundle asks the caching manager about
    // it.
    GetCachingManager().GetCurrentCache().WaitForIndex();

    std::string error;
    const std::string archive = BuildToolsBundle(m_Temp.string(), "notes", "Hello from a bundle.", &error);
    ASSERT_FALSE(archive.empty()) << error;
    // The plain text file packed next to the data must not be taken for a serialized one, or the
    // loader could pick the wrong file to read the bundle from.
    EXPECT_FALSE(IsSerializedFileOnDisk(m_Temp.string() + "/readme.txt"));
    const std::string bytes = ReadText(archive);

    // Both passes use the bundle name "notes", so each has to unload its bundle completely before
    // the next one mounts the same name.
    for (const bool streamed : {false, true})
    {
        const char* how = streamed ? "stream" : "file";
        AssetBundleLoadFromAsyncOperation* operation;
        if (streamed)
        {
            auto* stream = CreateAsyncOperation<AssetBundleLoadFromStreamAsyncOperation>(kMemFile, std::string("notes"));
            // Feeds the archive in pieces of 300 bytes, so that its parts may be split at places
            // that suit no structure in it, as a download would do. The last piece is the
            // remainder: 1000 bytes would arrive as 300, 300, 300 and 100.
            for (std::size_t at = 0; at < bytes.size(); at += 300)
                ASSERT_TRUE(stream->FeedStream(bytes.data() + at, std::min<std::size_t>(300, bytes.size() - at)));
            ASSERT_TRUE(stream->FinishStream()) << stream->GetResultString();
            operation = stream;
        }
        else
        {
            operation = CreateAsyncOperation<AssetBundleLoadFromAsyncOperation>(kMemFile, std::string("notes"));
            ASSERT_EQ(operation->OpenArchive(archive.c_str(), 0), 0) << operation->GetResultString();
        }
        // Finishes the load here and now, without a player loop to drive it, so the result can be
        // read on the next line.
        operation->CompleteOnMainThread();
        EXPECT_EQ(operation->GetResult(), kAssetBundleLoadNone) << how << ": " << operation->GetResultString();
        AssetBundle* bundle = nullptr;
        {
            AssetBundleManager& manager = GetAssetBundleManager();
            // The lookup needs the manager's lock. The extra block lets go of it before the bundle
            // is read and unloaded.
            ReadWriteLock::AutoReadLock lock(manager.GetLock());
            auto found = manager.FindBundleByName("notes");
            bundle = found != manager.end() ? found->second : nullptr;
        }
        ASSERT_NE(bundle, nullptr) << how;
        EXPECT_EQ(ReadToolsBundleText(*bundle), "Hello from a bundle.") << how;
        // The files are unloaded through the bundle object, so this has to happen before that
        // object is destroyed.
        UnloadAssetBundleFiles(*bundle, true);
        DestroyObjectHighLevel(bundle);
        operation->Release();
        operation->Release();
    }

    // Home directory, current cache and file services belong to the whole process. They are
    // switched back here, before TearDown deletes the temporary folder the cache lay in.
    FoundationSetHomeDirectory("");
    GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
    GetCachingManager().GetCurrentCache().WaitForIndex();
    SetFileCacherServices(nullptr);
}

TEST_F(DataBuilderTest, TheBundlesInformationListGoesBesideTheData)
{
    // The display name holds &, < and >, which have a meaning in the XML of an information list.
    // It comes back unchanged only if the writer escapes them and the reader undoes it.
    const std::string description =
        R"({"bundleInfo": {"CFBundleDisplayName": "Tom & <Jerry>", "CFBundleVersion": "7"}, "objects": []})";
    std::string error;
    ASSERT_TRUE(BuildDataFolder(description, (m_Temp / "Data").string(), &error)) << error;
    // The list is written beside the data folder, not in it. With the data at m_Temp/Data, the
    // bundle's path is therefore m_Temp itself.
    FoundationSetMainBundlePath(m_Temp.string());
    EXPECT_EQ(NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleDisplayName"), "Tom & <Jerry>");
    EXPECT_EQ(NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleVersion"), "7");
    FoundationSetMainBundlePath("");
    // The same key with a bare number in place of a text: the value is refused and not converted,
    // and the error names the member.
    EXPECT_FALSE(BuildDataFolder(R"({"bundleInfo": {"CFBundleVersion": 7}, "objects": []})", (m_Temp / "Data").string(), &error));
    EXPECT_EQ(error, "bundleInfo.CFBundleVersion: not a text");
}

TEST_F(DataBuilderTest, ErrorsNameThePlaceInTheDescription)
{
    // The object text to put inside the description's "objects" list, and the exact error it must
    // give.
    struct Case
    {
        const char* objects;
        const char* error;
    };
    // Each entry breaks one rule. Indices count from 0 over the whole list, so for a repeated key
    // or local id the later object is the one named, objects[1]. The tag of 70000 fails because a
    // UInt16 ends at 65535, and the script case needs three objects because the fault lies in the
    // link between them.
    const Case kCases[] = {
        {R"({"key": "a", "file": "level0", "class": "Nothing"})", "objects[0].class: no class is named \"Nothing\""},
        {R"({"key": "a", "file": "level9.txt", "class": "GameObject"})",
         "objects[0].file: \"level9.txt\" is not a file of a player data folder"},
        {R"({"key": "a", "file": "globalgamemanagers", "class": "GameObject"})",
         "objects[0].class: GameObject is not a global manager"},
        {R"({"key": "a", "file": "level0", "class": "Renderer"})",
         "objects[0].class: Renderer cannot be made (abstract, or known to the engine by name only)"},
        {R"({"key": "a", "file": "level0", "class": "GameObject"}, {"key": "a", "file": "level0", "class": "GameObject"})",
         "objects[1].key: \"a\" names another object already"},
        {R"({"key": "a", "file": "level0", "class": "GameObject", "localID": 3},
            {"key": "b", "file": "level0", "class": "GameObject", "localID": 3})",
         "objects[1].localID: level0 holds another object at 3"},
        {R"({"key": "a", "file": "sharedassets0.assets", "class": "TextAsset", "localID": 1})",
         "objects[0].localID: 1 is the PreloadData's"},
        {R"({"key": "a", "file": "level0", "class": "GameObject", "fields": {"m_Nope": 1}})",
         "objects[0].fields.m_Nope: GameObject has no such field"},
        {R"({"key": "a", "file": "level0", "class": "GameObject", "fields": {"m_Name": 3}})",
         "objects[0].fields.m_Name: expected a text"},
        {R"({"key": "a", "file": "level0", "class": "GameObject", "fields": {"m_Tag": 70000}})",
         "objects[0].fields.m_Tag: the number does not fit a UInt16"},
        {R"({"key": "a", "file": "level0", "class": "GameObject", "fields": {"m_IsActive": 1}})",
         "objects[0].fields.m_IsActive: expected true or false"},
        {R"({"key": "t", "file": "level0", "class": "Transform", "fields": {"m_LocalPosition": {"q": 1}}})",
         "objects[0].fields.m_LocalPosition.q: Vector3f has no such field"},
        {R"({"key": "t", "file": "level0", "class": "Transform", "fields": {"m_LocalPosition": [1, 2]}})",
         "objects[0].fields.m_LocalPosition: expected 3 values for a Vector3f, not 2"},
        {R"({"key": "t", "file": "level0", "class": "Transform", "fields": {"m_GameObject": "ghost"}})",
         "objects[0].fields.m_GameObject: no object has the key \"ghost\""},
        {R"({"key": "t", "file": "level0", "class": "Transform", "fields": {"m_Children": ["t", 4]}})",
         "objects[0].fields.m_Children[1]: expected the key of an object or null"},
        {R"({"key": "t", "file": "level0", "class": "Transform", "fields": {"m_GameObject": "t"}})",
         "objects[0].fields.m_GameObject: \"t\" is a Transform, not a GameObject"},
        {R"({"key": "a", "file": "level0", "class": "GameObject", "colour": "red"})",
         "objects[0].colour: not a part of an object"},
        {R"({"key": "m", "file": "globalgamemanagers", "class": "MonoManager", "fields": {"m_AssemblyNames": "x"}})",
         "objects[0].fields.m_AssemblyNames: expected a list of texts"},
        {R"({"key": "m", "file": "globalgamemanagers", "class": "MonoManager",
             "fields": {"m_AssemblyNames": ["OrvanEngine.dll", "OrvanDemo.dll"]}},
            {"key": "s", "file": "globalgamemanagers.assets", "class": "MonoScript",
             "fields": {"m_ClassName": "Gone", "m_Namespace": "OrvanDemo", "m_AssemblyName": "OrvanDemo.dll"}},
            {"key": "b", "file": "level0", "class": "MonoBehaviour", "fields": {"m_Script": "s"}})",
         "objects[2].fields.m_Script: no script class OrvanDemo.Gone in \"OrvanDemo.dll\""},
    };
    const fs::path data = m_Temp / "Data";
    for (const Case& c : kCases)
    {
        std::string error;
        EXPECT_FALSE(BuildDataFolder(std::string(R"({"objects": [)") + c.objects + "]}", data.string(), &error));
        EXPECT_EQ(error, c.error);
        // Neither the data folder nor a temporary one may remain after a failure, so the parent
        // folder is still empty for the next case.
        EXPECT_TRUE(FolderEntries().empty()) << c.error << ": nothing is left behind";
    }

    std::string error;
    EXPECT_FALSE(BuildDataFolder(R"({"objects": [)", data.string(), &error));
    // Just the start of the message is compared, since the rest is the JSON parser's own wording.
    EXPECT_EQ(error.rfind("description: ", 0), 0u) << error;
    EXPECT_FALSE(BuildDataFolder(R"({"objects": {}})", data.string(), &error));
    EXPECT_EQ(error, "objects: expected a list");
    EXPECT_FALSE(BuildDataFolderFromFile((m_Temp / "missing.json").string(), data.string(), &error));
    EXPECT_EQ(error, "cannot read " + (m_Temp / "missing.json").string());

    // A bundle's file names stay inside its folder.
    for (const char* name : {"../CAB-out", "/tmp/CAB-abs", "a/./b", "a//b", "dir/"})
    {
        const std::string description =
            std::string(R"({"bundle": true, "objects": [{"key": "a", "class": "TextAsset", "file": ")") + name + "\"}]}";
        EXPECT_FALSE(BuildDataFolder(description, data.string(), &error)) << name;
        EXPECT_EQ(error, std::string("objects[0].file: \"") + name + "\" is not a name inside the folder");
    }
    // Asking for both is refused outright: the builder leaves a bundle's files loose for the
    // packer.
    EXPECT_FALSE(BuildDataFolder(R"({"bundle": true, "archive": true, "objects": []})", data.string(), &error));
    EXPECT_EQ(error, "archive: a bundle's files are packed by orvan-pack");
    EXPECT_TRUE(FolderEntries().empty());

    // The hierarchies' and sounds' places.
    const Case kNested[] = {
        {R"("hierarchies": [{"file": "level0", "name": "A", "children": [{"position": [0, 0, 0]}]}])",
         "hierarchies[0].children[0].name: expected a text"},
        {R"("hierarchies": [{"file": "level0", "name": "A", "components": [{"class": "Nothing"}]}])",
         "hierarchies[0].components[0].class: no class is named \"Nothing\""},
        {R"("hierarchies": [{"file": "level0", "name": "A", "components": [{"class": "BoxCollider", "script": "X"}]}])",
         "hierarchies[0].components[0]: expected either a \"class\" or a \"script\""},
        {R"("hierarchies": [{"file": "level0", "name": "A", "children": [{"name": "B", "key": "A"}]}, {"file": "level0", "name": "A", "key": "A"}])",
         "hierarchies[1].key: \"A\" names another object already"},
        {R"("hierarchies": [{"file": "level0", "name": "A", "scale": [1, 2]}])",
         "hierarchies[0].scale: expected 3 numbers"},
        {R"("objects": [{"key": "c", "file": "sharedassets0.assets", "class": "AudioClip",
                          "audioSource": {"tones": [440], "seconds": 1, "rate": 100, "channels": 1}}])",
         "objects[0].audioSource.rate: expected 8000 to 96000 frames per second"},
        {R"("objects": [{"key": "c", "file": "sharedassets0.assets", "class": "TextAsset",
                          "audioSource": {"tones": [440], "seconds": 1, "rate": 8000, "channels": 1}}])",
         "objects[0].audioSource: only an AudioClip has a sound"},
        {R"("objects": [{"key": "p", "file": "sharedassets0.assets", "class": "TextAsset",
                          "substanceGraphs": []}])",
         "objects[0].substanceGraphs: only a SubstanceArchive has graphs"},
        {R"("objects": [{"key": "p", "file": "sharedassets0.assets", "class": "SubstanceArchive",
                          "substanceGraphs": [{"name": "G", "outputs": [{"uid": 9, "usage": 1,
                                               "generator": "solid", "operands": [{"input": 4}]}]}]}])",
         "objects[0].substanceGraphs: an operand names input UID 4, not in the graph"},
        {R"("objects": [{"key": "p", "file": "sharedassets0.assets", "class": "SubstanceArchive",
                          "substanceGraphs": [{"name": "G", "outputs": [{"uid": 9, "usage": 1,
                                               "generator": "plasma"}]}]}])",
         "objects[0].substanceGraphs[0].outputs[0].generator: expected \"solid\", \"gradient\", \"checker\", "
         "\"noise\" or \"tinted image\""},
    };
    for (const Case& c : kNested)
    {
        const std::string body = c.objects;
        // In these cases the text is a whole top-level member. One that begins with "objects" is
        // just put in braces; the others get an empty "objects" list in front, so the description
        // has that member exactly once. rfind with position 0 tests for a prefix.
        const std::string description = body.rfind("\"objects\"", 0) == 0 ? "{" + body + "}"
                                                                           : R"({"objects": [], )" + body + "}";
        EXPECT_FALSE(BuildDataFolder(description, data.string(), &error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(DataBuilderTest, AFailedBuildKeepsTheOldFolderAndASuccessfulOneReplacesIt)
{
    const fs::path data = m_Temp / "Data";
    std::string error;
    ASSERT_TRUE(BuildDataFolder(kDescription, data.string(), &error)) << error;
    // A marker that no build writes. Whether it is still there tells if the folder was kept or
    // replaced.
    std::ofstream(data / "stale") << "from before";

    // The description fails on its class name. The old folder has to survive with its contents,
    // and no half-built folder may stay beside it.
    EXPECT_FALSE(BuildDataFolder(R"({"objects": [{"key": "a", "file": "level0", "class": "Nothing"}]})",
                                 data.string(), &error));
    EXPECT_TRUE(fs::exists(data / "stale"));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Data"});

    // An empty list of objects is a valid description and still gives the standard files. The
    // marker's absence shows that the old folder was replaced as a whole and not written over file
    // by file.
    ASSERT_TRUE(BuildDataFolder(R"({"objects": []})", data.string(), &error)) << error;
    EXPECT_FALSE(fs::exists(data / "stale"));
    EXPECT_TRUE(fs::is_regular_file(data / "level0"));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Data"});
}
} // namespace

// Every face of a light volume faces outward and lies outside the shape it
// stands for, so that no pixel the light reaches is cut off.
TEST_F(DataBuilderTest, LightVolumeMeshesEncloseTheirShapesWithOutwardFaces)
{
    // The counts follow from the shapes: 6 sides of 2 triangles for the cube, 20 for the
    // icosahedron, 20 * 4 * 4 = 320 after splitting each of its faces in four twice, and 4 sides
    // plus a base of 2 for the pyramid.
    const struct
    {
        const char* kind;
        std::uint32_t triangles;
    } cases[] = {{"cube", 12}, {"icosahedron", 20}, {"icosphere", 320}, {"pyramid", 6}};
    for (const auto& c : cases)
    {
        Mesh* mesh = ProduceObject<Mesh>();
        ASSERT_TRUE(FillBuiltinMesh(*mesh, c.kind)) << c.kind;
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        mesh->ExtractVertices(positions);
        dynamic_array<std::uint32_t> indices(kMemTempAlloc);
        mesh->GetIndices(indices, 0);
        ASSERT_EQ(indices.size(), std::size_t(c.triangles * 3)) << c.kind;
        const std::string kind = c.kind;
        // The reference point has to lie strictly inside the shape, or the distances below would
        // prove nothing. For the pyramid that is a point halfway along z, not the origin.
        const Vector3f inside = kind == "pyramid" ? Vector3f(0.0f, 0.0f, 0.5f) : Vector3f(0.0f, 0.0f, 0.0f);
        for (std::size_t i = 0; i < indices.size(); i += 3)
        {
            const Vector3f& a = positions[indices[i]];
            // The normal follows from the order of the three indices, so a face wound the wrong
            // way gives a normal that points inward and a negative distance on the next line.
            const Vector3f n = Normalize(Cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a));
            const float distance = Dot(n, a - inside);
            EXPECT_GT(distance, 0.0f) << c.kind << " face " << i / 3;
            if (kind == "icosahedron" || kind == "icosphere")
            {
                // The two round shapes stand for a sphere of radius 1, so the plane of each face
                // must be at least 1 from the centre. Corners on the sphere would not do: an
                // icosahedron with its corners at distance 1 has its faces at about 0.79 and would
                // cut into the sphere. The small allowance covers float rounding.
                EXPECT_GE(Dot(n, a), 1.0f - 1e-5f) << c.kind << " face " << i / 3;
            }
        }
    }
    // An unknown kind is reported by false, so a misspelt name in a description can be turned into
    // an error.
    EXPECT_FALSE(FillBuiltinMesh(*ProduceObject<Mesh>(), "torus"));
}
