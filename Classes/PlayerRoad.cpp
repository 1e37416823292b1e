/*
 * Plays a text script of user actions into the app and watches the log, the labels and the
 * presented frames for their effects. Load checks the lines up front and turns them into steps. On
 * each refresh, BeforeRefresh lets Begin start the step at m_Next if none is running, then
 * advances it by m_Frame until it is done. Shots take a second path: Begin leaves a name in
 * m_ShotPending, OnFrame takes it with the next image, and BeforeRefresh reads the outcome. m_Lock
 * guards the shot state and the log lines.
 */
#include "Classes/PlayerRoad.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Classes/ShotLayout.h"
#include "Classes/UI/OrvanView.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Shaders/Renderers/ScreenManager.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
constexpr int kTouchId = 1;
// A drag's moves, one a frame.
constexpr int kDragSteps = 10;
constexpr char kLoseSongFolder[] = "lose-song-folder";

void Log(const std::string& text)
{
    ReportLogEntry(text.c_str(), 0, "", 0, kLogModeLog, 0);
}

// The whole text must be one finite number: "12x" fails because parsing stops at the x, and "inf"
// and "nan" parse but are refused. On failure *out keeps its value.
bool ParseNumber(const std::string& text, float* out)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Accepts 0 to limit inclusive. A number too big for long comes back from strtol as LONG_MAX or
// LONG_MIN, so the range test refuses it too.
bool ParseCount(const std::string& text, int* out, int limit)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 0 || value > limit)
        return false;
    *out = int(value);
    return true;
}

// A shot's name is a file name in the shot folder, nothing more.
bool IsPlainName(const std::string& name)
{
    // Dots are allowed characters, so "." and ".." need a test of their own. A slash is not
    // allowed, which keeps the name from reaching into another folder when it is joined to the
    // shot folder.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
    {
        // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes; hence the cast.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    }
    return true;
}

namespace E = OrvanEngine;

// "Row/Part": the active object named Row, then its descendants by name.
Scripting::Ref<E::GameObject> FindActive(const std::string& name)
{
    // Only the first slash splits the name: "Row/Part/Text" finds Row and then asks its transform
    // for the path "Part/Text". Without a slash, the whole name is looked up.
    const std::size_t slash = name.find('/');
    Scripting::Ref<E::GameObject> go = E::GameObject::Find(Scripting::NewString(name.substr(0, slash).c_str()));
    if (E::Object::op_Implicit(go) && slash != std::string::npos)
    {
        const Scripting::Ref<E::Transform> child =
            go->get_transform()->Find(Scripting::NewString(name.substr(slash + 1).c_str()));
        // A descendant that is found but inactive counts as missing, so a tap cannot land on a
        // hidden part.
        go = E::Object::op_Implicit(child) && child->get_gameObject()->get_activeInHierarchy() ? child->get_gameObject()
                                                                                             : nullptr;
    }
    // Whatever does not pass the engine's own test becomes a plain null, so callers can compare
    // with nullptr.
    return E::Object::op_Implicit(go) ? go : nullptr;
}
} // namespace

