// orvan-fuzz-seeds OUTDIR: writes each fuzz target's seed corpus into
// OUTDIR/<target>/, made by our own writers, so that fuzzing starts from
// well-formed inputs of every layout instead of guessing them:
//   serializedfile  serialized files from the serialized writer (every
//                   layout version, with and without type trees, both byte
//                   orders): preload tables, and scenes of game objects,
//                   transforms and components (an audio source, a camera,
//                   a renderer with its material), and lightmap settings,
//                   a procedural material with its package and textures,
//                   an animation with its clip, an animator with its
//                   controller and a network view; and a fresh object of
//                   every concrete class, components on a game object
//   archive         archives from the packer (stored and LZ4 blocks, small
//                   and large chunks, block list after the header or at the
//                   end)
//   archiveconverter the same archives, fed in pieces of varied sizes
//   typetree        the type-tree target's record: its stored tree in every
//                   format version, followed by its data
//   gpuprogramdata  GPU program records, from minimal to every section
//   quillmark       demo shader sources
//   extractsection  program texts with stage sections, nested, unclosed and
//                   look-alike blocks
//   textureobjects  stored 2D textures of plain, block-compressed and
//                   non-power-of-two sizes, with and without mip chains; a
//                   cube map, a texture array and a volume
//   imagedecode     PNGs from the engine's encoder and from libpng (grey,
//                   palette with transparency, 16-bit, Adam7), JPEGs from
//                   libjpeg (whole and truncated)
//   meshread        meshes of every channel, raw and compressed, for each
//                   reader and byte order
//   avatarconstant  avatar constants: the test humanoid whole (with fingers
//                   and translation DoFs) and without its optional bones,
//                   and an empty one, for each reader and byte order
//   controllerconstant animator controllers whose constants are empty or
//                   have layers, state machines, selectors and trees of
//                   every kind, with names, clips and state behaviours, for
//                   each reader and byte order
//   animationclip   clips of every curve kind with runtime curves of the
//                   three encodings, plain and compressed, for each reader
//                   and byte order
//   medialibrary    a library.json, a playlist and a tagged MP3 or a WAV
//   export          an MP3 by libmp3lame and a 16-bit WAV
//   movie           three-frame FFV1 movies in Matroska, with and without
//                   sound, whole and from the second frame
//   gikit_blocks    the GI kit's objects of a small floor-and-wall system
//                   from its precompute, and an RGBX form
//   gidata_readers  the same system's GI data files from the GI data writer
//   substancepackage procedural-texture packages from the kit's writer: one
//                   graph with every generator, and two graphs
//   substancelinked linked binaries from the kit's linker (a graph linked
//                   once and twice)
//   substancecache  output cache files of a raw and a DXT1 output
// FuzzSeedsNet.cpp, FuzzSeedsReach.cpp, FuzzSeedsRest.cpp and
// FuzzSeedsScript.cpp make the other targets' corpora.
// Each input is laid out as its target expects (see the targets' headers).
// Beside them, OUTDIR/<target>.dict: the format's magic strings (signatures,
// version texts, the built-in type and field names), taken from the engine's
// own constants so that they follow the formats.
// Run at build time; the build fails when a seed cannot be made.

#include "Platform/GIKit/GIKitData.h"
#include "Platform/SubstanceKit/SubstanceKitEncode.h"
#include "Platform/SubstanceKit/SubstanceKitLinker.h"
#include "Platform/SubstanceKit/SubstanceKitPackage.h"
#include "Runtime/Files/Compression.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Tests/Support/GIDataWriter.h"
#include "Platform/MediaLibrary/Tests/MediaFixtures.h"
#include "Tests/Support/MovieWriter.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Audio/Tests/Support/MixerTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/CommonStringTable.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/SerializedFileFormat.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoder.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"
#include "Tests/Support/ClipBuilder.h"
#include "Tests/Support/ControllerBuilder.h"
#include "Tests/Support/HumanoidBuilder.h"
#include "Runtime/Animator/rotavex/AvatarTransfer.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Tests/Support/ImageFixtures.h"
#include "Tests/Support/TtfBuilder.h"
#include "Runtime/Text/Font.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"
#include "Tools/ShaderBaker/ShaderBaker.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "fuzz/FuzzRenderer.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/TypeTreeFuzzShape.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace FuzzSeeds
{
// Root folder of the whole corpus, taken from the command line by main before the first seed
// function runs. Paths are built by appending "/" and a name to it, so it carries no trailing
// slash of its own and must be set before anything is saved.
std::string s_Out;
// Sticky result of the run: Fail sets it and nothing clears it, and main turns it into the exit
// code. A single failed seed therefore fails the run even when later seeds are written.
bool s_Failed = false;

// Reports a problem and returns, so that one run can list several broken seeds. It does not stop
// the caller: code that cannot go on without the failed value has to return, continue or skip on
// its own after calling it.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "orvan-fuzz-seeds: %s\n", what.c_str());
    s_Failed = true;
}

// Writes one input file exactly as given, with no lead byte added. Save and SaveText both end
// here. Only the target's own folder is made, one level deep, so s_Out must already exist.
void SaveRaw(const char* target, const std::string& name, const Bytes& bytes)
{
    const std::string folder = s_Out + "/" + target;
    // The result is ignored on purpose of the repeated calls: from the second seed of a target on,
    // the folder is already there and mkdir reports that as an error. If the folder truly could
    // not be made, the write below fails and is reported.
    mkdir(folder.c_str(), 0755);
    if (!WriteBytes(folder + "/" + name, bytes))
        Fail("cannot write " + folder + "/" + name);
}

// Puts the option byte in front, since many targets take byte 0 as their settings and the rest as
// the data. The stored file is one byte longer than what is passed in. Targets that read a whole
// file must go through SaveRaw, SaveText or WriteBytes instead, or their data would be shifted by
// one.
void Save(const char* target, const std::string& name, std::uint8_t lead, const Bytes& bytes)
{
    Bytes input;
    input.push_back(lead);
    input.insert(input.end(), bytes.begin(), bytes.end());
    SaveRaw(target, name, input);
}

// For targets whose input is plain text from byte 0. The bytes come from the view's length, so no
// terminating zero is written, while a zero inside the text would be kept.
void SaveText(const char* target, const std::string& name, std::string_view text)
{
    SaveRaw(target, name, Bytes(text.begin(), text.end()));
}

// Writes a fuzzer dictionary: one quoted token on each line, with bytes outside plain ASCII as
// \xNN. Entries are strings with a length rather than C strings, so tokens holding zero bytes,
// such as big-endian numbers, come through whole. For example CR LF becomes "\x0D\x0A".
void SaveDictionary(const char* target, const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries)
    {
        text += '"';
        // The loop variable is unsigned so that a byte such as 0xFF formats as two digits. As a
        // signed char it would be widened to a negative int, print as FFFFFFFF and be cut short by
        // the buffer.
        for (unsigned char c : entry)
        {
            // The longest form is a backslash, an x and two digits, which with the terminator
            // takes five of the eight bytes.
            char escaped[8];
            // Quote and backslash have a meaning inside a quoted token, so they are written in hex
            // too, as \x22 and \x5C. Left bare, a quote would end the token early.
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F)
                std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            else
                std::snprintf(escaped, sizeof(escaped), "%c", c);
            text += escaped;
        }
        text += "\"\n";
    }
    // The dictionary lies beside the target's folder and not in it, so that it is not picked up as
    // one of the corpus inputs.
    if (!WriteBytes(s_Out + "/" + target + ".dict", Bytes(text.begin(), text.end())))
        Fail(std::string("cannot write the dictionary of ") + target);
}
} // namespace FuzzSeeds

using namespace FuzzSeeds;

