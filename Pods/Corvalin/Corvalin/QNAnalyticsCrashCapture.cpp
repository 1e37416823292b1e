#include "Pods/Corvalin/Corvalin/QNAnalyticsCrashCapture.h"

#include "Platform/Foundation/NSUserDefaults.h"
#include "Pods/Corvalin/Corvalin/QNAnalyticsCoreDataManager.h"
#include "Pods/Corvalin/Corvalin/QNDictionary.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr char kRecordFileName[] = "corvalin.crash";
    // A record is a session id and one stack; more is not ours.
    constexpr std::uintmax_t kMaxRecordBytes = 1u << 20;
    constexpr int kMaxFrames = 128;

    std::mutex s_InstallLock;
    bool s_Installed = false;
    std::terminate_handler s_Previous = nullptr;
    // A session's text with the one it replaced. The handler may be reading
    // an earlier text when a new session starts, so none is ever freed; each
    // stays reachable through its successor rather than lost. A process has
    // a handful of sessions.
    struct SessionText
    {
        const SessionText* replaced;
        const char* text;
    };

    // Read by the handler without a lock: the record file and the session,
    // each published whole (release here, acquire in the handler).
    std::atomic<int> s_RecordFd{-1};
    std::atomic<const SessionText*> s_Session{nullptr};

    void WriteAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0)
        {
            const ssize_t written = ::write(fd, data, size);
            if (written <= 0)
                return;
            data += written;
            size -= std::size_t(written);
        }
    }

    [[noreturn]] void CrashHandler()
    {
        const int fd = s_RecordFd.load(std::memory_order_acquire);
        if (fd >= 0)
        {
            const SessionText* session = s_Session.load(std::memory_order_acquire);
            if (session != nullptr && session->text != nullptr)
                WriteAll(fd, session->text, std::strlen(session->text));
            WriteAll(fd, "\n", 1);
            const char* description = "unknown exception";
            if (std::exception_ptr current = std::current_exception())
            {
                try
                {
                    std::rethrow_exception(current);
                }
                catch (const std::exception& exception)
                {
                    description = exception.what();
                }
                catch (...)
                {
                }
            }
            WriteAll(fd, description, std::strlen(description));
            WriteAll(fd, "\n", 1);
            void* frames[kMaxFrames];
            const int count = ::backtrace(frames, kMaxFrames);
            // Writes straight to the file, allocating nothing.
            ::backtrace_symbols_fd(frames, count, fd);
        }
        if (s_Previous != nullptr)
            s_Previous();
        std::abort();
    }

    // Moves the previous run's record, if any, under the defaults key.
    void MoveRecord(const std::string& path)
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error)
            return;
        std::string bytes;
        if (size <= kMaxRecordBytes)
        {
            std::ifstream file(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        std::filesystem::remove(path, error);
        const std::optional<std::pair<std::string, std::string>> record = QNAnalyticsCrashCapture::ParseRecord(bytes);
        if (!record)
            return;
        // The crash of the last run replaces whatever was stored, as the
        // handler on the device does.
        const QNDictionary crashes{{record->first, record->second}};
        if (std::optional<std::string> json = QNDictionaryToJSON(crashes))
        {
            NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
            defaults.setObjectForKey(*json, kRBCrashLogKey);
            defaults.synchronize();
        }
    }
}

std::string QNAnalyticsCrashCapture::RecordPath()
{
    return (std::filesystem::path(QNAnalyticsCoreDataManager::sharedManager().dbFileURL()).parent_path() /
            kRecordFileName)
        .string();
}

std::optional<std::pair<std::string, std::string>> QNAnalyticsCrashCapture::ParseRecord(std::string_view bytes)
{
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos || newline == 0)
        return std::nullopt;
    // The exception's own text may be any bytes; the report travels as JSON.
    std::string session = QNValidUTF8(bytes.substr(0, newline));
    std::string text = QNValidUTF8(bytes.substr(newline + 1));
    if (text.empty())
        return std::nullopt;
    return std::pair{std::move(session), std::move(text)};
}

void QNAnalyticsCrashCapture::install()
{
    const std::string path = RecordPath();
    std::lock_guard lock(s_InstallLock);
    if (s_Installed)
        return;
    MoveRecord(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    s_RecordFd.store(fd, std::memory_order_release);
    // The first call loads the unwinder, which allocates; not in the handler.
    void* frame[1];
    (void)::backtrace(frame, 1);
    s_Previous = std::set_terminate(CrashHandler);
    s_Installed = true;
}

void QNAnalyticsCrashCapture::setCurrentSession(const std::string& session)
{
    auto* made = new SessionText{nullptr, ::strdup(session.c_str())};
    const SessionText* current = s_Session.load(std::memory_order_relaxed);
    do
        made->replaced = current;
    while (!s_Session.compare_exchange_weak(current, made, std::memory_order_release, std::memory_order_relaxed));
}

void QNAnalyticsCrashCapture::uninstallForTesting()
{
    std::lock_guard lock(s_InstallLock);
    if (!s_Installed)
        return;
    std::set_terminate(s_Previous);
    s_Previous = nullptr;
    const int fd = s_RecordFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    s_Installed = false;
}