// Reading stops at the first bad line, with the steps before it already in m_Steps, so a road
// whose Load returned false is not to be played. Steps are appended, never cleared.
bool PlayerRoad::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in)
    {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the file.
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line = line.substr(first);
        Step step;
        step.line = line;
        const std::size_t space = line.find(' ');
        step.verb = line.substr(0, space);
        step.argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // An argument is required by default; the branches below replace this answer where a verb
        // has its own rule, and lose-song-folder turns it round.
        bool ok = !step.argument.empty();
        if (step.verb == "drag" || step.verb == "tap")
        {
            // The name, a label's text in quotes or a word, then the numbers.
            const std::string whole = step.argument;
            // end is the last character of the name part: the closing quote, the space after a
            // plain word, or the final character when nothing follows. For "Play" in quotes
            // followed by 5 -3, end is 5 and " 5 -3" is left for the numbers. An empty argument
            // makes both sides of std::min npos, which is refused below, as are a missing closing
            // quote and an empty pair of quotes.
            const std::size_t end =
                whole[0] == '"' ? whole.find('"', 1) : std::min(whole.find(' '), whole.size() - 1);
            ok = end != std::string::npos && (whole[0] != '"' || end > 1);
            if (ok)
            {
                step.argument = whole.substr(0, end + 1);
                while (!step.argument.empty() && step.argument.back() == ' ')
                    step.argument.pop_back();
                std::istringstream words(whole.substr(end + 1));
                std::string dx, dy, rest;
                words >> dx >> dy;
                // Exactly two numbers must follow, and a third word spoils the line. The one
                // exception is a tap with nothing after its name, which keeps dx and dy at 0; a
                // tap with a single number is refused.
                const bool numbers = !dx.empty() && !dy.empty() && !(words >> rest) && ParseNumber(dx, &step.dx) &&
                                     ParseNumber(dy, &step.dy);
                ok = numbers || (step.verb == "tap" && dx.empty());
            }
        }
        else if (step.verb == "see")
        {
            // The first space ends the object name, so the name cannot hold a space but the text
            // can.
            const std::size_t space = step.argument.find(' ');
            ok = space != std::string::npos && space > 0 && space + 1 < step.argument.size();
            if (ok)
            {
                step.text = step.argument.substr(space + 1);
                step.argument = step.argument.substr(0, space);
            }
        }
        else if (step.verb == "key")
            ok = ParseCount(step.argument, &step.count, 511);
        else if (step.verb == "frames")
            ok = ParseCount(step.argument, &step.count, 100000);
        else if (step.verb == "shot")
            ok = IsPlainName(step.argument);
        else if (step.verb == kLoseSongFolder)
            ok = step.argument.empty();
        else if (step.verb != "tap" && step.verb != "wait" && step.verb != "where")
        {
            *error = where + "unknown step \"" + step.verb + "\"";
            return false;
        }
        if (!ok)
        {
            *error = where + "a " + step.verb + " step needs " +
                     (step.verb == "drag"    ? "a name and two numbers"
                      : step.verb == "tap"   ? "a name, and two numbers or none"
                      : step.verb == "see"   ? "a name and a text"
                      : step.verb == "key"   ? "a key code of 0 to 511"
                      : step.verb == "frames" ? "a count"
                      : step.verb == "shot"  ? "a file name (letters, digits, - _ .)"
                      : step.verb == kLoseSongFolder ? "nothing after it"
                                             : "a text");
            return false;
        }
        m_Steps.push_back(std::move(step));
    }
    return true;
}

void PlayerRoad::Listen()
{
    // The hook is given a raw this, so the road must stay alive while it listens; the destructor
    // takes the hook out again.
    RegisterLogMessageHook(&PlayerRoad::OnLog, this);
    m_Listening = true;
}

PlayerRoad::~PlayerRoad()
{
    if (m_Listening)
        UnregisterLogMessageHook(&PlayerRoad::OnLog);
}

void PlayerRoad::OnLog(void* self, const char* message, const char*, LogType, bool)
{
    PlayerRoad* road = static_cast<PlayerRoad*>(self);
    std::lock_guard<std::mutex> guard(road->m_Lock);
    // Lines are copied because the message belongs to the caller. They are kept for the whole run,
    // since WaitFound works with indexes into this list.
    road->m_Lines.emplace_back(message != nullptr ? message : "");
}

bool PlayerRoad::WaitFound()
{
    const std::string& text = m_Steps[m_Next].argument;
    std::lock_guard<std::mutex> guard(m_Lock);
    for (std::size_t i = m_WaitFrom; i < m_Lines.size(); ++i)
    {
        // The road's own lines name the text too.
        if (m_Lines[i].rfind("Road: ", 0) != 0 && m_Lines[i].find(text) != std::string::npos)
        {
            m_WaitFrom = i + 1;
            return true;
        }
    }
    return false;
}

// Moving m_Next to the end keeps BeforeRefresh from playing anything more, even if the host
// refreshes again before it stops. Callers return right after this, because no step is under way
// any longer.
void PlayerRoad::Fail(HeadlessHost& host, const std::string& reason)
{
    Log("Road failed: " + reason);
    m_Failed = true;
    m_Running = false;
    m_Next = m_Steps.size();
    host.stop();
}

bool PlayerRoad::Touch(HeadlessHost& host, OrvanView* view, int phase, float x, float y)
{
    if (view == nullptr)
        return false;
    // Screen pixels, y up, to the view's points, y down.
    const CGRect bounds = view->bounds();
    const float width = float(GetScreenManager()->GetWidth());
    const float height = float(GetScreenManager()->GetHeight());
    TouchRow row;
    row.id = kTouchId;
    row.phase = phase;
    // For a view of 320 by 480 points on a 640 by 960 screen, pixel (160, 720) becomes x = 320 *
    // 160 / 640 = 80 and y = 480 * (1 - 720 / 960) = 120.
    row.location = CGPoint{bounds.size.width * x / width, bounds.size.height * (1.0 - y / height)};
    row.previousLocation = row.location;
    row.view = view;
    host.queueTouches({row});
    return true;
}