namespace
{

// Reads a whole file into memory. A file that cannot be opened gives an empty result, the same as
// an empty file, and nothing is reported here; the callers use it mostly on files this program has
// just written.
Bytes ReadFile(const std::string& path)
{
    Bytes bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        std::uint8_t buffer[4096];
        std::size_t got;
        // The last chunk is usually short, so only the bytes actually read are appended. A count
        // of zero ends the loop both at the end of the file and on a read error.
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return bytes;
}

// Makes an object of class T through the class registry, so the registry and the class list must
// be set up first. The cast holds because the ID asked for is T's own. The caller owns the object
// and has to destroy it, normally with DestroyObjectHighLevel after it has been written.
template <class T>
T* Make()
{
    return static_cast<T*>(Produce(T::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
}

// A kit package: one graph with an output of every generator; with two
// graphs, a second one named "second".
Bytes SubstanceSeedPackage(int graphs)
{
    using namespace SubstanceKit;
    Graph graph;
    graph.prototypeName = "Bricks";
    // Gives the first two components of the default the same value, which fills a one-part or a
    // two-part input alike: "$outputsize" gets 3 and 3. For the four-part "tint" the other two
    // components stay as InputDesc made them.
    auto input = [](std::uint32_t uid, const char* name, ValueType type, float value) {
        InputDesc desc;
        desc.uid = uid;
        desc.name = name;
        desc.type = type;
        desc.defaultValue[0] = desc.defaultValue[1] = value;
        return desc;
    };
    // The uids 1, 2, 3, 4, 7 and 8 are what the operands below refer to. The procedural material
    // seed also names input 4 as the identifier of its "cells" input, so changing a uid here means
    // changing it there.
    graph.inputs = {input(1, "$outputsize", ValueType::Int2, 3), input(2, "$randomseed", ValueType::Int1, 5),
                    input(3, "$time", ValueType::Float1, 0), input(4, "cells", ValueType::Int1, 2),
                    input(7, "tint", ValueType::Float4, 0.5f), input(8, "picture", ValueType::Image, 0)};
    auto fromInput = [](std::uint32_t uid) {
        Operand operand;
        operand.fromInput = true;
        operand.inputUID = uid;
        return operand;
    };
    // One output for each generator kind, with uid 100 + kind. Other seeds count on these numbers:
    // the procedural textures use 100 and 101, and the linked binaries pick 100 and 103.
    for (std::uint32_t kind = 0; kind < kGeneratorKindCount; ++kind)
    {
        OutputDesc output;
        output.uid = 100 + kind;
        output.usage = int(kind) + 1;
        output.generator = GeneratorKind(kind);
        // Operands are chosen by kind: kind 3 reads inputs 2 and 4, kind 4 reads the picture (8)
        // and the tint (7), and the other kinds read the tint twice. The third operand is the cell
        // count in each case, so every operand refers to an input declared above.
        output.operands[0] = fromInput(kind == 3 ? 2 : kind == 4 ? 8 : 7);
        output.operands[1] = fromInput(kind == 3 ? 4 : 7);
        output.operands[2] = fromInput(4);
        graph.outputs.push_back(output);
    }
    Package package;
    package.graphs.push_back(graph);
    if (graphs > 1)
    {
        // The first graph was copied into the package, so the local one can be reused. The second
        // graph keeps the same inputs but only the first output, so uid 100 occurs in both graphs.
        graph.prototypeName = "second";
        graph.outputs.resize(1);
        package.graphs.push_back(graph);
    }
    std::string error;
    // A package that does not validate is still written and returned after the report; the run
    // fails at its end through s_Failed, so callers need no check of their own.
    if (!ValidatePackage(package, error))
        Fail("substance seed package: " + error);
    const std::vector<std::uint8_t> bytes = WritePackage(package);
    return Bytes(bytes.begin(), bytes.end());
}

// One object of every class the data builder can make (any concrete class
// but the game object, its transform and the global managers, which the
// scenes above hold), made and reset as the builder makes it, in the newest
// layout with and without type trees.
void EveryClassSeeds()
{
    dynamic_array<int> classes(kMemTempAlloc);
    // The class list is asked for at run time, so a newly registered concrete class gets its seeds
    // without an entry here.
    CollectDerivedClassIDs(Object::kClassID, classes, ClassFilter::OnlyConcrete);
    int made = 0;
    for (int classID : classes)
    {
        if (IsClassDerivedFrom(classID, GlobalGameManager::kClassID) || classID == GameObject::kClassID ||
            IsClassDerivedFrom(classID, Transform::kClassID))
            continue;
        Object* object = Produce(classID, 0, kMemBaseObject, ObjectCreationMode::Default);
        // A class that cannot be made this way is passed over without an error. The count checked
        // after the loop catches the case where nothing at all was made.
        if (object == nullptr)
            continue;
        object->Reset();
        for (bool typeTrees : {true, false})
        {
            SerializedWriterOptions options;
            options.version = kMaxSerializedFileVersion;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            // The single object gets local identifier 1 in both calls; the declaration and the
            // object's data must carry the same number.
            writer.DeclareObject(*object, 1);
            writer.AddObject(*object, 1);
            // The "-tree" ending keeps the two files of a class apart, as otherwise the second
            // would overwrite the first. The lead byte is 1 because this target expects an odd
            // byte in front of a serialized file.
            Save("serializedfile", std::string("class-") + ClassIDToName(classID) + (typeTrees ? "-tree" : ""), 1,
                 writer.Build());
        }
        ++made;
        DestroyObjectHighLevel(object);
    }
    // An empty class list would otherwise pass unnoticed, since skipping a class is not an error.
    // This turns a broken registry setup into a failed run.
    if (made == 0)
        Fail("no class made a serialized file seed");
}

// Serialized files: byte 0 odd, then the file.
void SerializedFileSeeds()
{
    // Fourteen layouts, each in four variants with seven files, give 14 x 4 x 7 = 392 files before
    // the one-per-class seeds are added.
    const int kVersions[] = {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 6, 5, 3, 2};
    for (int version : kVersions)
    {
        for (int variant = 0; variant < 4; ++variant)
        {
            SerializedWriterOptions options;
            options.version = version;
            // Bit 0 of the variant turns type trees on and bit 1 selects big-endian order. Variant
            // 2 is thus big-endian without type trees, and its file for layout 17 ends in "17-2".
            options.typeTrees = (variant & 1) != 0;
            options.bigEndian = (variant & 2) != 0;
            const std::string suffix = std::to_string(version) + "-" + std::to_string(variant);

            SerializedFileWriter preloadWriter(options);
            PreloadData* preload = Make<PreloadData>();
            preload->SetName("seed");
            // The preload table lists itself among its assets, so that even this one-object file
            // holds a reference that resolves inside the file. The external file name and the
            // script type below fill two more tables of the header.
            preload->m_Assets.push_back(PPtr<Object>(preload));
            preload->m_Dependencies = {"one", "two"};
            preloadWriter.AddExternal("other.assets");
            preloadWriter.AddScriptType(1, 12000);
            preloadWriter.AddObject(*preload, 1);
            Save("serializedfile", "preload-" + suffix, 1, preloadWriter.Build());
            DestroyObjectHighLevel(preload);

            // A root with a child, each with its transform.
            GameObject& root = CreateGameObject("Root", {"Transform"});
            GameObject& child = CreateGameObject("Child", {"Transform"});
            // Parenting links the two transforms in both directions, which gives the file
            // references between objects. It has to happen before the objects are written, or the
            // stored scene would be two unrelated roots.
            if (!child.QueryTransform()->SetParent(root.QueryTransform(), TransformParentMode::LocalPositionStays))
                Fail("cannot parent the seed scene");
            const std::vector<Object*> objects = {&root, &child, root.QueryTransform(), child.QueryTransform()};
            SerializedFileWriter sceneWriter(options);
            // Two passes are needed because the objects refer to each other: a game object names
            // its transform, and the child's transform names its parent. Every object is declared
            // with its identifier before the first one is written, so a reference to a later
            // object already has a number. Identifiers are the index plus one: root 1, child 2,
            // their transforms 3 and 4. The other multi-object files below follow the same scheme.
            for (std::size_t i = 0; i < objects.size(); ++i)
                sceneWriter.DeclareObject(*objects[i], LocalIdentifierInFileType(i + 1));
            for (std::size_t i = 0; i < objects.size(); ++i)
                sceneWriter.AddObject(*objects[i], LocalIdentifierInFileType(i + 1));
            Save("serializedfile", "scene-" + suffix, 1, sceneWriter.Build());
            // The child is not destroyed on its own, as it hangs under the root since the
            // parenting above.
            DestroyGameObject(root);

            // An audio source on a game object, playing a clip of a resource.
            GameObject& player = CreateGameObject("Player", {"Transform", "AudioSource"});
            AudioClip* clip = Make<AudioClip>();
            clip->SetName("clip");
            // The clip holds no sound itself but names a range of another file: 1000 bytes from
            // offset 16, so bytes 16 to 1015 of clip.resource. That file is not made here.
            StreamedResource resource;
            resource.m_Source = "clip.resource";
            resource.m_Offset = 16;
            resource.m_Size = 1000;
            clip->SetResource(resource);
            clip->SetFormat(22050, 1, 16, 1.0f);
            AudioSource* source = player.QueryComponent<AudioSource>();
            source->SetClip(clip);
            source->GetRolloffCurve().AddKey(Keyframe(0.5f, 0.5f));
            // The list must hold each object that the others refer to. The source points at the
            // clip, so the clip is stored too, here with identifier 4, and the reference stays
            // within the file.
            const std::vector<Object*> audioObjects = {&player, player.QueryTransform(), source, clip};
            SerializedFileWriter audioWriter(options);
            for (std::size_t i = 0; i < audioObjects.size(); ++i)
                audioWriter.DeclareObject(*audioObjects[i], LocalIdentifierInFileType(i + 1));
            for (std::size_t i = 0; i < audioObjects.size(); ++i)
                audioWriter.AddObject(*audioObjects[i], LocalIdentifierInFileType(i + 1));
            Save("serializedfile", "audio-" + suffix, 1, audioWriter.Build());
            DestroyGameObject(player);
            // The clip is an asset and not a component, so it does not go with the game object. It
            // is destroyed last, after the source that refers to it.
            DestroyObjectHighLevel(clip);

            // A camera drawing into a render texture.
            GameObject& viewer = CreateGameObject("Viewer", {"Transform", "Camera"});
            RenderTexture* target = Make<RenderTexture>();
            target->SetName("target");
            Camera* camera = viewer.QueryComponent<Camera>();
            camera->SetOrthographic(true);
            camera->SetDepth(2.0f);
            // A viewport that covers the full height and the middle half of the width, from 0.25
            // to 0.75. Values like this and the settings around it differ from a plain full-screen
            // camera, so the stored fields are not all at rest.
            camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
            camera->SetTargetTexture(target);
            const std::vector<Object*> cameraObjects = {&viewer, viewer.QueryTransform(), camera, target};
            SerializedFileWriter cameraWriter(options);
            for (std::size_t i = 0; i < cameraObjects.size(); ++i)
                cameraWriter.DeclareObject(*cameraObjects[i], LocalIdentifierInFileType(i + 1));
            for (std::size_t i = 0; i < cameraObjects.size(); ++i)
                cameraWriter.AddObject(*cameraObjects[i], LocalIdentifierInFileType(i + 1));
            Save("serializedfile", "camera-" + suffix, 1, cameraWriter.Build());
            DestroyGameObject(viewer);
            DestroyObjectHighLevel(target);

            // A renderer drawing a material, statically batched, with the
            // scene's lightmap settings and their GI mapping.
            GameObject& drawn = CreateGameObject("Drawn", {"Transform"});
            // The component is asked for by class ID, which works only because main registers
            // FuzzRenderer before the class list is started.
            auto* renderer = static_cast<FuzzRenderer*>(AddComponent(drawn, FuzzRenderer::kClassID));
            Material* material = Make<Material>();
            material->SetName("material");
            // The two slots must exist before slot 0 can be filled. Slot 1 is left as the call
            // made it, so the file stores one set and one unset material reference.
            renderer->SetMaterialCount(2);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            renderer->SetSubsetIndex(1, 3);
            renderer->SetSortingOrder(-2);
            renderer->SetLightmapIndexWord(0x00000001u);
            LightmapSettings* lighting = Make<LightmapSettings>();
            lighting->GetLightmaps().resize_initialized(2, LightmapData());
            EnlightenSceneMapping& mapping = lighting->GetEnlightenSceneMapping();
            EnlightenRendererInformation rendererInfo;
            // The mapping refers to the renderer by instance ID, so the renderer has to be in the
            // same file's object list for this to become a local reference.
            rendererInfo.renderer = PPtr<Object>(renderer->GetInstanceID());
            mapping.m_Renderers.push_back(rendererInfo);
            EnlightenSystemInformation system;
            // One renderer entry was pushed above, and the system's size of 1 covers exactly that
            // entry. The lists below likewise get one element each, so that no array of the
            // mapping is stored empty.
            system.rendererSize = 1;
            mapping.m_Systems.push_back(system);
            mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation());
            mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 1, 1});
            mapping.m_Probesets.push_back(Hash128());
            RenderSettings* environment = Make<RenderSettings>();
            environment->m_Fog = true;
            environment->m_AmbientMode = RenderSettings::kAmbientTrilight;
            environment->m_SkyboxMaterial = PPtr<Material>(material);
            environment->m_AmbientProbe.m_Coefficients[9] = 0.5f;
            // The light is a second component on the same game object. It is stored as the seventh
            // object but needs no destruction of its own, since it goes with the game object
            // below.
            auto* light = static_cast<Light*>(AddComponent(drawn, Light::kClassID));
            light->GetWritableSharedData().m_Type = kLightSpot;
            light->GetWritableSharedData().m_CullingMask = 0x20u;
            light->SetIntensity(2.0f);
            // Identifiers follow this order: game object 1, transform 2, renderer 3, material 4,
            // lightmap settings 5, render settings 6, light 7. The material is referred to from
            // both the renderer and the render settings.
            const std::vector<Object*> drawnObjects = {&drawn,   drawn.QueryTransform(), renderer, material, lighting,
                                                       environment, light};
            SerializedFileWriter drawnWriter(options);
            for (std::size_t i = 0; i < drawnObjects.size(); ++i)
                drawnWriter.DeclareObject(*drawnObjects[i], LocalIdentifierInFileType(i + 1));
            for (std::size_t i = 0; i < drawnObjects.size(); ++i)
                drawnWriter.AddObject(*drawnObjects[i], LocalIdentifierInFileType(i + 1));
            Save("serializedfile", "renderer-" + suffix, 1, drawnWriter.Build());
            DestroyGameObject(drawn);
            DestroyObjectHighLevel(material);
            DestroyObjectHighLevel(lighting);
            DestroyObjectHighLevel(environment);

            // A procedural material with its package and two outputs, one
            // with baked pixels.
            SubstanceArchive* package = Make<SubstanceArchive>();
            package->SetName("package");
            package->SetPackageBytes(SubstanceSeedPackage(1));
            ProceduralTexture* diffuse = Make<ProceduralTexture>();
            diffuse->SetName("diffuse");
            diffuse->GetOutputDesc().Format = 1;
            // Both halves of the 64-bit number are 100, the uid of the package's first output; the
            // second texture uses 101 in the same way. The cast comes before the shift because
            // shifting a 32-bit value by 32 places is undefined.
            diffuse->GetOutputDesc().m_SubstanceTextureUID = std::uint64_t(100) << 32 | 100;
            // The 64 bytes are 4 x 4 pixels of 4 bytes each, and must agree with the sizes given
            // beside them. Only this texture gets baked pixels, so the file covers a texture with
            // and one without them.
            diffuse->SetBakedData(Bytes(64, 0x7F), TextureParameters{4, 4, 1, 4});
            ProceduralTexture* normal = Make<ProceduralTexture>();
            normal->SetName("normal");
            normal->GetOutputDesc().AlphaSource = 1;
            normal->GetOutputDesc().m_SubstanceTextureUID = std::uint64_t(101) << 32 | 101;
            ProceduralMaterial* procedural = Make<ProceduralMaterial>();
            procedural->SetName("procedural");
            procedural->SetPackage(package);
            procedural->SetTextureIDs({diffuse->GetInstanceID(), normal->GetInstanceID()});
            // The links run both ways: the material lists its textures, and each texture names its
            // material. This can only be done once all of them exist and have instance IDs.
            diffuse->SetSubstanceMaterialID(procedural->GetInstanceID());
            normal->SetSubstanceMaterialID(procedural->GetInstanceID());
            ProceduralMaterialData& data = procedural->GetSubstanceData();
            data.m_LoadingBehavior = int(ProceduralLoadingBehavior::LoadGenerate);
            data.m_Flags = kSubstanceAnimated | kSubstanceReadable;
            SubstanceInput cells;
            cells.name = "cells";
            cells.internalType = 4;
            // The identifier matches the uid of the "cells" input in the package made by
            // SubstanceSeedPackage, and the altered texture below is the uid of its first output,
            // so material, package and texture describe the same graph.
            cells.internalIdentifier = 4;
            cells.value.scalar[0] = 2;
            cells.flags = kSubstanceInputClamp;
            cells.minimum = 1;
            cells.maximum = 8;
            cells.alteredTexturesUID = {100};
            // Starts as a copy of the cells input, so it keeps the clamp, the limits 1 to 8 and
            // the altered texture; only the name, the kind and the list of choices are changed.
            // The picture input after it starts from fresh values instead.
            SubstanceInput style = cells;
            style.name = "style";
            style.type = kSubstanceInputTypeEnum;
            style.enumValues = {SubstanceEnumItem{0, "plain"}, SubstanceEnumItem{3, "bold"}};
            SubstanceInput picture;
            picture.name = "picture";
            picture.type = kSubstanceInputTypeTexture;
            picture.internalType = kSubstanceInternalTypeImage;
            data.m_Inputs = {cells, style, picture};
            const std::vector<Object*> proceduralObjects = {procedural, package, diffuse, normal};
            SerializedFileWriter proceduralWriter(options);
            for (std::size_t i = 0; i < proceduralObjects.size(); ++i)
                proceduralWriter.DeclareObject(*proceduralObjects[i], LocalIdentifierInFileType(i + 1));
            for (std::size_t i = 0; i < proceduralObjects.size(); ++i)
                proceduralWriter.AddObject(*proceduralObjects[i], LocalIdentifierInFileType(i + 1));
            Save("serializedfile", "procedural-" + suffix, 1, proceduralWriter.Build());
            // These four were made one by one and belong to no game object, so each has to be
            // destroyed here.
            for (Object* object : proceduralObjects)
                DestroyObjectHighLevel(object);

            // A game object playing a clip through an animation, one driven
            // by an animator with its controller, and a network view that
            // observes its transform.
            GameObject& actor = CreateGameObject("Actor", {"Transform", "Animation", "Animator", "NetworkView"});
            AnimationClip* walk = Make<AnimationClip>();
            walk->SetName("walk");
            walk->SetLegacy(true);
            Animation* animation = actor.QueryComponent<Animation>();
            // The same clip is both in the list and the default, and the controller below lists it
            // again, so several references in the file lead to one stored object.
            animation->SetClips({PPtr<AnimationClip>(walk)});
            animation->SetDefaultClip(walk);
            AnimatorController* controller = Make<AnimatorController>();
            controller->SetName("controller");
            // The constant is built in the controller's own allocator, since the controller takes
            // it over and keeps it after the builder is gone.
            controller->SetControllerConstant(ControllerBuilder().Build(controller->GetAllocator()));
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(walk));
            actor.QueryComponent<Animator>()->SetRuntimeAnimatorController(controller);
            NetworkView* view = actor.QueryComponent<NetworkView>();
            view->SetObserved(actor.QueryTransform());
            view->SetViewID(NetworkViewID::Scene(3, 1));
            view->SetStateSynchronization(NetworkView::kUnreliableBruteForce);
            // The animator is looked up again here because no pointer to it was kept. The clip and
            // the controller stand last, and are the two that must be destroyed separately after
            // the game object.
            const std::vector<Object*> actorObjects = {&actor, actor.QueryTransform(), animation,
                                                       actor.QueryComponent<Animator>(), view, walk, controller};
            SerializedFileWriter actorWriter(options);
            for (std::size_t i = 0; i < actorObjects.size(); ++i)
                actorWriter.DeclareObject(*actorObjects[i], LocalIdentifierInFileType(i + 1));
            for (std::size_t i = 0; i < actorObjects.size(); ++i)
                actorWriter.AddObject(*actorObjects[i], LocalIdentifierInFileType(i + 1));
            Save("serializedfile", "actor-" + suffix, 1, actorWriter.Build());
            DestroyGameObject(actor);
            DestroyObjectHighLevel(walk);
            DestroyObjectHighLevel(controller);
        }
    }
    // Called once, outside the loops, because it picks its layout and type-tree settings itself.
    EveryClassSeeds();
}

