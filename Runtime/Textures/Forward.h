#pragma once
// Public types of the textures folder.

class Texture;