Scripting::Ref<UILabel> PlayerRoad::ShownLabel(const std::string& text)
{
    const Scripting::ArrayRef<Scripting::Ref<UILabel>> labels = E::Object::FindObjectsOfType<UILabel>();
    for (std::int32_t i = 0; i < labels.Length(); ++i)
    {
        const Scripting::Ref<UILabel> label = labels[i];
        // The text must match exactly, and a label that is not visible is passed over. If several
        // shown labels read the same, the first in the list is taken.
        if (E::Object::op_Implicit(label) && label->get_isVisible() && Scripting::ToUTF8(label->get_text()) == text)
            return label;
    }
    return nullptr;
}

// A missing or inactive object gives false rather than a failure, so a see step can wait for an
// object that has yet to appear.
bool PlayerRoad::Reads(const std::string& name, const std::string& text)
{
    const Scripting::Ref<E::GameObject> go = FindActive(name);
    if (go == nullptr || !go->get_activeInHierarchy())
        return false;
    const Scripting::Ref<UILabel> label = go->GetComponent<UILabel>();
    return E::Object::op_Implicit(label) && Scripting::ToUTF8(label->get_text()) == text;
}

Scripting::Ref<OrvanEngine::GameObject> PlayerRoad::Target(HeadlessHost& host, const std::string& name)
{
    Scripting::Ref<E::GameObject> go;
    if (name.size() > 2 && name.front() == '"' && name.back() == '"')
    {
        // The shown label that reads the text, then up to a collider: what
        // a person taps is the row or button the text stands on.
        const Scripting::Ref<UILabel> label = ShownLabel(name.substr(1, name.size() - 2));
        // The walk starts at the label's own transform, so a label with a collider is its own
        // target. With no matching label the loop does not run and go stays empty, which ends in
        // the same failure as a label with no collider above it.
        for (Scripting::Ref<E::Transform> t = E::Object::op_Implicit(label) ? label->get_transform() : nullptr;
             E::Object::op_Implicit(t); t = t->get_parent())
        {
            if (E::Object::op_Implicit(t->GetComponent<E::Collider>()))
            {
                go = t->get_gameObject();
                break;
            }
        }
        if (!E::Object::op_Implicit(go))
            Fail(host, "no shown label reads " + name + " on an object with a collider");
        return go;
    }
    go = FindActive(name);
    if (go == nullptr)
        Fail(host, "no active object is named \"" + name + "\"");
    return go;
}

// BeforeRefresh tells how this went from m_Running, not from the returned value: true means the
// step is under way, and false means Fail has ended the road.
bool PlayerRoad::Begin(HeadlessHost& host, OrvanView* view)
{
    const Step& step = m_Steps[m_Next];
    Log("Road: " + step.line);
    if (step.verb == "where" && !LogWhere(host, step.argument))
        return false;
    if (step.verb == "tap" || step.verb == "drag")
    {
        const Scripting::Ref<E::GameObject> go = Target(host, step.argument);
        if (!E::Object::op_Implicit(go))
            return false;
        const Scripting::Ref<E::Collider> collider = go->GetComponent<E::Collider>();
        if (!E::Object::op_Implicit(collider))
        {
            Fail(host, "\"" + step.argument + "\" has no collider to touch");
            return false;
        }
        const Scripting::Ref<E::BoxCollider> box = go->GetComponent<E::BoxCollider>();
        // A box collider's centre is in the object's local space and may lie away from its origin,
        // so it is brought into world space. Other colliders fall back to the object's position.
        const E::Vector3 centre = E::Object::op_Implicit(box) ? go->get_transform()->TransformPoint(box->get_center())
                                                              : go->get_transform()->get_position();
        const Scripting::Ref<UICamera> eventCamera = UICamera::FindEventCameraForLayer(go->get_layer());
        if (!E::Object::op_Implicit(eventCamera))
        {
            Fail(host, "no event camera sees \"" + step.argument + "\"");
            return false;
        }
        const E::Vector3 point = eventCamera->get_ownCamera()->WorldToScreenPoint(centre);
        // A tap's numbers move it from the centre; a drag's are its move.
        m_X = point.x + (step.verb == "tap" ? step.dx : 0.0f);
        m_Y = point.y + (step.verb == "tap" ? step.dy : 0.0f);
        char where[96];
        std::snprintf(where, sizeof(where), "Road: touching %s at (%.0f, %.0f)", step.argument.c_str(), m_X, m_Y);
        Log(where);
        if (!Touch(host, view, UITouchPhaseBegan, m_X, m_Y))
        {
            Fail(host, "the app has no view to touch");
            return false;
        }
        m_Frame = 0;
        m_Running = true;
        return false;
    }
    if (step.verb == "key")
    {
        // The key goes down here; BeforeRefresh lets it up when m_Frame is 1, one refresh later.
        GetInputManager()->SetKeyState(step.count, true);
        m_Key = step.count;
        m_Frame = 0;
        m_Running = true;
        return false;
    }
    if (step.verb == kLoseSongFolder)
    {
        AVAssetReaderSetFirstBlockHook([](const std::string& filePath) {
            const std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            Log("Road: removed " + folder.string() + (error ? ": " + error.message() : std::string()));
        });
    }
    if (step.verb == "shot")
    {
        // The name and both result flags are set under one lock, so OnFrame cannot take the name
        // while the flags still tell of an earlier shot.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_ShotPending = step.argument;
        m_ShotWritten = false;
        m_ShotFailed = false;
    }
    m_Frame = 0;
    m_Running = true;
    return false;
}