// Archives: byte 0 even, then the archive; with bit 0 set, the archive
// without the start of its header, which the target supplies.
void ArchiveSeeds()
{
    // A working folder for the packer's inputs and outputs. It is not a corpus and is removed
    // again at the end of the function.
    const std::string folder = s_Out + "/archive-inputs";
    mkdir(folder.c_str(), 0755);
    std::vector<ArchivePackInput> inputs;
    for (int i = 0; i < 3; ++i)
    {
        Bytes content;
        // The files are 3000, 6000 and 9000 bytes long, 18000 together: more than one chunk of
        // 4096 bytes, and well within one of 131072. Every seventh byte is the low byte of its
        // position and the rest is one repeated letter, which compresses well without being
        // constant.
        for (int j = 0; j < 3000 * (i + 1); ++j)
            content.push_back(std::uint8_t(j % 7 == 0 ? j : 'a' + i));
        const std::string path = folder + "/file" + std::to_string(i);
        if (!WriteBytes(path, content))
            Fail("cannot write " + path);
        // The name inside the archive and the path on disk are separate. The third file is stored
        // under "folder/", so that one entry has a path with a directory in it.
        inputs.push_back({i == 2 ? "folder/file" + std::to_string(i) : "file" + std::to_string(i), path});
    }
    // The literal is split after \x06 because a hex escape takes every hex digit that follows:
    // joined up, the 5 of the version text would be read as part of the escape.
    static const char kStart[] = "OrvanFS\0\0\0\0\x06" "5.x.x\0v";
    int made = 0;
    for (ArchivePackCompression compression : {ArchivePackCompression::Stored, ArchivePackCompression::Lz4})
    {
        for (ArchiveBlocksInfoPlacement placement : {ArchiveBlocksInfoPlacement::AfterHeader, ArchiveBlocksInfoPlacement::AtEnd})
        {
            for (std::uint64_t chunk : {std::uint64_t(4096), std::uint64_t(131072)})
            {
                // The three loops give eight archives, numbered 0 to 7 in the order compression,
                // placement, chunk size. Number 5, for instance, is LZ4 with the block list after
                // the header and large chunks.
                ArchivePackOptions options;
                options.outputPath = folder + "/packed" + std::to_string(made);
                options.inputs = inputs;
                options.compression = compression;
                options.placement = placement;
                options.chunkSize = chunk;
                std::string error;
                if (!PackArchive(options, &error))
                {
                    // After a failed pack the number is not raised, so the next archive reuses it
                    // and the names stay consecutive.
                    Fail("cannot pack: " + error);
                    continue;
                }
                const Bytes archive = ReadFile(options.outputPath);
                Save("archive", "packed-" + std::to_string(made), 0, archive);
                // The archive's number doubles as the option byte here, so the eight archives are
                // fed with eight different settings.
                Save("archiveconverter", "packed-" + std::to_string(made), std::uint8_t(made), archive);
                // The target's own start ends in a one-letter engine version:
                // the tail is what follows the packer's engine version.
                const std::size_t common = sizeof(kStart) - 2;
                // The array has 20 bytes with its terminator. Leaving off that and the one-letter
                // version gives 18: signature, format version and "5.x.x" with its zero. Only an
                // archive that begins with these same bytes can be cut into a tail that fits the
                // start the target supplies.
                if (archive.size() > common && std::memcmp(archive.data(), kStart, common) == 0)
                {
                    // Finds the zero that ends the packer's own engine version. The tail begins
                    // after it, so the version text itself is dropped; lead byte 1 tells the
                    // target to put its own start in front.
                    const auto tail = std::find(archive.begin() + std::ptrdiff_t(common), archive.end(), 0);
                    if (tail != archive.end())
                        Save("archive", "packed-tail-" + std::to_string(made), 1, Bytes(tail + 1, archive.end()));
                }
                // The packed file has already been read into memory. It is deleted at once, since
                // the folder can only be removed when it is empty.
                std::remove(options.outputPath.c_str());
                ++made;
            }
        }
    }
    for (const ArchivePackInput& input : inputs)
        std::remove(input.diskPath.c_str());
    rmdir(folder.c_str());
}

// Type trees: byte 0 the version index (and the swap bit), byte 1 even (the
// stored tree drives the reader), the tree, then the record's data.
void TypeTreeSeeds()
{
    // A record with most fields set away from their defaults, so that each kind of value leaves
    // visible bytes. Of the two inner records only the first has names, which puts a filled and an
    // empty array into the same data.
    Target target;
    target.count = 3;
    target.flag = true;
    target.level = 7;
    target.wide = -5;
    target.ratio = 0.25;
    target.title = "title";
    target.values = {1, 2, 3};
    target.inners.resize(2);
    target.inners[0].names = {"a", "bc"};
    target.table = {{1, "one"}, {2, "two"}};
    target.blob = {1, 2, 3, 4, 5};

    dynamic_array<std::uint8_t> data(kMemTempAlloc);
    {
        // The write has a fixed order: BeginWrite attaches the memory cache, the transfer runs,
        // and FinishWrite ends it. The inner block closes the writers before the bytes are used.
        // The same pattern is repeated for each stored object below.
        MemoryCacheWriter cache(data);
        StreamWriteTransfer transfer(kNoTransferInstructionFlags);
        transfer.GetCachedWriter().BeginWrite(&cache);
        transfer.Transfer(target, "Base");
        (void)transfer.GetCachedWriter().FinishWrite();
    }
    TypeTree tree(kMemTypeTree);
    // The tree is built from the same record, with the same name and flags as the write above. It
    // describes those bytes only as long as both transfers see the same fields.
    TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
    build.Transfer(target, "Base");

    // The index goes into bits 0 to 2 of the lead byte, so it must stay below 8, and the swap flag
    // is bit 3. Index 5 with swapping gives 5 | 8 = 13. Together the loops write 16 inputs.
    for (int index = 0; index < 8; ++index)
    {
        for (bool swap : {false, true})
        {
            dynamic_array<std::uint8_t> stored(kMemTempAlloc);
            // Only the tree is written in the swapped order. The record's data appended below is
            // the same in all sixteen inputs.
            WriteTypeTree(tree, stored, kTypeTreeFuzzVersions[index], swap);
            Bytes input = {std::uint8_t(0)};
            input.insert(input.end(), stored.begin(), stored.end());
            input.insert(input.end(), data.begin(), data.end());
            Save("typetree", "tree-" + std::to_string(kTypeTreeFuzzVersions[index]) + (swap ? "-swapped" : ""),
                 std::uint8_t(index | (swap ? 8 : 0)), input);
        }
    }
    // The class's own tree over the data.
    Bytes own = {std::uint8_t(1)};
    // An odd byte in second place selects the class's own tree, so no stored tree is put between
    // it and the data. The lead byte 7 below then means version index 7 without swapping.
    own.insert(own.end(), data.begin(), data.end());
    Save("typetree", "own-tree", 7, own);
}

// Splits the engine's table of built-in names into separate strings. The buffer holds them one
// after another, each ended by a zero, and an empty string or the buffer's size ends the walk.
std::vector<std::string> CommonStrings()
{
    std::vector<std::string> names;
    for (std::size_t at = 0; at < kCommonStringBufferSize && kCommonStringBuffer[at] != 0;)
    {
        names.emplace_back(kCommonStringBuffer + at);
        // Steps over the name and its zero: a name of four letters moves the position by five.
        // Without the extra one, the loop would land on the zero and take it for the end of the
        // table.
        at += names.back().size() + 1;
    }
    return names;
}

// Gives the four bytes of a number, highest first, as a string of exactly four characters. The
// brace list keeps zeros that a C string would stop at: 17 becomes 00 00 00 11 in hex.
std::string BigEndian32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

