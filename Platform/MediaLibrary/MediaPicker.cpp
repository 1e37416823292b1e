/*
 * Carries one song pick from presentation to the delegate. presentOnRootView reloads the library,
 * shows the view and queues a turn of the main run loop, on which the current driver is asked.
 * Drivers that know their answer reply inside Ask, while the list driver hands rows to a presenter
 * and replies on a later turn, once a row is chosen. Answers travel as persistent ids, and deliver
 * looks them up in the library again before it calls the delegate. Delivery does not dismiss the
 * view: that is a separate call to dismissFromRootView.
 */
#include "Platform/MediaLibrary/MediaPicker.h"

#include "Platform/Host/RunLoop.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
// Null until a driver is installed; CurrentDriver then builds a default one.
std::shared_ptr<MediaPickerDriver> s_Driver;

// A default driver is built anew on each call, so it carries nothing over from one pick to the
// next.
std::shared_ptr<MediaPickerDriver> CurrentDriver()
{
    if (s_Driver)
        return s_Driver;
    if (HasCommandLineArgument("pick-console"))
        return std::make_shared<ConsolePickerDriver>(std::cin, std::cout);
    return std::make_shared<CommandLinePickerDriver>();
}

bool ParseID(const std::string& text, std::uint64_t& id)
{
    const char* last = text.data() + text.size();
    // The whole text has to be digits: "12a" stops at the a, so end differs from last, and a
    // number over 64 bits gives an error. After "12a" id already holds 12, so it counts only when
    // the result is true.
    auto [end, error] = std::from_chars(text.data(), last, id);
    return error == std::errc() && end == last && !text.empty();
}
} // namespace

MediaPickerAnswer ScriptedPickerDriver::Answer(const MPMediaPickerController&)
{
    if (m_Answers.empty())
        return {};
    MediaPickerAnswer answer = std::move(m_Answers.front());
    m_Answers.pop_front();
    return answer;
}

MediaPickerAnswer CommandLinePickerDriver::Answer(const MPMediaPickerController&)
{
    MediaPickerAnswer answer;
    // A cancel wins when both switches are given, and the answer is a cancel by default.
    if (HasCommandLineArgument("pick-cancel") || !HasCommandLineArgument("pick-songs"))
        return answer;
    answer.kind = MediaPickerAnswer::Pick;
    MPMediaLibrary& library = MPMediaLibrary::defaultLibrary();
    for (const std::string& value : GetValuesForArgument("pick-songs"))
    {
        std::uint64_t id = 0;
        // Digits are taken as an id only when the library knows that id; otherwise "123" is still
        // tried as a path.
        if (ParseID(value, id) && library.itemWithPersistentID(id) != nullptr)
        {
            answer.persistentIDs.push_back(id);
            continue;
        }
        // Whether the library has this path is not checked here: deliver skips ids it cannot find.
        answer.persistentIDs.push_back(MPMediaPersistentIDForPath(value));
    }
    return answer;
}

// Repeated numbers are kept, and words are appended to notUnderstood without clearing it. With
// count 2, "3, 1 x" returns {1} and adds "3" and "x".
std::vector<std::size_t> ParsePickerNumbers(const std::string& line, std::size_t count,
                                            std::vector<std::string>& notUnderstood)
{
    std::vector<std::size_t> numbers;
    std::string spaced = line;
    for (char& c : spaced)
        if (c == ',' || c == '\t' || c == '\r')
            c = ' ';
    std::istringstream words(spaced);
    for (std::string word; words >> word;)
    {
        std::uint64_t number = 0;
        if (ParseID(word, number) && number >= 1 && number <= count)
            numbers.push_back(std::size_t(number));
        else
            notUnderstood.push_back(word);
    }
    return numbers;
}

