/*
 * Runs the ad client's HTTP work in three ways: a GET collected in memory, a download streamed to
 * disk, and form posts through the engine's WWW object. The GET and the download both check the
 * address, build a request and start a connection whose delegate records status, error and body;
 * the outcome is judged once start() has returned. The cancel flag is atomic because another
 * thread may set it while a download polls it between chunks. Both kinds of post begin in
 * StartPost and leave their answer in LastResponse.
 */
#include "App/Scripts/Ads/RBWebClient.h"

#include "App/Scripts/Ads/AdText.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace AdScripts
{
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // Takes effect only above zero; otherwise HttpGet uses kGetTimeoutMilliseconds.
        std::int32_t s_GetTimeoutOverride = 0;

        // Being noreturn, it lets callers use a value straight after a failed check, as
        // CheckedAddress does with address after its null test.
        [[noreturn]] void Raise(ScriptingClassPtr klass, const std::string& message)
        {
            ThrowScriptingException(NewScriptingException(klass, message.c_str()));
        }

        // The request's address: the text of address and query joined; an
        // address that does not parse or names another scheme raises.
        NSString CheckedAddress(const StringRef& address, const StringRef& query)
        {
            if (address == nullptr)
                Raise(System::ArgumentNullException::s_ScriptingClass, "Value cannot be null.\nParameter name: requestUriString");
            const std::u16string units = Units(address) + Units(query);
            const std::size_t marker = units.find(u"://");
            if (marker == std::u16string::npos || marker == 0)
                Raise(System::ArgumentException::s_ScriptingClass, "Invalid URI: The format of the URI could not be determined.");
            std::u16string scheme = units.substr(0, marker);
            // Lowers A to Z in the copy alone, so "HTTP" matches "http" while the address itself
            // goes out as it was written.
            for (char16_t& c : scheme)
            {
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c - u'A' + u'a');
            }
            if (scheme != u"http" && scheme != u"https")
                Raise(System::NotSupportedException::s_ScriptingClass, "The URI prefix is not recognized.");
            const std::size_t hostStart = marker + 3;
            if (hostStart >= units.size() || units[hostStart] == u'/' || units[hostStart] == u'?' || units[hostStart] == u'#')
                Raise(System::ArgumentException::s_ScriptingClass, "Invalid URI: The hostname could not be parsed.");
            return NSString(units);
        }

        NSMutableURLRequest NewRequest(const NSString& url, std::int32_t timeoutMilliseconds)
        {
            NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(url);
            request.setValue(NSString(Ascii(RBWebClient::kUserAgent)), NSString(u"User-Agent"));
            // The platform takes seconds, and dividing as double keeps fractions: 10000 becomes
            // 10.0 and 1500 becomes 1.5.
            request.setTimeoutInterval(double(timeoutMilliseconds) / 1000.0);
            return request;
        }

        // What a load ended with: an error, or a response whose status the
        // platform's web request treats as one.
        struct Outcome
        {
            long status = 0;
            std::optional<NSError> error;

            // A status of 399 passes and 400 fails. The status stays 0 until an HTTP response
            // arrives, so a connection that breaks before that is recognised by its error alone.
            bool Failed() const { return error.has_value() || status >= 400; }
            std::string Description() const
            {
                // The error comes first, because a load that broke may have no useful status.
                // Without one the text is built from the status, beginning "The remote server
                // returned an error: (404) " for a 404.
                if (error)
                    return error->localizedDescription.UTF8String().value_or("");
                return "The remote server returned an error: (" + std::to_string(status) + ") " +
                       NSHTTPURLResponse::localizedStringForStatusCode(status).UTF8String().value_or("") + ".";
            }
        };

        class GetDelegate final : public NSURLConnectionDataDelegate
        {
        public:
            void connectionDidReceiveResponse(NSURLConnection&, const NSURLResponse& response) override
            {
                // A response that is not an HTTP one leaves the status at 0, which does not count
                // as a failure.
                if (const auto* http = dynamic_cast<const NSHTTPURLResponse*>(&response))
                    outcome.status = http->statusCode;
            }
            void connectionDidReceiveData(NSURLConnection&, const std::uint8_t* bytes, std::size_t length) override
            {
                // Appends by length, so a body that arrives in several pieces is joined in order
                // and zero bytes inside it are kept.
                body.append(reinterpret_cast<const char*>(bytes), length);
            }
            void connectionDidFailWithError(NSURLConnection&, const NSError& error) override { outcome.error = error; }

            std::string body;
            Outcome outcome;
        };

        // Writes the body in chunks to a file beside the target; nothing
        // managed escapes into the loader's callbacks: a failure is kept and
        // raised once the load has returned.
        class DownloadDelegate final : public NSURLConnectionDataDelegate
        {
        public:
            // Keeps a reference to the cancel flag, so the flag must outlive the delegate. The one
            // managed chunk is allocated here and reused for every write.
            DownloadDelegate(std::string partial, std::atomic<bool>& cancel) : m_Partial(std::move(partial)), m_Cancel(cancel)
            {
                m_Chunk = Scripting::ArrayRef<std::uint8_t>::New(RBWebClient::kChunkBytes);
            }

            void connectionDidReceiveResponse(NSURLConnection& connection, const NSURLResponse& response) override
            {
                if (const auto* http = dynamic_cast<const NSHTTPURLResponse*>(&response))
                    outcome.status = http->statusCode;
                // Cancels before any file is opened, so the body of an error answer is not written
                // to disk and HasFile stays false.
                if (outcome.Failed())
                {
                    connection.cancel();
                    return;
                }
                Guard(connection, [this] { m_File = System::IO::FileStream::New(Scripting::NewString(m_Partial), System::IO::FileStream::kModeCreate); });
            }

            void connectionDidReceiveData(NSURLConnection& connection, const std::uint8_t* bytes, std::size_t length) override
            {
                // Splits what arrives across chunk borders. With 200000 bytes already held and
                // 100000 arriving, 62144 fill the chunk to 262144, it is written, and the other
                // 37856 start the next one.
                while (length > 0 && !Stopped())
                {
                    const std::size_t room = std::size_t(RBWebClient::kChunkBytes) - m_Filled;
                    const std::size_t taken = std::min(room, length);
                    std::memcpy(m_Chunk.Data() + m_Filled, bytes, taken);
                    m_Filled += taken;
                    bytes += taken;
                    length -= taken;
                    // A successful pass through WriteChunk sets m_Filled back to 0. When a cancel
                    // stops it, the chunk stays full and room would be 0, so it is the Stopped()
                    // test that ends the loop.
                    if (m_Filled == std::size_t(RBWebClient::kChunkBytes))
                        WriteChunk(connection);
                }
            }

            void connectionDidFailWithError(NSURLConnection&, const NSError& error) override { outcome.error = error; }

            // The last, short chunk once the body has ended.
            void Finish(NSURLConnection& connection)
            {
                // Must run before Close, because Stopped() is true once the file is gone and the
                // tail would be lost. A failed load skips the tail, as its partial file is thrown
                // away anyway.
                if (!Stopped() && !outcome.Failed() && m_Filled > 0)
                    WriteChunk(connection);
            }

            void Close()
            {
                if (m_File != nullptr)
                {
                    try
                    {
                        m_File->Close();
                    }
                    catch (const ThrownScriptingException& thrown)
                    {
                        // An earlier write failure is the cause worth reporting, so an error from
                        // closing is kept only when there is none yet.
                        if (!failure)
                            failure.emplace(thrown);
                    }
                    // Makes a second Close do nothing and HasFile answer false, which is why
                    // Download asks HasFile first.
                    m_File = nullptr;
                }
            }

            bool HasFile() const { return m_File != nullptr; }
            // Also true while no file is open, so data that comes without an opened file is
            // dropped instead of written through null.
            bool Stopped() const { return cancelled || failure.has_value() || m_File == nullptr; }

            Outcome outcome;
            bool cancelled = false;
            std::optional<ThrownScriptingException> failure;

        private:
            template <class Work>
            void Guard(NSURLConnection& connection, Work work)
            {
                try
                {
                    work();
                }
                catch (const ThrownScriptingException& thrown)
                {
                    // Records the exception before cancelling, so Stopped() already holds if more
                    // data is delivered.
                    failure.emplace(thrown);
                    connection.cancel();
                }
            }

            void WriteChunk(NSURLConnection& connection)
            {
                // The flag is polled here alone: once for each full chunk and once for the tail.
                // On a slow connection a cancel therefore waits until 262144 bytes have gathered
                // or the body ends.
                if (m_Cancel.load())
                {
                    cancelled = true;
                    connection.cancel();
                    return;
                }
                const std::int32_t count = std::int32_t(m_Filled);
                // The count is taken first, since it tells Write how much of the reused array is
                // valid; bytes behind it may be left over from an earlier chunk.
                m_Filled = 0;
                Guard(connection, [&] { m_File->Write(m_Chunk, 0, count); });
            }

            std::string m_Partial;
            std::atomic<bool>& m_Cancel;
            Scripting::ArrayRef<std::uint8_t> m_Chunk;
            std::size_t m_Filled = 0;
            Ref<System::IO::FileStream> m_File;
        };

        void AnnounceFailure()
        {
            if (RBWebClient::ConnectionFailed != nullptr)
                RBWebClient::ConnectionFailed->Invoke();
        }

        Ref<OrvanEngine::WWW> StartPost(const StringRef& address, const Ref<RBWebClient::FieldMap>& fields)
        {
            // A null map still posts, with a form that has no fields.
            const Ref<OrvanEngine::WWWForm> form = OrvanEngine::WWWForm::New();
            if (fields != nullptr)
                fields->ForEach([&form](const StringRef& name, const StringRef& value) { form->AddField(name, value); });
            return OrvanEngine::WWW::New(address, form);
        }
    }

    void RBWebClient::Awake()
    {
        // The first component to wake becomes the instance and drops any cancel request left from
        // before. A later one finds the place taken and destroys its own game object, so loading a
        // scene with another copy keeps the first.
        if (instance == nullptr)
        {
            instance = this;
            OrvanEngine::Object::DontDestroyOnLoad(get_gameObject());
            s_CancelRequested.store(false);
            return;
        }
        OrvanEngine::Object::Destroy(get_gameObject());
    }

    bool RBWebClient::IsInternetReachable()
    {
        const std::int32_t reachability = OrvanEngine::Application::get_internetReachability();
        return reachability == 1 || reachability == 2;
    }

    StringRef RBWebClient::HttpGet(StringRef address, StringRef query)
    {
        NSMutableURLRequest request =
            NewRequest(CheckedAddress(address, query), s_GetTimeoutOverride > 0 ? s_GetTimeoutOverride : kGetTimeoutMilliseconds);
        request.setValue(NSString(Ascii(kGetContentType)), NSString(u"Content-Type"));
        GetDelegate delegate;
        NSURLConnection connection(request, delegate);
        connection.start();
        // An HTTP status of 400 or more is announced just like a network error. The caller gets
        // the same empty text for a failure as for an empty body, so only the ConnectionFailed
        // handlers can tell the two apart.
        if (delegate.outcome.Failed())
        {
            AnnounceFailure();
            return Text(u"");
        }
        return Scripting::NewString(delegate.body);
    }

    StringRef RBWebClient::Download(StringRef address, StringRef query, StringRef filePath)
    {
        const NSMutableURLRequest request = NewRequest(CheckedAddress(address, query), kDownloadTimeoutMilliseconds);
        // Checked after the address, so when both are bad the address error is raised; either way
        // nothing has been sent.
        if (filePath == nullptr || filePath->GetLength() == 0)
            Raise(System::ArgumentException::s_ScriptingClass, "Empty path name is not legal.");
        const std::string target = Scripting::ToUTF8(filePath);
        // Lying in the target's own folder, the partial file can be renamed into place without
        // copying across file systems.
        const std::string partial = target + ".download";
        DownloadDelegate delegate(partial, s_CancelRequested);
        NSURLConnection connection(request, delegate);
        connection.start();
        // The order matters: Finish needs the open file, HasFile must be read before Close clears
        // it, and Close must come before the rename so that its own failure can still stop it.
        delegate.Finish(connection);
        const bool wroteFile = delegate.HasFile();
        delegate.Close();

        std::error_code ignored;
        // The file counts as whole only if it was opened and nothing was cancelled, thrown or
        // refused. An empty body with status 200 still passes, and gives an empty target.
        const bool complete = wroteFile && !delegate.cancelled && !delegate.failure && !delegate.outcome.Failed();
        if (complete)
        {
            std::error_code error;
            // The rename replaces an existing target in one step, and the error_code form reports
            // failure without a C++ exception, so the partial file can be removed before raising.
            std::filesystem::rename(partial, target, error);
            if (error)
            {
                std::filesystem::remove(partial, ignored);
                Raise(System::IO::IOException::s_ScriptingClass, error.message() + " : '" + target + "'");
            }
        }
        else
            std::filesystem::remove(partial, ignored);

        // Rethrown only now, when the load has ended, the file is closed and the partial file has
        // been dealt with. It goes before the outcome test so that a disk error is not hidden
        // behind the load's own error.
        if (delegate.failure)
            throw *delegate.failure;
        // Cancelling is not reported as a web error, even if the load ended with one.
        if (delegate.outcome.Failed() && !delegate.cancelled)
            Raise(System::Net::WebException::s_ScriptingClass, delegate.outcome.Description());
        const bool cancel = s_CancelRequested.exchange(false);
        if (cancel || delegate.cancelled)
            return Text(u"");
        return Text(kDownloadedPrefix + Units(filePath));
    }

    void RBWebClient::CancelDownload()
    {
        s_CancelRequested.store(true);
    }

    StringRef RBWebClient::PostForm(StringRef address, Ref<FieldMap> fields)
    {
        const Ref<OrvanEngine::WWW> download = StartPost(address, fields);
        // The engine's transport completes on its own queue; the frame loop
        // is not needed (and not running) while the caller waits.
        while (!download->get_isDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LastResponse = download->get_text();
        return LastResponse;
    }

    Ref<System::Object> RBWebClient::PostFormRoutine(StringRef address, Ref<FieldMap> fields)
    {
        return PostFormSteps(address, fields);
    }

    Scripting::Enumerator RBWebClient::PostFormSteps(StringRef address, Ref<FieldMap> fields)
    {
        // The arguments are taken by value, so they live in the coroutine and the caller need not
        // keep them.
        const Ref<OrvanEngine::WWW> download = StartPost(address, fields);
        co_yield download;
        // Runs when the enumerator is advanced past the yield; until then LastResponse still holds
        // the answer of an earlier post.
        LastResponse = download->get_text();
    }

    StringRef RBWebClient::get_LastResponse()
    {
        // Callers get empty text instead of null before the first post and after ResetStatics.
        if (LastResponse == nullptr)
            LastResponse = Text(u"");
        return LastResponse;
    }

    void RBWebClient::SetGetTimeoutForTesting(std::int32_t milliseconds)
    {
        s_GetTimeoutOverride = milliseconds;
    }

    void RBWebClient::ResetStatics()
    {
        // With the instance dropped, the next component to wake takes its place, and handlers from
        // an earlier run are no longer called.
        instance = nullptr;
        LastResponse = nullptr;
        ConnectionFailed = nullptr;
        s_CancelRequested.store(false);
        s_GetTimeoutOverride = 0;
    }
}
