/*
 * Keeps one process-wide audio session as plain fields: setters store what they are given and
 * report success, and the output route is worked out from the headphone flag whenever it is asked
 * for. A headphone change acts on the movie players and the notification center.
 */
#include "Platform/Services/AVAudioSession.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Services/AVPlayer.h"

const char AVAudioSessionCategoryPlayAndRecord[] = "AVAudioSessionCategoryPlayAndRecord";
const char AVAudioSessionPortHeadphones[] = "Headphones";
const char AVAudioSessionPortBuiltInSpeaker[] = "Speaker";
const char AVAudioSessionRouteChangeNotification[] = "AVAudioSessionRouteChangeNotification";

AVAudioSession& AVAudioSession::sharedInstance()
{
    static AVAudioSession session;
    return session;
}

bool AVAudioSession::setCategory(const std::string& category)
{
    m_Category = category;
    return true;
}

bool AVAudioSession::overrideOutputAudioPort(AVAudioSessionPortOverride portOverride)
{
    m_Override = portOverride;
    return true;
}

std::vector<std::string> AVAudioSession::currentRouteOutputs() const
{
    return {m_Headphones ? AVAudioSessionPortHeadphones : AVAudioSessionPortBuiltInSpeaker};
}

void AVAudioSession::setHeadphonesConnected(bool connected)
{
    // Repeating the current state neither pauses players nor posts a change.
    if (m_Headphones == connected)
        return;
    // Stored before the post, so an observer that asks for the route outputs gets the new one.
    m_Headphones = connected;
    if (!connected)
        AVPlayerPauseForRouteChange();
    NSNotificationCenter::defaultCenter().postNotification(AVAudioSessionRouteChangeNotification, this);
}

void AVAudioSession::reset()
{
    m_Category.clear();
    m_Override = AVAudioSessionPortOverrideNone;
    m_Headphones = false;
    m_Active = false;
}
