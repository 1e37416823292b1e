#include "Platform/MediaLibrary/MediaPicker.h"

#include "Platform/Host/RunLoop.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <charconv>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
std::shared_ptr<MediaPickerDriver> s_Driver;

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
    if (HasCommandLineArgument("pick-cancel") || !HasCommandLineArgument("pick-songs"))
        return answer;
    answer.kind = MediaPickerAnswer::Pick;
    MPMediaLibrary& library = MPMediaLibrary::defaultLibrary();
    for (const std::string& value : GetValuesForArgument("pick-songs"))
    {
        std::uint64_t id = 0;
        if (ParseID(value, id) && library.itemWithPersistentID(id) != nullptr)
        {
            answer.persistentIDs.push_back(id);
            continue;
        }
        answer.persistentIDs.push_back(MPMediaPersistentIDForPath(value));
    }
    return answer;
}

MediaPickerAnswer ConsolePickerDriver::Answer(const MPMediaPickerController& picker)
{
    const std::vector<MPMediaItemPtr> items = MPMediaLibrary::defaultLibrary().items();
    m_Out << picker.prompt << "\n";
    for (std::size_t i = 0; i < items.size(); ++i)
        m_Out << (i + 1) << ". " << items[i]->artist.value_or("") << " - " << items[i]->title.value_or("") << " ("
              << items[i]->relativePath << ")\n";
    m_Out << "Numbers of the songs, or an empty line to cancel: " << std::flush;
    MediaPickerAnswer answer;
    std::string line;
    if (!std::getline(m_In, line))
        return answer;
    for (char& c : line)
        if (c == ',')
            c = ' ';
    std::istringstream words(line);
    for (std::string word; words >> word;)
    {
        std::uint64_t number = 0;
        if (ParseID(word, number) && number >= 1 && number <= items.size())
            answer.persistentIDs.push_back(items[number - 1]->persistentID);
    }
    if (!answer.persistentIDs.empty())
        answer.kind = MediaPickerAnswer::Pick;
    return answer;
}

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
    std::shared_ptr<MPMediaPickerController> self = shared_from_this();
    MainRunLoop::main().dispatchAsync([self] {
        const MediaPickerAnswer answer = CurrentDriver()->Answer(*self);
        if (self->delegate == nullptr)
            return;
        if (answer.kind == MediaPickerAnswer::Cancel)
        {
            self->delegate->mediaPickerDidCancel(*self);
            return;
        }
        if (answer.kind == MediaPickerAnswer::NoCollection)
        {
            self->delegate->mediaPickerDidPickMediaItems(*self, nullptr);
            return;
        }
        MPMediaItemCollection collection;
        for (std::uint64_t id : answer.persistentIDs)
            if (MPMediaItemPtr item = MPMediaLibrary::defaultLibrary().itemWithPersistentID(id))
                collection.items.push_back(item);
        if (!self->allowsPickingMultipleItems && collection.items.size() > 1)
            collection.items.resize(1);
        self->delegate->mediaPickerDidPickMediaItems(*self, &collection);
    });
}

void MPMediaPickerController::dismissFromRootView(bool animated)
{
    if (ViewPresenter* root = GetRootViewPresenter())
        root->dismissViewController(animated);
}
