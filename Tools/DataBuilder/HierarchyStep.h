#pragma once
// The builder's hierarchy step: the description's "hierarchies" list, trees
// of game objects written as they nest, turned into ordinary objects before
// the build plans them: each node becomes a GameObject, its Transform and
// its components, wired to each other both ways.
//
// A hierarchy entry is a node with a "file" (its children's file too). A
// node:
//   "name": the object's name.
//   "key": optional; the GameObject's key, else the parent's key, "/" and
//          the name (a root: the file, ":" and the name). The transform
//          takes the key with "#Transform" appended.
//   "active": optional bool (true); "layer": optional (the parent's, 0 at
//          a root); "tag": optional tag number (20000 on for the
//          TagManager's "tags", in order); "position", "scale": three numbers, "rotation": a
//          quaternion's four (zero, one, identity when missing).
//   "components": list of {"class": an engine class, or "script": a
//          MonoScript's key or a script class name ("Namespace.Class"),
//          optional "assembly" ("Assembly-CSharp.dll"), optional "key"
//          (the node's key, "#" and the class or script class name, a
//          number after it for a second of the same), optional "fields"}.
//          The component's "m_GameObject" is set, and "m_Enabled" for
//          behaviours, colliders and renderers unless given; a script
//          component is a MonoBehaviour whose "m_Script" is the MonoScript
//          named, made in "globalgamemanagers.assets" for a class name no
//          key names.
//   "children": list of nodes.
// Every script the nodes use is listed in the MonoManager's "m_Scripts",
// when the description has one, which keeps them loaded across scenes.
// Errors name the place ("hierarchies[0].children[2].name: expected a
// text") and change nothing. One thread; needs the engine's classes.

#include <rapidjson/document.h>

#include <string>

// Replaces "hierarchies" by the objects it stands for, appended to "objects".
[[nodiscard]] bool ExpandHierarchies(rapidjson::Document& description, std::string* error);