void Dictionaries()
{
    // Lengths are passed explicitly so that zeros inside and at the end of these constants stay
    // part of the tokens; "5.x.x" is given as 6 for its terminator. Both targets read the same
    // format and so share one list.
    for (const char* target : {"archive", "archiveconverter"})
        SaveDictionary(target, {std::string(kArchiveSignature, sizeof(kArchiveSignature)),
                               std::string(kArchiveSignatureWeb, sizeof(kArchiveSignatureWeb)),
                               std::string(kArchiveSignatureRaw, sizeof(kArchiveSignatureRaw)),
                               std::string(kArchiveSignatureLegacy, sizeof(kArchiveSignatureLegacy)),
                               BigEndian32(kArchiveFormatVersion), std::string("5.x.x", 6),
                               std::string(kOrvanVersionString, sizeof(kOrvanVersionString))});

    std::vector<std::string> serialized = CommonStrings();
    serialized.emplace_back(kOrvanVersionString, sizeof(kOrvanVersionString));
    // Adds the newest layout number and two older ones as they stand in a header, in big-endian
    // form, so that the fuzzer can jump between layouts.
    for (int version : {kMaxSerializedFileVersion, 9, 5})
        serialized.push_back(BigEndian32(std::uint32_t(version)));
    serialized.push_back("PPtr<Object>");
    serialized.push_back("other.assets");
    SaveDictionary("serializedfile", serialized);

    std::vector<std::string> typeTree = CommonStrings();
    for (const char* name : {"Target", "Inner", "StreamingInfo", "AABB", "ColorRGBA", "Vector3f"})
        typeTree.push_back(name);
    SaveDictionary("typetree", typeTree);

    // The quotes belong to the tokens, as JSON keys appear in the text with them. SaveDictionary
    // turns them into \x22, so they do not end the token.
    SaveDictionary("remotepayload", {"\"aps\"", "\"alert\"", "\"body\"", "\"show-view\"", "\"badge\"",
                                     "\"sound\"", "{", "}", "[", "]", ":", ",", "true", "false", "null"});

    SaveDictionary("gpuprogramdata", {"$Globals", "_MainTex", "_Color", "_MVP"});

    SaveDictionary("extractsection", {"#ifdef ", "#if ", "#endif", "#else", "VERTEX", "FRAGMENT", "GEOMETRY",
                                      "HULL", "DOMAIN", "\n", "\t"});
}

// Program texts: byte 0 gives the length of the chosen section name, which
// follows it; then the text.
void ExtractSectionSeeds()
{
    struct Seed
    {
        const char* file;
        const char* name;
        const char* text;
    };
    // Four cases of section matching: ordinary stages with a common part, blocks nested inside the
    // wanted one, a longer name that begins with the wanted one ahead of a name followed by a tab,
    // and a section whose inner and outer blocks are never closed.
    const Seed kSeeds[] = {
        {"stages", "VERTEX",
         "#version 300 es\nuniform vec4 _Color;\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = "
         "in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n"},
        {"nested", "FRAGMENT", "#ifdef FRAGMENT\n#if defined(X)\na\n#ifdef Y\nb\n#endif\n#endif\n#endif\nrest"},
        {"lookalike", "VERTEX", "#ifdef VERTEXLIGHT\nx\n#endif\n#ifdef VERTEX\ty\n#endif"},
        {"unclosed", "HULL", "common\n#ifdef HULL\nlayout(vertices = 3) out;\n#if A\n"},
    };
    for (const Seed& seed : kSeeds)
    {
        const std::string name = seed.name;
        Bytes bytes(name.begin(), name.end());
        bytes.insert(bytes.end(), seed.text, seed.text + std::strlen(seed.text));
        // The target takes this byte modulo 16 as the length of the name, so names must stay
        // shorter than 16 characters. The longest here, "FRAGMENT", has 8; a name of 16 would be
        // read as length 0 and become part of the text.
        Save("extractsection", seed.file, std::uint8_t(name.size()), bytes);
    }
}

// Remote-notification payloads: JSON text as it arrives, no lead byte.
void RemotePayloadSeeds()
{
    // The first payload has the usual kinds. The second has an alert that is itself a dictionary,
    // and fractions, booleans and null in another key. The third gives each known key a value of
    // an unusual kind, and adds a key that only begins like "aps".
    const std::pair<const char*, const char*> kSeeds[] = {
        {"plain", R"({"aps":{"alert":"Track ready","badge":3,"sound":"chime.caf"}})"},
        {"dictionary-alert", R"({"song":"intro","aps":{"alert":{"body":"Open","show-view":false}},"ids":[1,2.5,true,null]})"},
        {"odd-kinds", R"({"aps":{"alert":7,"badge":"5","sound":[]},"aps2":"x"})"},
    };
    const std::string folder = s_Out + "/remotepayload";
    // The folder is made here because the file is written directly with WriteBytes, which keeps
    // the JSON at byte 0. The other functions that avoid a lead byte do the same.
    mkdir(folder.c_str(), 0755);
    for (const auto& [name, text] : kSeeds)
        if (!WriteBytes(folder + "/" + name, Bytes(text, text + std::strlen(text))))
            Fail("cannot write " + folder + "/" + name);
}

// Web headers: a head length (in fours), a name length, the head, the name
// and the value (also the body).
void WebHeadersSeeds()
{
    struct Seed
    {
        const char* file;
        const char* head;
        const char* name;
        const char* value;
    };
    // The values cover quoting, a value continued on an indented line, a line break followed by
    // text that looks like another header, and a header name in lower case with an empty head. The
    // first head also repeats one header and has one with blanks only.
    const Seed kSeeds[] = {
        {"ok", "Status: HTTP/1.1 200 no error\nContent-Type: text/html\nX-A: 1\nX-A: 2\nX-Empty:  \n", "X-Custom",
         "\"quoted \\\" text\""},
        {"folded", "Status: HTTP/1.1 404 not found\r\nno colon\r\n", "X-Folded", "a\r\n b"},
        {"injected", "Location: /next\n", "X-Test", "a\r\nX-Injected: 1"},
        {"protected", "", "content-length", "12"},
    };
    const std::string folder = s_Out + "/web_headers";
    mkdir(folder.c_str(), 0755);
    for (const Seed& seed : kSeeds)
    {
        std::string head = seed.head;
        // The length byte counts in fours, so the head is padded with blanks up to the next
        // multiple of four. "Location: /next\n" has 16 characters and stays as it is, giving 4; an
        // empty head gives 0. One byte can describe at most 255 x 4 = 1020 characters.
        head.resize((head.size() + 3) / 4 * 4, ' ');
        // The order is fixed: head length in fours, name length in characters, then the head, the
        // name and the value. The value needs no length because it runs to the end of the input.
        Bytes bytes{std::uint8_t(head.size() / 4), std::uint8_t(std::strlen(seed.name))};
        bytes.insert(bytes.end(), head.begin(), head.end());
        bytes.insert(bytes.end(), seed.name, seed.name + std::strlen(seed.name));
        bytes.insert(bytes.end(), seed.value, seed.value + std::strlen(seed.value));
        if (!WriteBytes(folder + "/" + seed.file, bytes))
            Fail("cannot write " + folder + "/" + seed.file);
    }
    SaveDictionary("web_headers", {"Status: HTTP/1.1 ", "\r\n", "\n", ": ", "\"", "\\", "Content-Length",
                                   "Location", "X-Orvan-Version", "(", ")"});
}

// Download headers: the block length (in fours), the block, the body.
void DownloadHeadersSeeds()
{
    struct Seed
    {
        const char* file;
        const char* block;
        const char* body;
    };
    // The blocks differ in their line ends (CR LF, LF and CR alone), in how the charset is written
    // (quoted, upper case, unknown) and in having no content type at all. The bodies hold bytes
    // whose meaning depends on the charset, such as 0xE4 and 0xC3 0xA4.
    const Seed kSeeds[] = {
        {"latin1", "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=\"ISO-8859-1\"\r\n", "a\xE4"},
        {"utf8-params", "HTTP/1.0 200 OK\nContent-Type: text/html; CHARSET=utf-8; format=flowed\n", "a\xC3\xA4"},
        {"unknown", "Content-Type: text/plain; charset=no-such-set\rX-A: 1\rx-a: 2\r", "\xFF\xFE"},
        {"no-type", "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n", "plain"},
    };
    for (const Seed& seed : kSeeds)
    {
        std::string block = seed.block;
        // Padded to a multiple of four for the same reason as the web headers. The two cookie
        // lines take 34 characters, which become 36 and a length byte of 9.
        block.resize((block.size() + 3) / 4 * 4, ' ');
        Bytes bytes(block.begin(), block.end());
        bytes.insert(bytes.end(), seed.body, seed.body + std::strlen(seed.body));
        Save("download_headers", seed.file, std::uint8_t(block.size() / 4), bytes);
    }
    SaveDictionary("download_headers", {"HTTP/", ": ", "\r\n", "Content-Type", "charset=", "\"", "'", ";",
                                        "utf-8", "iso-8859-1", "us-ascii", "windows-1252", "utf-16"});
}

// GPU program records: everything after the check word.
void GpuProgramSeeds()
{
    ByteBuilder minimal;
    minimal.I32(1).U32(0).U32(0).U32(0);
    minimal.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    // This format has no option byte. The record's own first byte is passed as the lead and the
    // rest as the data, so Save puts the record together again unchanged.
    Save("gpuprogramdata", "minimal", minimal.Get()[0], Bytes(minimal.Get().begin() + 1, minimal.Get().end()));

    ByteBuilder full;
    full.I32(7).U32(0).U32(0).U32(0);
    // Each list is a count followed by its entries, so adding an entry means raising the count in
    // front of it. Here the 2 stands for the two keywords.
    full.U32(2).String("FUZZ_A").String("FUZZ_B");
    // Six single bytes do not end on a four-byte boundary, so the record is padded before the next
    // 32-bit value.
    full.U32(6).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).Align();
    full.U32(0x100).U32(2).U32(0).U32(0).U32(3).U32(5);
    // Two named blocks follow, each with a count of 1 in front of its single parameter: _Color in
    // the first, _MVP in the second. The counts nest, so a parameter added to a block changes that
    // block's count and not the 2 here.
    full.U32(2);
    full.String("$Globals").U32(0).U32(1);
    full.String("_Color").U32(0).U32(1).U32(4).U32(0).U32(0).U32(16);
    full.String("PerDraw").U32(128).U32(1);
    full.String("_MVP").U32(0).U32(4).U32(4).U32(1).U32(0).U32(64);
    full.U32(2);
    full.String("_MainTex").U32(0).U32(1).U32(0x00000305);
    full.String("PerDraw").U32(1).U32(4).U32(0);
    Save("gpuprogramdata", "full", full.Get()[0], Bytes(full.Get().begin() + 1, full.Get().end()));
}

// Demo shaders: properties of every kind, fixed-function state, texture
// stages, stencil, fog, grab and use passes, and GLSL sub-programs.
void QuillmarkSeeds()
{
    // Each entry is a file name and the source text stored under it. The second shader reaches
    // constructs that the first lacks, such as a category, material and fog blocks, texture
    // stages, a grab pass and a use pass that names the first shader's pass.
    static const char* const kDemos[][2] = {
        {"unlit", "Shader \"Demo/Unlit\" {\n"
                  "Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) [NoScaleOffset] _MainTex (\"Base\", 2D) = "
                  "\"white\" {} _Cutoff (\"Cutoff\", Range(0, 1)) = 0.5 }\n"
                  "SubShader { Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" } LOD 100\n"
                  "Pass { Name \"BASE\" Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off ColorMask RGB\n"
                  "Program \"vp\" { SubProgram \"gles3 \" { Keywords { \"FOG_ON\" } Bind \"vertex\" Vertex "
                  "Vector 0 [_Color] SetTexture 0 [_MainTex] 2D 0 \"#version 300 es\n#ifdef VERTEX\nvoid main() "
                  "{}\n#endif\n\" } }\n"
                  "Program \"fp\" { SubProgram \"gles3 \" { \"#version 300 es\" } } } }\n"
                  "Fallback \"Diffuse\" }\n"},
        {"fixed", "// fixed function\nShader \"Demo/Fixed\" { Category { Tags { \"Queue\" = \"Geometry+1\" }\n"
                  "Lighting On Material { Diffuse [_Color] Ambient (0.2, 0.2, 0.2) }\n"
                  "SubShader { Fog { Mode Linear Color (0, 0, 0, 0) Range 1, 10 }\n"
                  "Stencil { Ref 1 Comp Equal Pass Replace ZFailBack Keep }\n"
                  "Pass { ZTest LEqual AlphaTest Greater [_Cutoff] BindChannels { Bind \"vertex\", vertex Bind "
                  "\"texcoord\", texcoord0 }\n"
                  "SetTexture [_MainTex] { constantColor (1, 1, 1, 0.5) combine texture * primary double, texture "
                  "alpha * constant }\n"
                  "SetTexture [_Detail] { combine previous lerp (texture) texture } }\n"
                  "GrabPass { \"_Grabbed\" } UsePass \"Demo/Unlit/BASE\" } }\n"
                  "/* nested /* comment */ here */\n#LINE 40\n}\n"},
    };
    // The shader text starts at byte 0 of the file, so Save with its lead byte is not used.
    const std::string folder = s_Out + "/quillmark";
    mkdir(folder.c_str(), 0755);
    for (const auto& demo : kDemos)
        if (!WriteBytes(folder + "/" + demo[0], Bytes(demo[1], demo[1] + std::strlen(demo[1]))))
            Fail("cannot write " + folder + "/" + demo[0]);
}
} // namespace

