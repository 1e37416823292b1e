#pragma once
// The engine's iOS layer offers free functions only (Preferences.h,
// SearchPathFolders.h, BackupExclusion.h, PlatformHelpers.h); nothing to
// forward-declare yet.