bool PlayerRoad::LogWhere(HeadlessHost& host, const std::string& name)
{
    const Scripting::Ref<E::GameObject> go = FindActive(name);
    const Scripting::Ref<UIWidget> widget = go != nullptr ? go->GetComponent<UIWidget>() : nullptr;
    if (!E::Object::op_Implicit(widget))
    {
        Fail(host, "no active widget is named \"" + name + "\"");
        return false;
    }
    const Scripting::Ref<UICamera> eventCamera = UICamera::FindEventCameraForLayer(go->get_layer());
    if (!E::Object::op_Implicit(eventCamera))
    {
        Fail(host, "no event camera sees \"" + name + "\"");
        return false;
    }
    const float height = float(GetScreenManager()->GetHeight());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    const auto corners = widget->get_worldCorners();
    for (std::int32_t i = 0; i < corners.Length(); ++i)
    {
        // Screen y runs upward, so it is flipped to count from the top: with a height of 960, a
        // corner at y 700 becomes 260. Taking the minimum and maximum over the corners makes their
        // order irrelevant.
        const E::Vector3 p = eventCamera->get_ownCamera()->WorldToScreenPoint(corners[i]);
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, height - p.y);
        y1 = std::max(y1, height - p.y);
    }
    char where[64];
    std::snprintf(where, sizeof(where), " lies at (%.0f, %.0f)-(%.0f, %.0f)", x0, y0, x1, y1);
    Log("Road: " + name + where);
    return true;
}