// Sound files: a short WAV of each sample width, and the starts of an MPEG
// and an Ogg stream (the fuzzer grows the rest). Byte 0 seeds the reads.
void AudioSeeds()
{
    // Builds a complete WAV of four frames from the format tag (1 is integer PCM, 3 is float), the
    // sample width and the channel count. The sizes in the header are derived from these, so each
    // file agrees with itself.
    auto wav = [](unsigned tag, unsigned bits, unsigned channels) {
        Bytes out;
        // Writes a number with its lowest byte first, as RIFF files need, independent of the byte
        // order of the machine.
        auto put = [&](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        // Bytes of one frame over all channels: 16 bits and two channels give 2 x 2 = 4.
        const unsigned frameBytes = bits / 8 * channels;
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size counts what follows its own field: 36 bytes of headers and the samples.
        // With 4-byte frames that is 36 + 16 = 52, in a file of 60 bytes.
        put(36 + frameBytes * 4, 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4);
        put(tag, 2);
        put(channels, 2);
        put(22050, 4);
        put(22050 * frameBytes, 4);
        put(frameBytes, 2);
        put(bits, 2);
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        put(frameBytes * 4, 4);
        // A rising pattern that wraps at 256, so that neighbouring samples differ.
        for (unsigned i = 0; i < frameBytes * 4; ++i)
            out.push_back(static_cast<std::uint8_t>(i * 37));
        return out;
    };
    Save("wav", "pcm8", 1, wav(1, 8, 1));
    Save("wav", "pcm16", 2, wav(1, 16, 2));
    Save("wav", "pcm24", 3, wav(1, 24, 1));
    Save("wav", "float", 4, wav(3, 32, 2));
    Bytes mpeg = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
    // With the four header bytes these 413 filler bytes make 417, placed after the ten bytes of
    // the ID3 header.
    mpeg.resize(mpeg.size() + 413, 0x55);
    Save("mpeg", "frame", 7, mpeg);
    Bytes ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 30,
                 1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 0, 0xFA, 0, 0, 0, 0, 0, 0,
                 0xB8, 1};
    Save("vorbis", "header", 9, ogg);
    SaveDictionary("wav", {"RIFF", "WAVE", "fmt ", "data", "LIST", "\xFE\xFF"});
    SaveDictionary("mpeg", {"ID3", "\xFF\xFB", "\xFF\xF3", "Xing", "Info", "LAME", "TAG"});
    SaveDictionary("vorbis", {"OggS", "\x01vorbis", "\x03vorbis", "\x05vorbis"});
}

// Mixer layout records: byte 0 the options (see the target), then the record.
void MixerLayoutSeeds()
{
    TestMixerLayout layout;
    TestMixerSnapshot snapshot;
    for (std::int32_t g = 0; g < 4; ++g)
    {
        TestMixerGroup group;
        // Makes a small tree: group 0 has no parent, groups 1 and 2 lie under 0, and group 3 lies
        // under 1. A parent has a lower index than its children.
        group.parent = g == 0 ? -1 : (g - 1) / 2;
        // Parameters are indices into the snapshot's values. Each group takes two, 2g and 2g + 1,
        // and the insertion below adds its two values in the same step; group 3 thus uses entries
        // 6 and 7.
        group.volumeParameter = static_cast<std::uint32_t>(2 * g);
        group.pitchParameter = static_cast<std::uint32_t>(2 * g + 1);
        group.solo = g == 2;
        group.name = "Group" + std::to_string(g);
        layout.groups.push_back(group);
        snapshot.values.insert(snapshot.values.end(), {-3.0f, 1.0f});
    }
    // After the eight group values these seven take the places 8 to 14, which are the indices the
    // duck effect lists below. Adding a group would move them, and the effect's list would have to
    // follow.
    snapshot.values.insert(snapshot.values.end(), {-10.0f, 2.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f});
    snapshot.transitionType = 1;
    // The two override lists run in parallel: the type in one belongs to the parameter at the same
    // place in the other, here value 0, the first group's volume.
    snapshot.overrideTypes = {4};
    snapshot.overrideParameters = {0};
    layout.snapshots = {snapshot, snapshot};
    // The snapshots start as copies; changing the first group's volume gives a transition between
    // them something to move.
    layout.snapshots[1].values[0] = -80.0f;
    auto effect = [](std::int32_t kind, std::uint32_t group) {
        TestMixerEffect made;
        made.kind = kind;
        made.group = group;
        return made;
    };
    TestMixerEffect duck = effect(kMixerEffectDuckVolume, 1);
    duck.parameters = {8, 9, 10, 11, 12, 13, 14};
    TestMixerEffect send = effect(kMixerEffectSend, 2);
    send.sendTarget = 0;
    send.wetLevelParameter = 2;
    TestMixerEffect native = effect(1000, 3);
    native.wetLevelParameter = 4;
    native.linkedEffect = 0;
    layout.effects = {duck, send, effect(kMixerEffectReceive, 3), effect(kMixerEffectEmbeddedFader, 2), effect(-1, 0),
                      native};
    layout.effectNames = {"Echo"};
    layout.sideChainBuffers = 2;
    layout.exposedParameters = {6};
    auto save = [](const char* name, std::uint8_t options, const TestMixerLayout& made) {
        // Build returns 64-bit words, so the byte length is eight times their count. The bytes are
        // copied as they lie in memory while the words are still alive.
        const std::vector<std::uint64_t> words = made.Build();
        const std::uint8_t* begin = reinterpret_cast<const std::uint8_t*>(words.data());
        Save("mixerlayout", name, options, Bytes(begin, begin + words.size() * 8));
    };
    save("full", 0, layout);
    save("suspending", 3, layout);
    // The smallest layout: only the root group, whose parameters 0 and 1 match the two values of
    // its single snapshot. It has no effects and no exposed parameters.
    TestMixerLayout single;
    single.groups = {layout.groups[0]};
    single.snapshots = {TestMixerSnapshot{{0.0f, 1.0f}}};
    save("single", 1, single);
}

// Movie: byte 0 the time range, then the file.
void MovieSeeds()
{
    const std::string path = s_Out + "/movie-seed.mkv";
    TestMovie movie;
    movie.width = 8;
    movie.height = 6;
    movie.frames = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // WriteTestMovie returns an error text, so an empty string means success.
    if (!WriteTestMovie(path, movie).empty())
        Fail("cannot make the movie seed");
    const Bytes plain = ReadFile(path);
    // Only the sound is added; size and frames stay, and the same path is overwritten. This is why
    // the first movie is read into memory before the second is written.
    movie.audio = true;
    if (!WriteTestMovie(path, movie).empty())
        Fail("cannot make the movie seed with sound");
    const Bytes sound = ReadFile(path);
    std::remove(path.c_str());
    Save("movie", "whole", 0, plain);
    // The same file as "whole" with a different lead byte, which makes the target start its time
    // range at the second frame.
    Save("movie", "second-frame", 1, plain);
    Save("movie", "sound", 0, sound);
    // The file's and the segment's element ids, the document type and the
    // codec ids.
    SaveDictionary("movie", {"\x1a" "\x45\xdf\xa3", "\x18\x53\x80\x67", "matroska", "V_FFV1", "A_PCM/INT/LIT"});
}

// Media library: byte 0 the song's extension, two little-endian lengths, a
// library.json, an .m3u and a tagged song (see the target). Export: byte 0
// odd for MP3, even for WAV, then the file.
void MediaSeeds()
{
    const std::string mp3Path = s_Out + "/media-seed.mp3";
    const std::string wavPath = s_Out + "/media-seed.wav";
    const std::vector<float> tone = MediaTest::Tone(440.0f, 22050, 2048, 2, 0.5f);
    std::vector<std::int16_t> pcm(2048);
    // The tone has two values for each frame, left and right in turn. Taking every second one
    // gives the mono samples of the WAV: the last, frame 2047, comes from entry 4094 of 4096.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(tone[2 * i] * 32767.0f);
    // The order matters: the tags are written into the MP3 that the first call makes. The title
    // holds a quote and the artist a run of bars, characters a consumer of tag text might treat as
    // its own syntax.
    if (!MediaTest::WriteMp3(mp3Path, tone, 22050, 2) || !MediaTest::WriteWav16(wavPath, pcm, 22050, 1) ||
        !MediaTest::WriteTags(mp3Path, {"T\"itle", "A|||rtist", "Album", "Genre", "Composer"}))
        Fail("cannot make the media seeds");
    const Bytes mp3 = ReadFile(mp3Path);
    const Bytes wav = ReadFile(wavPath);
    std::remove(mp3Path.c_str());
    std::remove(wavPath.c_str());
    Save("export", "mp3", 1, mp3);
    Save("export", "wav", 2, wav);

    const std::string json = R"({"sub/song.mp3": {"protected": false, "readable": true, "exportable": false}})";
    // The playlist names a song beside it, one reached through the parent folder and one two
    // folders up, next to the usual first line.
    const std::string list = "#EXTM3U\nsong.mp3\n../sub/song.mp3\n../../outside.mp3\n";
    // Packs the parts with two 16-bit lengths, low byte first: the JSON text of 77 characters is
    // stored as 77, 0. Either text must stay below 65536 bytes. The song has no length and runs to
    // the end, and Save adds the extension byte in front.
    const auto library = [&](const Bytes& song) {
        Bytes out = {static_cast<std::uint8_t>(json.size()), static_cast<std::uint8_t>(json.size() >> 8),
                     static_cast<std::uint8_t>(list.size()), static_cast<std::uint8_t>(list.size() >> 8)};
        out.insert(out.end(), json.begin(), json.end());
        out.insert(out.end(), list.begin(), list.end());
        out.insert(out.end(), song.begin(), song.end());
        return out;
    };
    Save("medialibrary", "mp3", 0, library(mp3));
    Save("medialibrary", "wav", 1, library(wav));
    SaveDictionary("medialibrary", {"protected", "readable", "exportable", "true", "false", "#EXTM3U", "ID3", "TIT2",
                                    "TPE1", "TCOM", "RIFF", "LIST", "INFO"});
    SaveDictionary("export", {"RIFF", "WAVE", "fmt ", "data", "\xFF\xFB", "\xFF\xF3", "Xing", "Info", "LAME"});
}

