#pragma once
// Public types of the text subsystem, for headers that only name them.

struct CharacterInfo;
class CharacterInfoTable;
struct PackingCorner;
class PackingCornerSet;
struct TextFormat;
