#pragma once
// The builder's skin step: the description's "skins" list turned into
// ordinary objects before the build plans them. Each entry stands for the
// immediate-mode GUI's built-in skin: twenty-six small textures drawn here
// (flat panels with a one-pixel rim and rounded corners, a mark on the
// toggles that are on) and the skin behaviour whose twenty styles show
// them, with light text for the app's dark screens.
//
// A skin entry:
//   "key": the skin behaviour; its textures take this key with "Texture"
//          and their number (1 to 26) appended.
//   "file": the data file of all of them; "localID": the skin's local id,
//          its textures at the next twenty-six, in the order the player's
//          built-in resource table names them.
//   "script": the key of the skin's MonoScript; "font" (optional): the key
//          of the skin's font.
// Errors name the place ("skins[0].script: expected a text") and change
// nothing. One thread.

#include <rapidjson/document.h>

#include <string>

// Replaces "skins" by the objects it stands for, appended to "objects".
[[nodiscard]] bool ExpandSkins(rapidjson::Document& description, std::string* error);

// The textures' file names under the skin's folder, as the player's table
// names them ("box.png" ...), in local-id order.
constexpr int kSkinTextureCount = 26;
extern const char* const kSkinTextureNames[kSkinTextureCount];