// Stored textures: byte 0 the device options (see the target), then the
// object as the texture writes it.
void TextureObjectSeeds()
{
    struct Seed
    {
        const char* name;
        int width, height;
        TextureFormat format;
        int flags;
        std::uint8_t options;
    };
    // The sizes are chosen around the formats. The 6 x 10 DXT1 texture does not fill its 4 x 4
    // blocks and needs 2 x 3 of them, and the small levels of a chain are narrower than a block
    // too.
    const Seed seeds[] = {
        {"rgba-chain", 16, 16, TextureFormat::RGBA32, kTextureCreateMipChain, 0x20},
        {"rgb565-npot", 20, 12, TextureFormat::RGB565, 0, 0x00},
        {"alpha-npot-chain", 12, 5, TextureFormat::Alpha8, kTextureCreateMipChain, 0x02},
        {"dxt1-odd", 6, 10, TextureFormat::DXT1, kTextureCreateMipChain, 0x00},
        {"etc-large", 128, 128, TextureFormat::ETC1_RGB8, kTextureCreateMipChain, 0x08},
        {"float-single", 8, 8, TextureFormat::ARGBFloat, 0, 0x04},
    };
    // Writes the texture's stored form as a seed and destroys it.
    auto save = [](Object* texture, const char* name, std::uint8_t options) {
        // Takes ownership of the object: it is destroyed at the end, so the callers must not use
        // the pointer after this call.
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            texture->TransferStreamedWrite(transfer);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        Save("textureobjects", name, options, Bytes(data.begin(), data.end()));
        DestroyObjectHighLevel(texture);
    };
    for (const Seed& seed : seeds)
    {
        Texture2D* texture = Make<Texture2D>();
        if (!texture->InitTexture(seed.width, seed.height, seed.format, seed.flags, 1, -1, nullptr))
        {
            Fail(std::string("cannot make texture seed ") + seed.name);
            continue;
        }
        save(texture, seed.name, seed.options);
    }

    // Byte 0 bits 6-7: cube map, array, volume (on a device that has them).
    GetGraphicsCaps().has2DArrayTexture = true;
    // These capabilities are global and are not put back afterwards, so the seed functions that
    // run later see them too.
    GetGraphicsCaps().has3DTexture = true;
    GetGraphicsCaps().maxTextureArraySlices = 256;
    Cubemap* cube = Make<Cubemap>();
    if (!cube->InitTexture(8, 8, TextureFormat::RGBA32, kTextureCreateMipChain, 1, -1, nullptr))
        Fail("cannot make the cube map seed");
    save(cube, "cube-chain", 0x40);
    Texture2DArray* array = Make<Texture2DArray>();
    if (!array->InitTexture(8, 4, 3, TextureFormat::RGBA32, true))
        Fail("cannot make the array seed");
    // The kind sits in the top two bits of the lead byte: 0x40 is the cube map, 0x80 the array and
    // 0xC0 the volume. The plain textures above keep both bits clear.
    save(array, "array-chain", 0x80);
    Texture3D* volume = Make<Texture3D>();
    if (!volume->InitTexture(4, 4, 4, TextureFormat::ARGB32, false))
        Fail("cannot make the volume seed");
    save(volume, "volume", 0xC0);

    // Byte 0 0xC8: a sprite, a quad of two triangles trimmed out of an atlas
    // and packed rotated.
    Sprite* sprite = Make<Sprite>();
    sprite->m_Rect = Rectf(0, 0, 16, 8);
    sprite->m_Border = Vector4f(2, 2, 2, 2);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.textureRect = Rectf(1, 1, 14, 6);
    rd.textureRectOffset = Vector2f(1, 1);
    // The value 4 is placed above the two lowest bits, which gives 16 and leaves those two bits
    // clear.
    rd.settingsRaw = 4u << 2;
    // These numbers tie the vertices to the atlas rectangle: -0.07 x 100 + 8 = 1 and 0.07 x 100 +
    // 8 = 15 across, -0.03 x 100 + 4 = 1 and 0.03 x 100 + 4 = 7 upwards. That is the rectangle at
    // 1, 1 of size 14 x 6 set above.
    rd.uvTransform = Vector4f(100, 8, 100, 4);
    if (SharedSpriteRenderData* shared = rd.GetSharedRenderData())
    {
        for (const Vector3f& pos : {Vector3f(-0.07f, -0.03f, 0), Vector3f(0.07f, -0.03f, 0),
                                    Vector3f(0.07f, 0.03f, 0), Vector3f(-0.07f, 0.03f, 0)})
            shared->vertices.push_back(SpriteVertex{pos, Vector2f()});
        // Two triangles, 0-1-2 and 2-3-0, share the diagonal between corners 0 and 2, so four
        // vertices are enough.
        for (std::uint16_t index : {0, 1, 2, 2, 3, 0})
            shared->indices.push_back(index);
    }
    save(sprite, "sprite-rotated", 0xC8);
}

// Fonts: generated TrueType files (one face, a styled one, a collection)
// as font data; a bitmap and a dynamic font's stored forms; markup texts.
void FontSeeds()
{
    TtfFace plain = MakeRectangleFace("Seed Face");
    TtfFace bold = plain;
    bold.bold = true;
    bold.style = "Bold";
    TtfFace nameless = MakeRectangleFace("");
    // The lead bytes follow the bit layout of the font face target. 0x40 is mode 0 at 8 + 4 x 4 =
    // 24 pixels, 0x32 is mode 2 at 20, 0x08 asks for italic at 8 and 0x21 is mode 1 at 16. None of
    // them sets the bold bit, so the bold face is reached through the file itself.
    Save("font_face", "plain", 0x40, BuildTrueTypeFont(plain));
    Save("font_face", "bold-mono", 0x32, BuildTrueTypeFont(bold));
    Save("font_face", "nameless-italic", 0x08, BuildTrueTypeFont(nameless));
    Save("font_face", "collection", 0x21, BuildTrueTypeCollection({plain, bold}));

    using TextRenderingPrivate::Font;
    // Writes the font in this machine's byte order, which is why the lead byte is 0: the target
    // would read the swapped order if bit 0 were set. The font is destroyed afterwards.
    auto save = [](Font* font, const char* name) {
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            font->TransferStreamedWrite(transfer);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        Save("font_transfer", name, 0, Bytes(data.begin(), data.end()));
        DestroyObjectHighLevel(font);
    };
    Font* bitmap = Make<Font>();
    bitmap->SetFontSize(12);
    bitmap->SetAsciiStartOffset(32);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        CharacterInfo info;
        info.index = i;
        // The four characters lie side by side, each a quarter of the texture wide: character 3
        // spans 0.75 to 1.0. The vertex rectangle has a negative height, so it extends downwards
        // from its start.
        info.uv = Rectf(0.25f * float(i), 0.0f, 0.25f, 0.5f);
        info.vert = Rectf(0.0f, 0.0f, 6.0f, -12.0f);
        info.advance = 7.0f;
        bitmap->GetCharacterRects().push_back(info);
    }
    bitmap->GetKerningValues()[{std::uint16_t('A'), std::uint16_t('V')}] = -1.0f;
    save(bitmap, "bitmap");
    Font* dynamic = Make<Font>();
    dynamic->SetConvertCase(Font::kDynamicConvertCase);
    dynamic->SetFontSize(16);
    const Bytes file = BuildTrueTypeFont(plain);
    // The stored dynamic font carries the whole generated file, so the target can open its faces
    // from the font's own bytes; no installed font is needed.
    dynamic->GetFontData().assign(reinterpret_cast<const char*>(file.data()),
                                  reinterpret_cast<const char*>(file.data()) + file.size());
    dynamic->GetFontNames().push_back("Seed Face");
    save(dynamic, "dynamic");

    // Turns ASCII markup into 16-bit characters with the low byte first, by adding a zero after
    // each byte: "b" becomes 62 00 in hex. This works for plain ASCII only, since a multi-byte
    // character would be split into several.
    auto text = [](const char* markup) {
        Bytes bytes;
        for (const char* c = markup; *c != '\0'; ++c)
        {
            bytes.push_back(std::uint8_t(*c));
            bytes.push_back(0);
        }
        return bytes;
    };
    auto saveText = [&](const char* name, const char* markup) {
        const Bytes bytes = text(markup);
        const std::string folder = s_Out + "/richtext";
        mkdir(folder.c_str(), 0755);
        if (!WriteBytes(folder + "/" + name, bytes))
            Fail("cannot write " + folder + "/" + name);
    };
    saveText("nested", "<b><i>bold <color=#ff000080>red</color></i></b>");
    saveText("quad", "a<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>b");
    saveText("sizes", "<size=30>big <material=2>m</material></size>");
    // The tags close in the wrong order, in contrast to the properly nested seed above.
    saveText("crossed", "<b><i>x</b></i>");
    SaveDictionary("richtext", {"<b>", "</b>", "<i>", "</i>", "<color=", "</color>", "<size=", "</size>",
                                "<material=", "</material>", "<quad ", "x=", "y=", "width=", "height=", "#"});
}

// Text assets for the reader: a localisation table, a key = value list and
// lines with every kind of break, as whole files.
void TextAssetReaderSeeds()
{
    const std::string folder = s_Out + "/textassetreader";
    mkdir(folder.c_str(), 0755);
    // The table has a comma, doubled quotes and a line break inside quoted cells, and an escaped
    // \n as two characters. The pairs have a repeated key, an empty key and a doubled equals sign.
    // The last text mixes CR, LF and empty lines and ends without a break.
    const std::pair<const char*, const char*> texts[] = {
        {"table", "KEY,English,Deutsch\r\nhello,\"Hello, you\",Hallo\r\nquote,\"say \"\"hi\"\"\",\r\n"
                  "multi,\"one\r\ntwo\",zwei\\nlines\n"},
        {"pairs", "// comment\nTitle = Hello\nMulti = a\\nb\nTwice = 1\nTwice = 2\n= lonely\nkey==value\n"},
        {"breaks", "\t\x01 lead\r\rlone\n\nlast"},
    };
    for (const auto& [name, text] : texts)
    {
        if (!WriteBytes(folder + "/" + name, Bytes(text, text + std::strlen(text))))
            Fail("cannot write " + folder + "/" + name);
    }
    SaveDictionary("textassetreader", {"\"", "\"\"", ",", "=", "//", "\\n", "\r\n", "\n", "\t"});
}

// Localisation tables: byte 0 where the first table ends (see the target),
// then a table loaded fresh and one merged into it.
void LocalizationSeeds()
{
    const std::string folder = s_Out + "/localization";
    mkdir(folder.c_str(), 0755);
    const std::string first = "KEY,English,Deutsch\nhello,Hello,Hallo\nhello Mobile,Hi,\"Hallo, du\"\nshort,Short\n";
    const std::string second = "KEY,Francais,English\nhello,Bonjour\nnew,Nouveau,New,extra\n";
    const std::pair<const char*, std::string> inputs[] = {
        {"replace-then-merge", first + second},
        {"twice-named", "KEY,English,English\nhello,a,b\n" + second},
    };
    for (const auto& [name, text] : inputs)
    {
        // The byte marks where the second table begins. It is 78 for the first input, and 30 for
        // the other: 20 characters of its heading line and 10 of its one row. The 30 must be
        // changed with that text, and the first table must stay under 256 bytes to fit.
        Bytes bytes(1, std::uint8_t(name[0] == 'r' ? first.size() : 30));
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (!WriteBytes(folder + "/" + name, bytes))
            Fail("cannot write " + folder + "/" + name);
    }
    SaveDictionary("localization", {"KEY,", "\"", ",", "\n", " Mobile", "English"});
}

// Image files: byte 0 the load options (see the target), then the file.
void ImageDecodeSeeds()
{
    for (TextureFormat format : {TextureFormat::RGB24, TextureFormat::RGBA32})
    {
        // The pattern runs over the bytes of a row and not its pixels, so the same loop serves
        // three and four channels. The odd size of 23 x 17 is not a multiple of a compression
        // block.
        Image image(23, 17, format);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < image.GetRowBytes(); ++x)
                image.GetRowPtr(y)[x] = std::uint8_t(x * 7 + y * 13);
        dynamic_array<std::uint8_t> png(kMemTempAlloc);
        if (!EncodeImageToPNG(image, png))
            Fail("cannot encode a PNG seed");
        const std::string name = format == TextureFormat::RGB24 ? "encoded-rgb" : "encoded-rgba";
        Save("imagedecode", name, 0x00, Bytes(png.begin(), png.end()));
        Save("imagedecode", name + "-dxt-mips", 0x05, Bytes(png.begin(), png.end()));
    }
    for (const PngCase& png : MakePngCases())
    {
        const Bytes file = WritePngFile(png.fixture);
        if (file.empty())
            Fail(std::string("cannot write PNG seed ") + png.name);
        Save("imagedecode", std::string("png-") + png.name, 0x02, file);
    }
    // Filled row by row with 40 x 56 pixels, in the order and size that the JPEG writer is told
    // below. The first two channels reach at most 220 and 234 and so do not wrap.
    Bytes rgba;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 56; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 4), std::uint8_t(y * 6), std::uint8_t(x ^ y), 255});
    const Bytes jpeg = WriteJpegFile(56, 40, rgba, 80);
    if (jpeg.empty())
        Fail("cannot write a JPEG seed");
    Save("imagedecode", "jpeg", 0x00, jpeg);
    Save("imagedecode", "jpeg-dxt", 0x01, jpeg);
    // Keeps the first three quarters of the file, so the picture starts properly and then ends in
    // the middle. The multiplication comes before the division so that nothing is lost to
    // rounding.
    Save("imagedecode", "jpeg-truncated", 0x04, Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 3 / 4)));
}

