#pragma once
// Stand-in for the device's media picker. The picker is presented on the root
// view (Platform/Services); who picks is a driver: a script of answers
// (tests), the command line ("-pick-songs" followed by persistent ids or
// relative paths, "-pick-cancel"), or the console (the songs are listed on
// standard output and a line of numbers is read from standard input; the
// "-pick-console" switch selects it). The driver answers on the next turn of
// the main run loop after the presentation, through the delegate. Main
// thread.

#include "Platform/MediaLibrary/MediaLibrary.h"

#include <deque>
#include <iosfwd>
#include <memory>

class MPMediaPickerController;

class MPMediaPickerControllerDelegate
{
public:
    // collection is null when the picker returned none.
    virtual void mediaPickerDidPickMediaItems(MPMediaPickerController& picker, const MPMediaItemCollection* collection) = 0;
    virtual void mediaPickerDidCancel(MPMediaPickerController& picker) = 0;

protected:
    ~MPMediaPickerControllerDelegate() = default;
};

enum MPMediaType
{
    MPMediaTypeMusic = 1,
    MPMediaTypeAnyAudio = 0xff,
};

struct MediaPickerAnswer
{
    enum Kind
    {
        Pick,          // the items below (unknown ids are skipped)
        NoCollection,  // the picker returned no collection
        Cancel,
    };
    Kind kind = Cancel;
    std::vector<std::uint64_t> persistentIDs;
};

class MediaPickerDriver
{
public:
    virtual ~MediaPickerDriver() = default;
    virtual MediaPickerAnswer Answer(const MPMediaPickerController& picker) = 0;
};

class ScriptedPickerDriver : public MediaPickerDriver
{
public:
    void Push(MediaPickerAnswer answer) { m_Answers.push_back(std::move(answer)); }
    // The next answer; a cancel when none is left.
    MediaPickerAnswer Answer(const MPMediaPickerController& picker) override;

private:
    std::deque<MediaPickerAnswer> m_Answers;
};

class CommandLinePickerDriver : public MediaPickerDriver
{
public:
    MediaPickerAnswer Answer(const MPMediaPickerController& picker) override;
};

class ConsolePickerDriver : public MediaPickerDriver
{
public:
    ConsolePickerDriver(std::istream& in, std::ostream& out) : m_In(in), m_Out(out) {}
    // Numbers (1-based, separated by spaces or commas) pick those songs; an
    // empty line, end of input or a line without a valid number cancels.
    MediaPickerAnswer Answer(const MPMediaPickerController& picker) override;

private:
    std::istream& m_In;
    std::ostream& m_Out;
};

// Null returns to the default (console with "-pick-console", else the
// command line).
void SetMediaPickerDriver(std::shared_ptr<MediaPickerDriver> driver);

class MPMediaPickerController : public std::enable_shared_from_this<MPMediaPickerController>
{
public:
    explicit MPMediaPickerController(MPMediaType mediaTypes) : m_MediaTypes(mediaTypes) {}

    MPMediaType mediaTypes() const { return m_MediaTypes; }
    bool allowsPickingMultipleItems = false;
    std::string prompt;
    MPMediaPickerControllerDelegate* delegate = nullptr;  // not retained

    // Presents on the root view (when there is one) and has the driver answer
    // on the next turn of the main run loop.
    void presentOnRootView(bool animated);
    // Dismisses from the root view.
    static void dismissFromRootView(bool animated);

private:
    MPMediaType m_MediaTypes;
};
