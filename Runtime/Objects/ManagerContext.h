#pragma once
// The global manager table: 27 slots, each holding the one manager object of
// a fixed class (slots 0-22 the application's global managers, 23-26 the
// level managers of the active scene), the play-mode flag and the default
// cursor record.
//
// Threads: filled and changed on the main thread (start-up, scene changes,
// shutdown); other threads only read slots. A slot number must be 0-26; it
// is checked only by debug asserts.

#include "Runtime/Objects/Forward.h"

struct ManagerContext
{
    static constexpr int kPlayerSettings = 0;
    static constexpr int kInputManager = 1;
    static constexpr int kTagManager = 2;
    static constexpr int kAudioManager = 3;
    static constexpr int kScriptMapper = 4;
    static constexpr int kMonoManager = 5;
    static constexpr int kGraphicsSettings = 6;
    static constexpr int kTimeManager = 7;
    static constexpr int kDelayedCallManager = 8;
    static constexpr int kPhysicsManager = 9;
    static constexpr int kBuildSettings = 10;
    static constexpr int kQualitySettings = 11;
    static constexpr int kResourceManager = 12;
    static constexpr int kNetworkManager = 13;
    static constexpr int kMasterServerInterface = 14;
    static constexpr int kNavMeshAreas = 15;
    static constexpr int kPhysics2DSettings = 16;
    static constexpr int kAdsSettings = 17;
    static constexpr int kClusterInputManager = 18;
    static constexpr int kRuntimeInitializeOnLoadManager = 19;
    static constexpr int kCloudWebServicesManager = 20;
    static constexpr int kAnalyticsManager = 21;
    static constexpr int kConnectSettings = 22;
    static constexpr int kSceneSettings = 23;
    static constexpr int kRenderSettings = 24;
    static constexpr int kLightmapSettings = 25;
    static constexpr int kNavMeshSettings = 26;

    static constexpr int kGlobalManagerCount = 23;
    static constexpr int kManagerCount = 27;

    GameManager* m_Managers[kManagerCount];
    // -1 for a slot whose class this system does not register.
    int m_ManagerClassIDs[kManagerCount];
};

ManagerContext& GetManagerContext();
// The class name looked up for a slot.
const char* GetManagerSlotClassName(int slot);
// Sets every slot's class id from its class name (-1 when not registered).
// Engine initialisation, after the class registry is built.
void InitializeManagerContext();

GameManager* GetGlobalManager(int slot);
void* GetGlobalManagerPointer(int slot);
void* GetGlobalManagerInterface(int slot);
void SetGlobalManager(int slot, GameManager* manager);
bool HasGlobalManager(int slot);

// The play-mode flag: true from process start; the player never clears it
// (hosts that hold the world still, and tests, do).
bool IsPlaying();
void SetIsPlaying(bool playing);

// Where the player settings keep their default cursor; nothing in this
// system reads it.
struct DefaultCursor
{
    int textureInstanceID = 0;
    float hotspotX = 0.0f;
    float hotspotY = 0.0f;
    bool isSet = false;
};
DefaultCursor& GetDefaultCursor();