// Meshes of every channel with two submeshes and influences, raw and
// compressed, in both byte orders. Byte 0 picks the reader: 0 stream,
// 1 swapped stream, 2 type tree, 3 swapped type tree.
void MeshSeeds()
{
    Mesh* mesh = Make<Mesh>();
    mesh->Reset();
    mesh->SetName("seed");
    // Four corners of a quad, one of them raised. Each channel below has four entries to match,
    // and the count passed with it must stay the same as the number of vertices.
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};
    mesh->SetVertices(positions, 4);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0, -1}, {0.6f, 0, -0.8f}};
    mesh->SetNormals(normals, 4);
    const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0.8f, 0.6f, -1}};
    mesh->SetTangents(tangents, 4);
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}};
    mesh->SetColors32(colors, 4);
    // Two components for each of four vertices make the eight numbers. Both channels use the same
    // ones.
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetUv(0, uv, 2, 4);
    mesh->SetUv(1, uv, 2, 4);
    // The second submesh must exist before its triangles are set. The two triangles share the edge
    // from vertex 0 to vertex 2.
    mesh->SetSubMeshCount(2, false);
    const std::uint32_t first[] = {0, 1, 2};
    const std::uint32_t second[] = {0, 2, 3};
    mesh->SetTriangles(first, 3, 0, 0, true);
    mesh->SetTriangles(second, 3, 1, 1, true);
    // The vertices hang on one, two, four and two bones, and the weights of each add up to one,
    // for example 0.4 + 0.3 + 0.2 + 0.1. Unused places have weight 0 and bone 0.
    const BoneInfluence influences[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                         {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                         {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
                                         {{0.75f, 0.25f, 0, 0}, {3, 2, 0, 0}}};
    mesh->SetBoneInfluences(influences, 4);
    const Matrix4x4f poses[2];
    mesh->SetBindPoses(poses, 2);

    // One tree, built before the loop, serves both compression levels. It is what the byte swap
    // below walks by, so it has to describe the mesh's stored form at either level.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
    mesh->TransferTypeTree(build);
    for (int level : {0, 2})
    {
        mesh->SetMeshCompression(std::uint8_t(level));
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            mesh->TransferStreamedWrite(transfer);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        const std::string name = "level" + std::to_string(level);
        const Bytes native(data.begin(), data.end());
        Save("meshread", name + "-stream", 0, native);
        Save("meshread", name + "-typetree", 2, native);
        // The vertex and index bytes stay as written: the readers then swap
        // them into another, equally valid mesh.
        Bytes big = native;
        // The conversion works in place on a copy and finds the width of each value through the
        // tree. Reversing the bytes blindly would not do, as strings and single bytes must stay
        // while numbers of different sizes are turned.
        if (!ConvertObjectDataByTypeTree(tree, big, true, true))
            Fail("cannot swap the mesh seed");
        Save("meshread", name + "-swapped", 1, big);
        Save("meshread", name + "-typetree-swapped", 3, big);
    }
    // The compression is taken back before the mesh is handed on, since the loop leaves it at
    // level 2. RestSeeds is called from here and not from main because it needs this mesh alive;
    // only afterwards is the mesh destroyed.
    mesh->SetMeshCompression(0);
    // The same mesh cooked for collisions, and the other readers' seeds.
    RestSeeds(*mesh);
    DestroyObjectHighLevel(mesh);
}

// Clips with every curve kind, events, bindings and runtime curves of all
// three encodings, plain and compressed, for each reader and byte order.
// Byte 0 picks the reader as for meshes; bit 3 the compressed layout's tree.
void AnimationClipSeeds()
{
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName("seed");
    // The reference points into the clip's own list. It stays valid only while no further rotation
    // curve is added, so both keys are set before anything else is touched.
    QuaternionCurve& rotation = clip->GetRotationCurves().emplace_back().curve;
    rotation.AddKey(QuaternionCurve::KeyType(0.0f, Quaternionf(0, 0, 0, 1)));
    // A quarter turn about the y axis: 0.7071068 is the sine and the cosine of 45 degrees, half
    // the angle.
    rotation.AddKey(QuaternionCurve::KeyType(0.5f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
    clip->GetPositionCurves().emplace_back().curve.AddKey(Vector3Curve::KeyType(0.0f, Vector3f(1, 2, 3)));
    AnimationClip::FloatCurve& value = clip->GetFloatCurves().emplace_back();
    value.attribute = "MotionQ.w";
    value.classID = 95;
    value.curve.AddKey(AnimationCurve::KeyType(0.25f, 1.0f));
    clip->GetPPtrCurves().emplace_back().curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>()});
    clip->GetEvents().emplace_back().time = 0.5f;
    clip->GetEvents().back().functionName = "Step";
    GenericBinding binding;
    binding.attribute = 20;
    binding.classID = 95;
    // One runtime curve for each encoding: a streamed position, a dense rotation and a constant
    // float. The builder writes into the existing clip, so the editable curves, events and name
    // set above stay beside them.
    ClipBuilder()
        .SetTiming(0.0f, 1.0f, true)
        .AddPosition(ClipBuilder::Encoding::Streamed, 1, {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}})
        .AddRotation(ClipBuilder::Encoding::Dense, 2, {{0.0f, Quaternionf(0, 0, 0, 1)}, {0.5f, Quaternionf(0, 0, 0, 1)}})
        .AddFloat(ClipBuilder::Encoding::Constant, binding, {{0.0f, 0.5f}})
        .Build(*clip);
    for (const bool compressed : {false, true})
    {
        clip->SetCompressed(compressed);
        // The tree is rebuilt in each round, after the compression flag is set, because the
        // compressed clip is stored in a different layout. A tree kept from the plain round would
        // misread the compressed bytes.
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
        clip->TransferTypeTree(build);
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            clip->TransferStreamedWrite(transfer);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        const std::string name = compressed ? "compressed" : "plain";
        // Bit 3 tells the target to use the compressed layout's tree. Only the two type-tree
        // readers need it, so their bytes become 10 and 11 for the compressed clip, while the
        // stream readers keep 0 and 1.
        const std::uint8_t tree8 = compressed ? 8 : 0;
        const Bytes native(data.begin(), data.end());
        Save("animationclip", name + "-stream", 0, native);
        Save("animationclip", name + "-typetree", std::uint8_t(2 | tree8), native);
        Bytes big = native;
        if (!ConvertObjectDataByTypeTree(tree, big, true, true))
            Fail("cannot swap the clip seed");
        Save("animationclip", name + "-swapped", 1, big);
        Save("animationclip", name + "-typetree-swapped", std::uint8_t(3 | tree8), big);
    }
    DestroyObjectHighLevel(clip);
}

// Controller constants: empty, and with layers (one synced), selectors,
// any-state transitions, trees of every kind and parameters of every type,
// for each reader and byte order.
void ControllerConstantSeeds()
{
    ControllerBuilder rich;
    rich.parameters = {{1, 1, 0.5f}, {2, 9, 0.f}, {3, 4, 1.f}, {4, 3, 2.f}, {5, 6, 1.f}, {6, 7, 0.f}, {7, 8, 1.f}};
    ControllerBuilder::StateMachine machine;
    // Two motion sets mean that each state below gives two tree indices, one for each set. The
    // second layer uses motion set 1, and so plays the second entry.
    machine.motionSetCount = 2;
    ControllerBuilder::State idle;
    // Set 0 plays the first tree and set 1 the second. The other state has -1 in second place, so
    // it has no tree of its own for that set.
    idle.treeIndices = {0, 1};
    idle.transitions.push_back({.destination = 1, .conditions = {{3, 1, 0.1f}}});
    // A tree is a flat list of nodes, and the children are indices into that same list: node 0
    // blends nodes 1 and 2, which are leaves with a clip. The second tree has a root with one
    // leaf.
    idle.trees = {{{.eventID = 1, .children = {1, 2}, .thresholds = {0.f, 1.f}}, {.clipID = 0}, {.clipID = 1}},
                  {{.blendType = rotavex::BlendTypeCode(rotavex::BlendTreeType::Direct), .children = {1}, .directIDs = {1}}, {.clipID = 2}}};
    ControllerBuilder::State move;
    move.treeIndices = {0, -1};
    // A destination at or above this base means a selector and not a state; the base itself is
    // selector 0, the one entry selector defined below. The transition of the other state goes
    // directly to state 1.
    move.transitions.push_back({.destination = rotavex::kSelectorStateBase});
    // Each child has a threshold and a y position at the same place in the two lists, which form
    // its point in the plane: the first at 0, 1 and the second at 1, 0.
    move.trees = {{{.blendType = rotavex::BlendTypeCode(rotavex::BlendTreeType::FreeformDirectional2D),
                    .eventID = 1,
                    .eventYID = 4,
                    .children = {1, 2},
                    .thresholds = {0.f, 1.f},
                    .positionsY = {1.f, 0.f}},
                   {.clipID = 0},
                   {.clipID = 3}}};
    machine.states = {idle, move};
    machine.anyState.push_back({.destination = 0, .conditions = {{1, 2, 0.f}}});
    machine.selectors = {{.fullPathID = 9, .isEntry = true, .transitions = {{1, {{2, 3, 0.f}}}}}};
    rich.machines = {machine};
    rich.layers = {{.skeletonMask = {{11, 1.f}}}, {.motionSet = 1, .defaultWeight = 0.5f}};
    const ControllerBuilder empty;
    for (const auto& [name, source] : {std::pair<std::string, const ControllerBuilder*>{"empty", &empty},
                                       {"rich", &rich}})
    {
        AnimatorController* controller = Make<AnimatorController>();
        controller->SetName("seed");
        controller->SetControllerConstant(source->Build(controller->GetAllocator()));
        // Names for numbers used in the rich constant: 1 is a parameter, and 9 is the selector's
        // full path. They are set for the empty controller as well, which thus has names without
        // anything that uses them.
        controller->GetTOS()[1] = "Speed";
        controller->GetTOS()[9] = "Base Layer";
        // The rich constant's leaves play clips 0 to 3.
        for (int clip = 0; clip < 4; ++clip)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(100 + 2 * clip));
        StateMachineBehaviourVectorDescription& description = controller->GetStateMachineBehaviourVectorDescription();
        // Each range is a start and a length in the index list, and an index picks a behaviour.
        // The first key has the range 0, 1: entry 0 of the list is 1, so it leads to behaviour
        // 202. The second has 1, 1, where the entry is 0 and leads to 200.
        description.m_StateMachineBehaviourRanges.push_back({StateKey{0, 0}, StateRange{0, 1}});
        description.m_StateMachineBehaviourRanges.push_back({StateKey{7, 1}, StateRange{1, 1}});
        description.m_StateMachineBehaviourIndices.push_back(1);
        description.m_StateMachineBehaviourIndices.push_back(0);
        controller->GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>(200));
        controller->GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>(202));
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
        controller->TransferTypeTree(build);
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            controller->TransferStreamedWrite(transfer);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        const Bytes native(data.begin(), data.end());
        Save("controllerconstant", name + "-stream", 0, native);
        Save("controllerconstant", name + "-typetree", 2, native);
        Bytes big = native;
        if (!ConvertObjectDataByTypeTree(tree, big, true, true))
            Fail("cannot swap the controller seed");
        Save("controllerconstant", name + "-swapped", 1, big);
        Save("controllerconstant", name + "-typetree-swapped", 3, big);
        DestroyObjectHighLevel(controller);
    }
}

// Avatar constants: the test humanoid, whole and bare, and an empty one.
void AvatarConstantSeeds()
{
    using rotavex::test::HumanoidBuilder;
    // Holds the constants made in the loop. It is declared outside so that it outlives them, and
    // each constant is given back to this same allocator.
    rotavex::memory::RotavexAllocator heap(kMemAnimation);
    HumanoidBuilder whole;
    whole.human()->m_HasTDoF = 1;
    whole.human()->m_HasLeftHand = 1;
    // Assigns nodes 21, 22 and 23 to the first three finger slots, which go with the left-hand
    // flag set above. The other slots stay as the builder made them.
    for (std::int32_t f = 0; f < 3; ++f)
        whole.human()->m_LeftHand->m_FingerBoneIndex[f] = HumanoidBuilder::Node(21 + f);
    rotavex::test::HumanoidShape bareShape;
    bareShape.noChest = bareShape.noNeck = bareShape.noShoulders = bareShape.noEyes = true;
    HumanoidBuilder bare(bareShape);
    // The null source stands for the empty avatar: the loop then creates the constant with neither
    // skeleton nor human.
    const std::pair<std::string, const HumanoidBuilder*> sources[] = {{"humanoid", &whole}, {"bare", &bare},
                                                                     {"empty", nullptr}};
    for (const auto& [name, source] : sources)
    {
        rotavex::AvatarConstant* constant =
            source != nullptr ? rotavex::CreateAvatarConstant(source->skeleton(), source->defaultPose(), nullptr,
                                                              source->human(), nullptr, -1, rotavex::xform{}, heap)
                              : rotavex::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1,
                                                              rotavex::xform{}, heap);
        rotavex::memory::ChainedAllocator allocator;
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            rotavex::TransferAvatarConstant(transfer, constant, allocator);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer build(tree, kNoTransferInstructionFlags);
        // The constant is not an object and has no type-tree transfer of its own, so the root node
        // is opened and closed by hand around it. The bytes are written without such a step, as
        // the root only names the structure.
        build.BeginTransfer("Base", "Avatar", nullptr, kNoTransferMetaFlags);
        rotavex::TransferAvatarConstant(build, constant, allocator);
        build.EndTransfer();
        // The constant is destroyed once both the bytes and the tree have been made from it;
        // nothing below refers to it.
        rotavex::DestroyAvatarConstant(constant, heap);
        const Bytes native(data.begin(), data.end());
        Save("avatarconstant", name + "-stream", 0, native);
        // Bit 2 is added to one native and one swapped input, giving 6 here and 5 below, so that
        // both settings of it occur in each byte order.
        Save("avatarconstant", name + "-typetree", 2 | 4, native);
        Bytes big = native;
        if (!ConvertObjectDataByTypeTree(tree, big, true, true))
            Fail("cannot swap the avatar seed");
        Save("avatarconstant", name + "-swapped", 1 | 4, big);
        Save("avatarconstant", name + "-typetree-swapped", 3, big);
    }
}