void PlayerRoad::BeforeRefresh(HeadlessHost& host, OrvanView* view)
{
    // Steps that end at once (a wait already met) let the next one start in
    // the same refresh.
    while (m_Next < m_Steps.size())
    {
        if (!m_Running)
        {
            Begin(host, view);
            if (!m_Running)
                return;
        }
        const Step& step = m_Steps[m_Next];
        bool done = false;
        if (step.verb == "tap")
        {
            // Down on one frame, up on the next, and a frame for the click.
            if (m_Frame == 1)
                Touch(host, view, UITouchPhaseEnded, m_X, m_Y);
            done = m_Frame >= 3;
        }
        else if (step.verb == "drag")
        {
            // Begin has already put the finger down. Frame 1 moves it a tenth of the way, frame 10
            // the full distance, and frame 11 lifts it at that end point; the step then runs on to
            // frame 13 before the next one may start.
            if (m_Frame >= 1 && m_Frame <= kDragSteps)
            {
                const float t = float(m_Frame) / float(kDragSteps);
                Touch(host, view, UITouchPhaseMoved, m_X + step.dx * t, m_Y + step.dy * t);
            }
            else if (m_Frame == kDragSteps + 1)
                Touch(host, view, UITouchPhaseEnded, m_X + step.dx, m_Y + step.dy);
            done = m_Frame >= kDragSteps + 3;
        }
        else if (step.verb == "key")
        {
            if (m_Frame == 1)
            {
                GetInputManager()->SetKeyState(m_Key, false);
                done = true;
            }
        }
        else if (step.verb == "frames")
            done = m_Frame >= step.count;
        else if (step.verb == kLoseSongFolder || step.verb == "where")
            done = true;
        else if (step.verb == "see")
        {
            done = Reads(step.argument, step.text);
            // The text is tested before the limit, so a label that reads right on the very last
            // frame still passes.
            if (!done && m_Frame >= kWaitFrameLimit)
            {
                Fail(host, "the label of " + step.argument + " did not read \"" + step.text + "\" within " +
                               std::to_string(kWaitFrameLimit) + " frames");
                return;
            }
        }
        else if (step.verb == "wait")
        {
            done = WaitFound();
            if (!done && m_Frame >= kWaitFrameLimit)
            {
                Fail(host, "no log line held \"" + step.argument + "\" within " + std::to_string(kWaitFrameLimit) +
                               " frames");
                return;
            }
        }
        else if (step.verb == "shot")
        {
            bool failed = false;
            int shotHeight = 0;
            {
                // The shot state is copied out under the lock, and Fail is called only after the
                // lock is released. Fail logs, and OnLog takes the same non-recursive mutex, so
                // logging with it held could block this thread.
                std::lock_guard<std::mutex> guard(m_Lock);
                done = m_ShotWritten;
                shotHeight = m_ShotHeight;
                // Clearing the pending name on a timeout keeps a frame that arrives late from
                // writing a shot the road has already given up on.
                failed = m_ShotFailed || (!done && m_Frame >= kWaitFrameLimit);
                if (failed)
                    m_ShotPending.clear();
            }
            if (failed)
            {
                Fail(host, "the shot " + step.argument + " was not written");
                return;
            }
            // The frame after the shot's: the UI stands as it was drawn.
            if (done)
            {
                std::string reason;
                const std::string path = (std::filesystem::path(m_ShotFolder) / (step.argument + ".layout")).string();
                if (!WriteShotLayout(path, shotHeight, &reason))
                {
                    Fail(host, "the layout of the shot " + step.argument + " was not written: " + reason);
                    return;
                }
            }
        }
        ++m_Frame;
        if (!done)
            return;
        // step still refers to the finished step after m_Next moves on, because m_Steps itself
        // does not change; the test at the end of the loop relies on this.
        m_Running = false;
        ++m_Next;
        if (m_Next == m_Steps.size())
        {
            // The run ends with the road, whether or not its last step quit.
            Log("Road: done");
            host.stop();
            return;
        }
        // After a wait or see the loop goes round again, so a tap after a wait starts in the very
        // refresh that found the line. After any other verb the next step starts one refresh
        // later.
        if (step.verb != "wait" && step.verb != "see")
            return;
    }
}

void PlayerRoad::OnFrame(const FrameImage& image)
{
    // Passed on before the check for a shot, so the next sink gets each frame whether or not one
    // is wanted.
    if (m_NextSink != nullptr)
        m_NextSink->OnFrame(image);
    std::string name;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_ShotPending.empty())
            return;
        // The swap takes the name and empties m_ShotPending in one step under the lock, so one
        // frame alone serves a shot. The PNG is then written without the lock, and threads that
        // log meanwhile are not held up.
        name.swap(m_ShotPending);
    }
    std::error_code ignored;
    // An error here is dropped, since the result of WritePNG alone decides whether the shot
    // succeeded.
    std::filesystem::create_directories(m_ShotFolder, ignored);
    const std::string path = (std::filesystem::path(m_ShotFolder) / (name + ".png")).string();
    // As a screen shows it: the back buffer's alpha, which blending leaves
    // below one at the soft edges of what was drawn, is not shown.
    FrameImage opaque = image;
    // The image holds four bytes a pixel with alpha last, so bytes 3, 7, 11 and so on are set.
    // This works on a copy; the image handed in stays as it was.
    for (std::size_t i = 3; i < opaque.rgba.size(); i += 4)
        opaque.rgba[i] = 255;
    const bool written = WritePNG(path, opaque);
    if (written)
        Log("Road: kept " + path);
    // Taken only after Log, for the reason that OnLog locks the same mutex. The height and both
    // flags change together, so BeforeRefresh never sees a shot as written with an old height.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_ShotHeight = image.height;
    m_ShotWritten = written;
    m_ShotFailed = !written;
}
