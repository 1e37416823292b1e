#pragma once
// Stand-in for the device's media picker. The picker is presented on the root
// view (Platform/Services); who picks is a driver: a script of answers
// (tests), the command line ("-pick-songs" followed by persistent ids or
// relative paths, "-pick-cancel"), the console (the songs are listed on
// standard output and a line of numbers is read from standard input; the
// "-pick-console" switch selects it), or a person choosing from a list the
// desktop host shows in its window (ListPickerDriver). The driver is asked on
// the next turn of the main run loop after the presentation and its answer
// reaches the delegate. Main thread.

#include "Platform/Host/ListSheet.h"
#include "Platform/MediaLibrary/MediaLibrary.h"

#include <deque>
#include <functional>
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

// Who answers the picker. Ask gets the answer to reply once, on the main
// thread: at once, or later when a person chooses.
class MediaPickerDriver
{
public:
    using Reply = std::function<void(MediaPickerAnswer)>;
    virtual ~MediaPickerDriver() = default;
    virtual void Ask(const MPMediaPickerController& picker, Reply reply) = 0;
};

// A driver that knows its answer when asked.
class ImmediatePickerDriver : public MediaPickerDriver
{
public:
    void Ask(const MPMediaPickerController& picker, Reply reply) final { reply(Answer(picker)); }
    virtual MediaPickerAnswer Answer(const MPMediaPickerController& picker) = 0;
};

class ScriptedPickerDriver : public ImmediatePickerDriver
{
public:
    void Push(MediaPickerAnswer answer) { m_Answers.push_back(std::move(answer)); }
    // The next answer; a cancel when none is left.
    MediaPickerAnswer Answer(const MPMediaPickerController& picker) override;

private:
    std::deque<MediaPickerAnswer> m_Answers;
};

class CommandLinePickerDriver : public ImmediatePickerDriver
{
public:
    MediaPickerAnswer Answer(const MPMediaPickerController& picker) override;
};

// For scripts: it lists the songs and reads one line, and the main thread
// waits for it.
class ConsolePickerDriver : public ImmediatePickerDriver
{
public:
    ConsolePickerDriver(std::istream& in, std::ostream& out) : m_In(in), m_Out(out) {}
    // Numbers (1-based, separated by spaces, commas or both) pick those
    // songs in that order; an empty line or the end of input cancels. A line
    // with anything else (a word, a number outside the list) picks nothing:
    // what was not understood is said and the line asked again.
    MediaPickerAnswer Answer(const MPMediaPickerController& picker) override;

private:
    std::istream& m_In;
    std::ostream& m_Out;
};

// The numbers of a console line, 1-based, in order; the words that are no
// number from 1 to count land in notUnderstood.
std::vector<std::size_t> ParsePickerNumbers(const std::string& line, std::size_t count,
                                            std::vector<std::string>& notUnderstood);

// For a person: the library's songs as the rows of a list (the title, else
// the file's name without its extension; the artist; the duration as
// "m:ss"), which a presenter shows and answers later with the row chosen,
// or -1 for a cancel. The answer reaches the picker on the next turn of the
// main run loop after the choice.
class ListPickerDriver : public MediaPickerDriver
{
public:
    using Presenter = std::function<void(ListSheetContent content, std::function<void(int row)> chosen)>;
    explicit ListPickerDriver(Presenter presenter) : m_Presenter(std::move(presenter)) {}
    void Ask(const MPMediaPickerController& picker, Reply reply) override;

    // The row of a song, and the whole list, as it is shown.
    static ListSheetRow RowFor(const MPMediaItem& item);
    static ListSheetContent ContentFor(const std::string& prompt, const std::vector<MPMediaItemPtr>& items);

private:
    Presenter m_Presenter;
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

    // Presents on the root view (when there is one) and asks the driver on
    // the next turn of the main run loop.
    void presentOnRootView(bool animated);
    // Dismisses from the root view.
    static void dismissFromRootView(bool animated);

private:
    // The driver's answer to the delegate: picked songs the library no longer
    // has are skipped.
    void deliver(const MediaPickerAnswer& answer);

    MPMediaType m_MediaTypes;
};