MediaPickerAnswer ConsolePickerDriver::Answer(const MPMediaPickerController& picker)
{
    MPMediaLibrary& library = MPMediaLibrary::defaultLibrary();
    // The printed numbers index this copy, so they keep their meaning while the line is awaited.
    const std::vector<MPMediaItemPtr> items = library.items();
    m_Out << picker.prompt << "\n";
    MediaPickerAnswer answer;
    if (items.empty())
    {
        m_Out << "The music library (" << library.folder() << ") has no songs." << std::endl;
        return answer;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        m_Out << (i + 1) << ". " << items[i]->artist.value_or("") << " - " << items[i]->title.value_or("") << " ("
              << items[i]->relativePath << ")\n";
    for (;;)
    {
        m_Out << "Numbers of the songs, or an empty line to cancel: " << std::flush;
        std::string line;
        // The end of input has to leave the loop, or the question would repeat forever.
        if (!std::getline(m_In, line))
            return answer;
        std::vector<std::string> notUnderstood;
        const std::vector<std::size_t> numbers = ParsePickerNumbers(line, items.size(), notUnderstood);
        // One bad word rejects the whole line. Both lists are made anew each round, so numbers
        // from a rejected line do not reach the answer.
        if (!notUnderstood.empty())
        {
            m_Out << "Not understood:";
            for (std::size_t i = 0; i < notUnderstood.size(); ++i)
                m_Out << (i == 0 ? " \"" : ", \"") << notUnderstood[i] << "\"";
            m_Out << " (the songs are numbered 1 to " << items.size() << ", separated by spaces or commas)\n";
            continue;
        }
        // A line of separators alone, such as ", ,", ends here as a cancel too.
        if (numbers.empty())
            return answer;
        answer.kind = MediaPickerAnswer::Pick;
        m_Out << "Picked:";
        for (std::size_t i = 0; i < numbers.size(); ++i)
        {
            const MPMediaItem& item = *items[numbers[i] - 1];
            answer.persistentIDs.push_back(item.persistentID);
            m_Out << (i == 0 ? " " : ", ") << numbers[i] << ". " << ListPickerDriver::RowFor(item).title;
        }
        // Every id is still sent; deliver does the cutting down to one song.
        if (!picker.allowsPickingMultipleItems && numbers.size() > 1)
            m_Out << " (this picker takes one song: the first)";
        m_Out << std::endl;
        return answer;
    }
}

ListSheetRow ListPickerDriver::RowFor(const MPMediaItem& item)
{
    ListSheetRow row;
    row.title = item.title.value_or("");
    if (row.title.empty())
    {
        // "Rock/01 Song.mp3" becomes "01 Song.mp3" and then "01 Song". A name whose only dot comes
        // first, such as ".mp3", stays whole, so the title does not end up empty.
        const std::size_t slash = item.relativePath.rfind('/');
        row.title = item.relativePath.substr(slash == std::string::npos ? 0 : slash + 1);
        const std::size_t dot = row.title.rfind('.');
        if (dot != std::string::npos && dot > 0)
            row.title.resize(dot);
    }
    row.subtitle = item.artist.value_or("");
    // lround has no usable result for a NaN or an infinity, so those leave the detail empty, as a
    // missing duration does. The cap keeps the value inside a long and the text inside its 32
    // bytes: 1.0e7 seconds gives "2777:46:40", and 225.6 rounds to 226 and gives "3:46".
    if (item.playbackDuration && std::isfinite(*item.playbackDuration) && *item.playbackDuration >= 0.0)
    {
        const long seconds = std::lround(std::min(*item.playbackDuration, 1.0e7));
        char text[32];
        if (seconds >= 3600)
            std::snprintf(text, sizeof(text), "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
        else
            std::snprintf(text, sizeof(text), "%ld:%02ld", seconds / 60, seconds % 60);
        row.detail = text;
    }
    return row;
}

ListSheetContent ListPickerDriver::ContentFor(const std::string& prompt, const std::vector<MPMediaItemPtr>& items)
{
    ListSheetContent content;
    content.prompt = prompt.empty() ? std::string("Songs") : prompt;
    for (const MPMediaItemPtr& item : items)
        content.rows.push_back(RowFor(*item));
    content.help = "Click a song to pick it, or press Escape to cancel";
    content.emptyText = "No songs in the music library";
    return content;
}

void ListPickerDriver::Ask(const MPMediaPickerController& picker, Reply reply)
{
    std::vector<MPMediaItemPtr> items = MPMediaLibrary::defaultLibrary().items();
    ListSheetContent content = ContentFor(picker.prompt, items);
    const std::string line = "MediaPicker: the window lists " + std::to_string(items.size()) + " songs";
    ReportLogEntry(line.c_str(), 0, "", 0, kLogModeLog, 0);
    // The callback owns the list the rows were made from, so a row still means the same song if
    // the library reloads meanwhile. It does not capture the driver, which may be replaced while
    // the choice is open. A row of -1 or past the end leaves the answer a cancel.
    m_Presenter(std::move(content), [items = std::move(items), reply = std::move(reply)](int row) {
        MediaPickerAnswer answer;
        if (row >= 0 && std::size_t(row) < items.size())
        {
            answer.kind = MediaPickerAnswer::Pick;
            answer.persistentIDs.push_back(items[std::size_t(row)]->persistentID);
        }
        // As the other drivers' answers, on a turn of the run loop of its
        // own: the choice comes while the host takes the window's events.
        MainRunLoop::main().dispatchAsync([reply, answer] { reply(answer); });
    });
}

// A picker that was presented but not yet asked uses the new driver, because the driver is looked
// up on the later turn.
void SetMediaPickerDriver(std::shared_ptr<MediaPickerDriver> driver)
{
    s_Driver = std::move(driver);
}

void MPMediaPickerController::presentOnRootView(bool animated)
{
    // The picker shows the library as it is now: songs added while the app
    // runs appear.
    MPMediaLibrary::defaultLibrary().reload();
    if (ViewPresenter* root = GetRootViewPresenter())
        root->presentViewController({"MPMediaPickerController", {prompt}}, animated);
    // The controller must already be owned by a shared_ptr, or shared_from_this throws. The
    // captured self keeps it alive until the driver has replied, even if the caller lets go of it.
    std::shared_ptr<MPMediaPickerController> self = shared_from_this();
    MainRunLoop::main().dispatchAsync([self] {
        CurrentDriver()->Ask(*self, [self](const MediaPickerAnswer& answer) { self->deliver(answer); });
    });
}

void MPMediaPickerController::deliver(const MediaPickerAnswer& answer)
{
    // The delegate is read now, not at presentation, so clearing it in between drops the answer.
    if (delegate == nullptr)
        return;
    if (answer.kind == MediaPickerAnswer::Cancel)
    {
        delegate->mediaPickerDidCancel(*this);
        return;
    }
    if (answer.kind == MediaPickerAnswer::NoCollection)
    {
        delegate->mediaPickerDidPickMediaItems(*this, nullptr);
        return;
    }
    // The collection lives on this stack frame: the delegate's pointer is valid only during the
    // call. When no id is found it is empty, not null.
    MPMediaItemCollection collection;
    for (std::uint64_t id : answer.persistentIDs)
        if (MPMediaItemPtr item = MPMediaLibrary::defaultLibrary().itemWithPersistentID(id))
            collection.items.push_back(item);
    // Cut after the lookup, so the first song that still exists wins: with ids 7 (gone) and 9,
    // song 9 is delivered.
    if (!allowsPickingMultipleItems && collection.items.size() > 1)
        collection.items.resize(1);
    delegate->mediaPickerDidPickMediaItems(*this, &collection);
}

void MPMediaPickerController::dismissFromRootView(bool animated)
{
    if (ViewPresenter* root = GetRootViewPresenter())
        root->dismissViewController(animated);
}
