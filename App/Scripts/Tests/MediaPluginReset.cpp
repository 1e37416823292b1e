/*
 * Clears the process-wide state of the media plug-in, from pending main-loop blocks through queued
 * messages to the manager, both players and the script classes' statics.
 */
#include "App/Scripts/Tests/MediaPluginReset.h"

#include "App/Plugins/iOS/MediaPlayerManager.h"
#include "App/Scripts/MediaPlayerEventReceiver.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/MediaLibrary/MusicPlayer.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <mutex>

namespace MediaScriptTests
{
    void ResetMediaPlugin()
    {
        MainRunLoop::main().reset();
        {
            // The inner block releases the queue's lock before the manager and players are reset.
            MessageQueue& queue = GetMessageQueue();
            std::lock_guard<std::recursive_mutex> guard(queue.lock);
            queue.records.clear();
        }
        MediaPlayerManager::sharedManager().resetForTesting();
        MPMusicPlayerController::applicationMusicPlayer().reset();
        MPMusicPlayerController::iPodMusicPlayer().reset();
        AppScripts::MediaPlayerEventReceiver::ResetStatics();
        AppScripts::PluginManagerBase::ResetStatics();
    }
}
