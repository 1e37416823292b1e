#pragma once
// The engine's iOS layer offers free functions only (Preferences.h,
// SearchPathFolders.h); nothing to forward-declare yet.