// Shaders the baker made from the demo sources, as stored objects.
void ShaderAssetSeeds()
{
    for (const char* file : {"Internal-ErrorShader.shader", "Unlit-Color.shader", "Sprites-Default.shader"})
    {
        const Bytes text = ReadFile(std::string(ORVAN_SHADER_SOURCES) + "/" + file);
        BakedShader baked;
        std::string error;
        // A source that does not bake is reported and left out, and the others are still tried.
        // The macro with the source folder is a string literal, so it is wrapped in a string above
        // before the name can be appended.
        if (!BakeShaderSource(std::string(text.begin(), text.end()), baked, &error))
        {
            Fail(std::string("cannot bake ") + file + ": " + error);
            continue;
        }
        Shader* shader = Make<Shader>();
        shader->Reset();
        StoreBakedShader(baked, *shader);
        dynamic_array<std::uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter cache(data);
            StreamWriteTransfer transfer(kNoTransferInstructionFlags);
            transfer.GetCachedWriter().BeginWrite(&cache);
            shader->TransferStreamedWrite(transfer);
            (void)transfer.GetCachedWriter().FinishWrite();
        }
        // The file keeps the shader's source name but holds the stored object, not the text, and
        // has no lead byte.
        const std::string folder = s_Out + "/shaderasset";
        mkdir(folder.c_str(), 0755);
        if (!WriteBytes(folder + "/" + file, Bytes(data.begin(), data.end())))
            Fail(folder + "/" + file + ": cannot write");
        DestroyObjectHighLevel(shader);
    }
}

// GI kit objects: byte 0 the object kind, then the object's header, then
// each block as a 32-bit length and its bytes.
// Packages: byte 0 picks the side of the generated outputs, then the
// package.
void SubstancePackageSeeds()
{
    Save("substancepackage", "one-graph", 4, SubstanceSeedPackage(1));
    Save("substancepackage", "two-graphs", 7, SubstanceSeedPackage(2));
    SaveDictionary("substancepackage", {"OSKP", "$outputsize", "$randomseed", "$time", "Bricks"});

    // Linked binaries: files with no lead byte, as the target reads them.
    mkdir((s_Out + "/substancelinked").c_str(), 0755);
    // Pushes the same package once or twice, so the second binary is linked from a repeated graph
    // with repeated uids.
    for (int pushes = 1; pushes <= 2; ++pushes)
    {
        using namespace SubstanceKit;
        const Bytes package = SubstanceSeedPackage(1);
        LinkerContext* context = nullptr;
        LinkerHandle* linker = nullptr;
        // From here on each step runs only while ok is still true, so the first error skips the
        // rest and is reported once after the link.
        bool ok = CreateLinkerContext(kLinkerVersion, kLinkerTarget, &context) == kKitOk &&
                  CreateLinkerHandle(context, &linker) == kKitOk;
        for (int i = 0; ok && i < pushes; ++i)
            ok = PushAssemblyMemory(linker, package.data(), package.size()) == kKitOk;
        ok = ok && SelectOutputs(linker, kSelectStart, 0) == kKitOk;
        // Outputs 100 and 103 are those of generator kinds 0 and 3 in the package. The first is
        // stored raw and the second as DXT1, so one binary holds both formats.
        for (std::uint32_t source : {100u, 103u})
        {
            ChannelTable table;
            // Each of the four channels is taken from the same channel of the one source, so the
            // shuffle changes the format but not the picture.
            for (int c = 0; c < 4; ++c)
                table.channels[c] = ChannelSource{source, c, 0, 1};
            std::uint32_t uid = 0;
            // The shuffle creates a new output and returns its uid, which the selection then
            // keeps. The order within the expression is therefore needed: the uid is not known
            // before the first call has succeeded.
            ok = ok && ShuffleOutput(linker, &uid, source == 100 ? kKitFormatRaw : kKitFormatDXT1, 0, 2, table) == kKitOk &&
                 SelectOutputs(linker, kSelectKeep, uid) == kKitOk;
        }
        const void* linked = nullptr;
        std::size_t linkedSize = 0;
        ok = ok && Link(linker, &linked, &linkedSize) == kKitOk;
        if (!ok)
            Fail("substance linked seed");
        else
            WriteBytes(s_Out + "/substancelinked/linked-" + std::to_string(pushes),
                       Bytes(static_cast<const std::uint8_t*>(linked),
                             static_cast<const std::uint8_t*>(linked) + linkedSize));
        // The linked bytes have been copied into the file by now. The handle is released before
        // the context it was created from.
        ReleaseLinkerHandle(linker);
        ReleaseLinkerContext(context);
    }
    SaveDictionary("substancelinked", {"OSKL", "OSKP", "$outputsize"});

    // Cache files: the header, then the LZ4 block of the 4 x 4 chain.
    for (int kitFormat : {SubstanceKit::kKitFormatRaw, SubstanceKit::kKitFormatDXT1})
    {
        std::vector<std::uint8_t> rgba(4 * 4 * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = std::uint8_t(i * 9);
        Bytes chain;
        // Sides 4, 2 and 1 give three levels, the count stored in the header below. Each level
        // encodes the start of the same pixels rather than a reduced picture; the sizes are what
        // matters. In DXT1 each level takes one block of 8 bytes, 24 in all.
        for (int side = 4; side >= 1; side /= 2)
        {
            std::vector<std::uint8_t> level(SubstanceKit::EncodedSize(kitFormat, side, side));
            SubstanceKit::EncodeImage(kitFormat, rgba.data(), side, side, level.data());
            chain.insert(chain.end(), level.begin(), level.end());
        }
        const Lz4Compressor compressor;
        Bytes block(compressor.GetMaxCompressedSize(chain.size()));
        // Goes in as the room in the buffer and comes out as the number of bytes used. The block
        // is then cut to that length, so no unused space reaches the file.
        std::uint64_t compressed = block.size();
        if (!compressor.Compress(chain.data(), chain.size(), block.data(), &compressed, 0))
            Fail("substance cache seed");
        block.resize(compressed);
        Bytes file = {0x01, 0x0D, 0x00, 0xF0, 4, 0, 4, 0, std::uint8_t(kitFormat), 0, 3, 0};
        // The compressed size and then the full size, each in four bytes with the lowest first.
        // With the twelve bytes above, the LZ4 block starts at offset 20.
        for (std::uint32_t value : {std::uint32_t(compressed), std::uint32_t(chain.size())})
            for (int i = 0; i < 4; ++i)
                file.push_back(std::uint8_t(value >> (8 * i)));
        file.insert(file.end(), block.begin(), block.end());
        mkdir((s_Out + "/substancecache").c_str(), 0755);
        WriteBytes(s_Out + "/substancecache/format-" + std::to_string(kitFormat), file);
    }
}

// Precomputes one small scene and stores its parts for two targets: as plain header and blocks for
// the kit's reader, and wrapped as data files for the GI data readers. Both sets come from the
// same result, so a failed precompute ends the function before either is written.
void GIKitSeeds()
{
    const GIKit::PrecomputeSystem system = GIDataWriter::FloorAndWall();
    GIKit::PrecomputedSystem blocks;
    if (!GIKit::Precompute(system, GIKit::Guid{{1, 2, 3, 4}}, blocks))
        return Fail("GI kit precompute");
    auto save = [](const char* name, std::uint8_t kind, const GIKit::PrecomputedBlocks& object) {
        Bytes bytes(object.header.begin(), object.header.end());
        for (const std::vector<std::uint8_t>& block : object.blocks)
        {
            // The length is put in a variable of exactly 32 bits because its bytes are copied from
            // memory. They are in this machine's byte order, as is the rest of the kit's data. The
            // header has no length in front; each block has one.
            const std::uint32_t length = std::uint32_t(block.size());
            bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&length), reinterpret_cast<const std::uint8_t*>(&length) + 4);
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        Save("gikit_blocks", name, kind, bytes);
    };
    save("workspace", 0, blocks.inputWorkspace);
    save("core", 1, blocks.core);
    save("materials", 2, blocks.materialData);
    save("probes", 3, GIKit::PrecomputeProbeSet(system, GIKit::Guid{}, {{0, 1, 0}, {0.5f, 0.5f, 0}}));
    // Two by two pixels with four bytes each, which is the 16 bytes the writer reads for the size
    // it is given.
    const std::uint8_t pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<std::uint8_t> form = GIKit::WriteRGBXTexture(2, 2, pixels);
    Save("gikit_blocks", "rgbx", 4, Bytes(form.begin(), form.end()));

    // The files as the GI data folder holds them, one per reader.
    const GIKit::PrecomputedBlocks probes = GIKit::PrecomputeProbeSet(system, GIKit::Guid{}, {{0, 1, 0}});
    // The lead byte picks the reader, 0 to 6, one file for each. The first four wrap kit objects
    // from the precompute, while the last three are small enough to be given as bytes.
    Save("gidata_readers", "iws", 0, GIDataWriter::KitObjectChunk(blocks.inputWorkspace, 16));
    Save("gidata_readers", "rsc", 1, GIDataWriter::KitObjectChunk(blocks.core, 37));
    Save("gidata_readers", "rpc", 2, GIDataWriter::KitObjectChunk(probes, 30));
    Save("gidata_readers", "caw", 3, GIDataWriter::KitObjectChunk(blocks.materialData, 12));
    // A 32-bit count of 4 with its lowest byte first, followed by that many single bytes.
    Save("gidata_readers", "vis", 4, Bytes{4, 0, 0, 0, 1, 2, 3, 4});
    Save("gidata_readers", "ecm", 5, Bytes{2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    Bytes positions{1, 0, 0, 0};
    // The count of 1 and 16 zero bytes after it, so the file holds one entry.
    positions.resize(20, 0);
    Save("gidata_readers", "pos", 6, positions);
}

// Sets up the engine parts that making and writing objects needs, then runs the seed functions one
// after another. They share the output folder, the failure flag and the global device
// capabilities, and otherwise build and destroy their own objects. The exit code is 2 for wrong
// usage, 1 when a seed failed and 0 when none did.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvan-fuzz-seeds OUTDIR\n");
        return 2;
    }
    s_Out = argv[1];
    mkdir(s_Out.c_str(), 0755);
    // Memory comes first, because the steps after it allocate from the engine's labels.
    StartMainThreadMemory();
    // Silences the engine's own log. Fail writes to stderr directly, so its messages still appear.
    SetConsoleStream(nullptr);
    CreateFileSystem();
    CreateObjectRegistry();
    CreateEventManager();
    // Has to stand between the two: the registry must exist to take the class, and the class must
    // be known before the class list is started. Placed later, the renderer seeds could not create
    // their component.
    RegisterFuzzRendererClass();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    // Needed before the first seed is made, and after the classes are finished.
    RegisterBuiltinConversions();

    SerializedFileSeeds();
    SubstancePackageSeeds();
    ArchiveSeeds();
    TypeTreeSeeds();
    GpuProgramSeeds();
    QuillmarkSeeds();
    ExtractSectionSeeds();
    RemotePayloadSeeds();
    WebHeadersSeeds();
    DownloadHeadersSeeds();
    TextureObjectSeeds();
    ImageDecodeSeeds();
    MeshSeeds();
    AnimationClipSeeds();
    ControllerConstantSeeds();
    AvatarConstantSeeds();
    ShaderAssetSeeds();
    FontSeeds();
    AudioSeeds();
    MixerLayoutSeeds();
    MediaSeeds();
    MovieSeeds();
    TextAssetReaderSeeds();
    LocalizationSeeds();
    GIKitSeeds();
    // This and the next call are defined with the other corpora, as is ScriptFieldSeeds below.
    // RestSeeds is missing from the list because MeshSeeds calls it with its mesh.
    NetSeeds();
    ReachSeeds();
    Dictionaries();
    ScriptFieldSeeds();
    // Files already written are left in place after a failure; the exit code alone tells the build
    // that the corpus is incomplete.
    return s_Failed ? 1 : 0;
}
