#pragma once
// Stand-in for the device's audio session: the category, activation, the
// output-port override, the current route's outputs and route-change
// notifications (pulling the headphones out pauses the movie players, as on
// the device, before the change is posted). The
// headless host has no audio hardware: the route is the built-in speaker
// until a test or host plugs headphones in. Main thread.

#include <string>
#include <vector>

extern const char AVAudioSessionCategoryPlayAndRecord[];
extern const char AVAudioSessionPortHeadphones[];
extern const char AVAudioSessionPortBuiltInSpeaker[];
extern const char AVAudioSessionRouteChangeNotification[];

enum AVAudioSessionPortOverride
{
    AVAudioSessionPortOverrideNone = 0,
    AVAudioSessionPortOverrideSpeaker = 1,
};

class AVAudioSession
{
public:
    static AVAudioSession& sharedInstance();

    bool setCategory(const std::string& category);
    bool setActive(bool active)
    {
        m_Active = active;
        return true;
    }
    bool isActive() const { return m_Active; }
    const std::string& category() const { return m_Category; }
    bool overrideOutputAudioPort(AVAudioSessionPortOverride portOverride);
    AVAudioSessionPortOverride outputOverride() const { return m_Override; }
    // currentRoute.outputs, as port types.
    std::vector<std::string> currentRouteOutputs() const;

    // Stand-in control: plugs headphones in or out and posts the route change.
    void setHeadphonesConnected(bool connected);
    // Stand-in control: back to the start state.
    void reset();

private:
    AVAudioSession() = default;

    std::string m_Category;
    AVAudioSessionPortOverride m_Override = AVAudioSessionPortOverrideNone;
    bool m_Headphones = false;
    bool m_Active = false;
};
