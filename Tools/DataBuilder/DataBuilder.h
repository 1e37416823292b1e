#pragma once
// The data builder: turns a JSON description into a player data folder. A
// tool; the player never links it.
//
// The description is an object:
//   "archive": optional bool; true packs the serialized files (all but the
//              built-in resources) into "data.orvan3d" in place of the loose
//              files.
//   "bundle":  optional bool; true builds an asset bundle's files instead of
//              a player data folder: any relative "file" name inside the
//              folder is a plain file (an AssetBundle object at localID 1
//              makes it the bundle's), only the files named are written,
//              and neither the archive nor the "Raw" files apply. orvan-pack
//              packs them into the bundle.
//   "objects": list of {"key": text naming the object for references,
//              "class": registered class name, "file": the data file,
//              optional "localID", optional "fields": {serialized name:
//              value}, and for a Shader optional "shaderSource": a
//              Quillmark source file, baked into the shader before its
//              fields are set; for a Font optional "fontSource": a font
//              file whose bytes become the font data; for a Mesh optional
//              "meshSource": "cube", "icosphere", "icosahedron" or
//              "pyramid", made in code (BuiltinMeshes.h); for an AudioClip
//              optional "audioSource": a sound the builder makes
//              (ToneSound.h), its WAV bytes stored in the resource file
//              "<file>.resource" beside the clip's file and read from there;
//              for a SubstanceArchive optional "substanceGraphs": the graphs
//              of its package, written with the kit's writer
//              (SubstanceStep.h)}.
//   "atlases": optional list of atlas prefabs whose images are drawn and
//              packed by the builder (AtlasStep.h); they add objects.
//   "fonts":   optional list of bitmap fonts baked by the builder
//              (FontStep.h); they add objects.
//   "hierarchies": optional list of game object trees written as they
//              nest (HierarchyStep.h); they add objects.
// Files: "globalgamemanagers" (global managers only, each at its manager
// slot + 1), "globalgamemanagers.assets" and "sharedassets<N>.assets" (a
// PreloadData at local id 1 lists the file's other objects), "level<N>",
// and the built-in resource files "orvan default resources" and
// "Resources/orvan_builtin_extra". "globalgamemanagers",
// "globalgamemanagers.assets", "level0", "sharedassets0.assets" and the
// built-in resource files are always written.
//
// Each object is made by its class, reset, stored, and its fields are then
// set by name where its type tree has them: numbers, true/false, texts,
// lists, objects for records (or a list of the record's fields in order),
// and for references the key of the object meant (null for none). A
// reference to another file is stored through the file's external list by
// the other file's name.
//
// With a MonoManager in the description, the script runtime runs with the
// engine's calls and the assemblies the manager lists, and each MonoBehaviour takes the class of
// the MonoScript its "m_Script" names before its type tree is made: its
// script's serialized fields are then set by name like the others. A
// script class not found is an error.
//
// The files of the base folder's "Raw" folder, when there is one, are
// copied as they are into the output's "Raw" folder.
//
// The folder is written beside the output under a temporary name and renamed
// into place when complete; a folder already at the output is replaced.
// Errors name the place in the description ("objects[3].fields.m_Name:
// expected a text"); nothing is left behind then.
//
// Needs the object model with the engine's classes and, for the archive,
// the file system. Starts the script runtime for the build when it is not
// running. One thread.

#include <string>
#include <vector>

// What a build may change in the description it is given.
struct DataBuildOptions
{
    // Not empty: the BuildSettings' "m_GraphicsAPIs" (renderer codes, in the
    // order the player tries them: 16 Metal, 11 OpenGL ES 3, 8 OpenGL ES 2)
    // in place of the description's.
    std::vector<int> graphicsAPIs;
};

[[nodiscard]] bool BuildDataFolder(const std::string& description, const std::string& outputFolder,
                                   std::string* error);
// Shader sources relative to baseFolder (BuildDataFolder: the working
// folder; BuildDataFolderFromFile: the description's folder).
[[nodiscard]] bool BuildDataFolderIn(const std::string& description, const std::string& outputFolder,
                                     const std::string& baseFolder, std::string* error);
[[nodiscard]] bool BuildDataFolderFromFile(const std::string& descriptionPath, const std::string& outputFolder,
                                           std::string* error);
[[nodiscard]] bool BuildDataFolderFromFile(const std::string& descriptionPath, const std::string& outputFolder,
                                           const DataBuildOptions& options, std::string* error);
// The description with the options applied; false (and the reason) when it
// is not JSON or holds no BuildSettings object to change.
[[nodiscard]] bool ApplyDataBuildOptions(std::string& description, const DataBuildOptions& options,
                                         std::string* error);
