#pragma once
// The player's road ("-road FILE"): a script of user steps that the host
// plays into the app, one line each, in order:
//   tap NAME [DX DY]  a finger down and up at the centre of the collider of
//                     the active object of that name, as the screen shows it
//                     ("Parent/Child/..." names a descendant of it; "TEXT"
//                     in double quotes names the object of the shown label
//                     that reads TEXT, or its nearest parent with a
//                     collider), or DX, DY screen pixels (y up) from there
//   drag NAME DX DY   a finger down there, moved DX, DY screen pixels (y up)
//                     in steps, and up
//   wait TEXT         until a log line holding TEXT (since the last wait's)
//   see NAME TEXT     until the label of the object NAME (named as for
//                     tap) reads TEXT
//   key CODE          the key held for one frame
//   frames N          N frames with no input
//   shot NAME         the next presented frame kept as NAME.png in the shot
//                     folder, with the widgets it showed in NAME.layout
//                     (ShotLayout.h)
//   where NAME        logs "Road: NAME lies at (X0, Y0)-(X1, Y1)": the
//                     rectangle of the toolkit widget of the active object
//                     of that name in frame pixels, top row first (x1 and y1
//                     excluded), so that a test can look at it in a shot
//   lose-song-folder  the folder of the next song read is removed once its
//                     first block is read, as when the library's storage
//                     goes away during an export
// Blank lines and lines starting with "#" are skipped. Each step is logged
// as "Road: <line>" when it starts. A step that cannot be done (no such
// object, a wait that outlasts its limit, a shot not written) is logged as
// "Road failed: ..." and ends the run; Failed() then answers true. Main
// thread, but log lines may come from any thread.

#include "Platform/GLES/FrameSink.h"
#include "Platform/ManagedRuntime/ManagedRef.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class HeadlessHost;
class OrvanView;
class UILabel;
namespace OrvanEngine
{
    class GameObject;
}

class PlayerRoad final : public FrameSink
{
public:
    // Frames a wait may take before the road gives up.
    static constexpr int kWaitFrameLimit = 1200;

    // False with a reason when the file cannot be read or a line is not a
    // step.
    bool Load(const std::string& path, std::string* error);
    void SetShotFolder(const std::string& folder) { m_ShotFolder = folder; }
    // Frames also go on to this sink (the frame folder without a road).
    void SetNextSink(FrameSink* sink) { m_NextSink = sink; }

    // Starts hearing the log; the destructor stops.
    void Listen();
    ~PlayerRoad() override;

    // Before each screen refresh: plays the steps due, into the host's
    // fingers and the input manager. At the end of the road ("Road: done"),
    // or at a failure, the host is stopped.
    void BeforeRefresh(HeadlessHost& host, OrvanView* view);
    void OnFrame(const FrameImage& image) override;

    // Every step started: a road may end on the step that quits the app.
    bool Finished() const { return m_Next + (m_Running ? 1 : 0) >= m_Steps.size(); }
    bool Failed() const { return m_Failed; }

private:
    struct Step
    {
        std::string verb;
        std::string argument;
        float dx = 0.0f;
        float dy = 0.0f;
        int count = 0;
        // A see step's text.
        std::string text;
        std::string line;
    };

    static void OnLog(void* self, const char* message, const char* stackTrace, LogType type, bool mainThread);
    void Fail(HeadlessHost& host, const std::string& reason);
    // Starts the next step; true when it finished at once.
    bool Begin(HeadlessHost& host, OrvanView* view);
    bool Touch(HeadlessHost& host, OrvanView* view, int phase, float x, float y);
    bool WaitFound();
    // The shown label that reads the text, or null.
    static Scripting::Ref<UILabel> ShownLabel(const std::string& text);
    // Whether the object of that name, active, has a label that reads the
    // text.
    static bool Reads(const std::string& name, const std::string& text);
    // The object a tap or drag names, or null after a failure.
    Scripting::Ref<OrvanEngine::GameObject> Target(HeadlessHost& host, const std::string& name);
    // Logs where the widget of the named object lies; false when the road
    // failed on it.
    bool LogWhere(HeadlessHost& host, const std::string& name);

    std::vector<Step> m_Steps;
    std::size_t m_Next = 0;
    // The step under way: its frames so far.
    bool m_Running = false;
    int m_Frame = 0;
    float m_X = 0.0f;
    float m_Y = 0.0f;
    int m_Key = -1;
    bool m_Failed = false;
    bool m_Listening = false;
    std::string m_ShotFolder;
    FrameSink* m_NextSink = nullptr;
    // Set while a shot waits for its frame; cleared when written.
    std::string m_ShotPending;
    bool m_ShotWritten = false;
    int m_ShotHeight = 0;
    bool m_ShotFailed = false;

    std::mutex m_Lock;
    std::vector<std::string> m_Lines;
    std::size_t m_WaitFrom = 0;
};
