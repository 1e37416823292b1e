// The download object's base: request headers, reference counting, waiting,
// the bundle probe, and the built-in file-URL loader.

#include "FilesTestSupport.h"

#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Files/WWWMemorySource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace FilesTests;

namespace
{
// Counts destructions of the downloads the tests make.
std::atomic<int> s_Destroyed{0};

// The counter is atomic because the last reference may be dropped on any thread, and the
// destructor runs there.
class CountedWWW final : public MemoryWWW
{
public:
    using MemoryWWW::MemoryWWW;

protected:
    ~CountedWWW() override { ++s_Destroyed; }
};

// Has the signature of the platform constructor hook, through which WWW::Create reaches it once
// SetUp has installed it.
WWW* CreateCountedWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached,
                      std::uint64_t hashLow, std::uint64_t hashHigh, std::uint32_t crc)
{
    return new CountedWWW(url, postData, postLength, headers, cached, hashLow, hashHigh, crc);
}

class WWWTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // The counter is shared by all tests of the program, so each one starts it from zero.
        s_Destroyed = 0;
        SetWWWPlatformConstructor(CreateCountedWWW);
    }
    void TearDown() override
    {
        // Both hooks are global. Clearing them here also covers the tests that install a bundle
        // interface and do not remove it themselves.
        SetWWWPlatformConstructor(nullptr);
        SetWWWBundleStreamInterface(nullptr);
        FileSystemTest::TearDown();
    }

    static MemoryWWW* Make(const char* url, const WWWHeaders& headers = {})
    {
        // The cast holds only while CreateCountedWWW is installed. Tests that clear the hook call
        // WWW::Create themselves and keep the base pointer.
        return static_cast<MemoryWWW*>(WWW::Create(url, nullptr, -1, headers, false, false, 0, 0, 0));
    }
};

TEST_F(WWWTest, TheVersionHeaderGoesOnlyToWebURLs)
{
    // The caller supplies a version header of its own, so the test can tell replacing from passing
    // through: a web URL gets kOrvanVersionString in its place, other URLs keep "caller's". The
    // Accept header survives in both cases.
    const WWWHeaders given = {{"Accept", "*/*"}, {kWWWVersionHeader, "caller's"}};
    struct Case
    {
        const char* url;
        bool versioned;
    };
    const Case cases[] = {
        {"http://example.invalid/a", true},
        {"https://example.invalid/a", true},
        {"http", true},  // four characters are enough
        {"htt", false},
        {"HTTP://example.invalid/a", false},  // the comparison keeps letter case
        {"file:///tmp/a", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        MemoryWWW* download = Make(c.url, given);
        const WWWHeaders& sent = download->GetRequestHeaders();
        EXPECT_EQ(sent.at("Accept"), "*/*") << c.url;
        EXPECT_EQ(sent.at(kWWWVersionHeader), c.versioned ? kOrvanVersionString : "caller's") << c.url;
        download->Release();
    }
}

TEST_F(WWWTest, ReferenceCountingDestroysOnTheLastRelease)
{
    MemoryWWW* download = Make("file:///nowhere");
    EXPECT_EQ(download->GetRefCount(), 1);
    download->Retain();
    download->Retain();
    EXPECT_EQ(download->GetRefCount(), 3);

    // References dropped on several threads at once.
    std::thread a([&] { download->Release(); });
    // The count goes from 3 to 1 whichever thread is first, so neither release may destroy the
    // object.
    std::thread b([&] { download->Release(); });
    a.join();
    b.join();
    EXPECT_EQ(s_Destroyed.load(), 0);
    EXPECT_EQ(download->GetRefCount(), 1);

    // Drops the last reference, so the pointer must not be used from here on.
    WWW::ReleaseFromScript(download, false);
    EXPECT_EQ(s_Destroyed.load(), 1);
}

TEST_F(WWWTest, BlockUntilDoneWaitsForTheTransportThread)
{
    // Built directly, as Make passes no post data. The length 4 leaves out the terminating zero.
    MemoryWWW* download = new CountedWWW("mem://source", "post", 4, {}, false, 0, 0, 0);
    EXPECT_EQ(std::string(download->GetPostData().begin(), download->GetPostData().end()), "post");
    EXPECT_FALSE(download->IsDone());
    EXPECT_EQ(download->GetData(), nullptr);

    std::thread transport([&] {
        download->AppendData("hello ", 6);
        download->AppendData("world", 5);
        download->FinishTransfer(std::string());
    });
    // The transfer may end before or after this call begins, and the wait has to return either
    // way.
    download->BlockUntilDone();
    // The wait can end while the transport thread is still inside FinishTransfer, so the thread is
    // joined before the object is read and released.
    transport.join();

    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetError(), nullptr);
    // 6 and 5 bytes make 11. This is an assertion that stops the test, because the next line reads
    // that many bytes from the buffer.
    ASSERT_EQ(download->GetSize(), 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->GetData()), 11), "hello world");
    EXPECT_EQ(download->GetProgress(), 1.0f);
    download->Release();
}

TEST_F(WWWTest, WaitingResumesOnceTheDownloadIsDone)
{
    // Without a delayed-call manager the wait is answered at once.
    int resumed = 0;
    int cleaned = 0;
    auto resume = [](Object*, void* userData) { ++*static_cast<int*>(userData); };
    MemoryWWW* pending = Make("mem://pending");
    // The download is still running, so the callback is not called, and the reference taken for
    // the wait is dropped again.
    WWW::CallWhenDone(pending, resume, nullptr, &resumed, nullptr);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(pending->GetRefCount(), 1);  // the record's reference is gone

    // A transfer that ends with an error is done as well, so the next wait resumes at once.
    pending->FinishTransfer("boom");
    EXPECT_STREQ(pending->GetError(), "boom");
    WWW::CallWhenDone(pending, resume, nullptr, &resumed, [](void*) {});
    EXPECT_EQ(resumed, 1);
    static int* s_Cleaned = &cleaned;
    WWW::CallWhenDone(pending, resume, nullptr, &resumed, [](void*) { ++*s_Cleaned; });
    EXPECT_EQ(cleaned, 1);
    pending->Release();
    EXPECT_EQ(s_Destroyed.load(), 1);
}

TEST_F(WWWTest, CancelEndsTheTransferAndAnAsynchronousDisposeReleases)
{
    MemoryWWW* download = Make("mem://cancelled");
    // The second reference keeps the object alive through ReleaseFromScript, so that its cancelled
    // state can be looked at.
    download->Retain();
    WWW::ReleaseFromScript(download, true);  // no job queue: cancelled and released now
    EXPECT_TRUE(download->WasCancelled());
    EXPECT_TRUE(download->IsDone());
    // Data that arrives after the cancel is dropped, and the partial size stays 0.
    download->AppendData("late", 4);
    EXPECT_EQ(download->GetPartialSize(), 0);
    download->Release();
    EXPECT_EQ(s_Destroyed.load(), 1);
}

TEST_F(WWWTest, FileURLsAreReadThroughTheFileSystem)
{
    // Without a platform constructor, WWW::Create falls back to the built-in loader.
    SetWWWPlatformConstructor(nullptr);
    const std::string payload(100000, 'z');
    WriteDiskFile(m_Temp.At("song.wav"), payload);
    WWW* download = WWW::Create(("file://" + m_Temp.At("song.wav")).c_str(), nullptr, -1, {}, false, false, 0, 0, 0);
    download->BlockUntilDone();
    EXPECT_EQ(download->GetError(), nullptr) << download->GetError();
    ASSERT_EQ(download->GetSize(), int(payload.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->GetData()), payload.size()), payload);
    download->Release();

    WWW* missing = WWW::Create(("file://" + m_Temp.At("none")).c_str(), nullptr, -1, {}, false, false, 0, 0, 0);
    // There is no BlockUntilDone before this check: a file that cannot be opened makes the
    // download finished, with its error set, as soon as it is created.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_NE(missing->GetError(), nullptr);
    missing->Release();

    // The built-in loader does not fetch web URLs. The download is done at once and carries an
    // error.
    WWW* web = WWW::Create("https://example.invalid/", nullptr, -1, {}, false, false, 0, 0, 0);
    EXPECT_TRUE(web->IsDone());
    EXPECT_NE(web->GetError(), nullptr);
    web->Release();
}

TEST_F(WWWTest, FileURLsAreReadAsURLs)
{
    SetWWWPlatformConstructor(nullptr);
    // The three files have different contents, so a path that is cut or decoded wrongly shows up
    // as the wrong text.
    WriteDiskFile(m_Temp.At("a#b%20.wav"), "odd");
    WriteDiskFile(m_Temp.At("a"), "wrong");
    WriteDiskFile(m_Temp.At("a b.wav"), "spaced");
    struct Case
    {
        const char* name;
        std::string url;
        const char* content;  // null: the download fails
    };
    const Case cases[] = {
        {"escaped", "file://" + m_Temp.At("a%23b%2520.wav"), "odd"},
        {"local host", "file://localhost" + m_Temp.At("a%20b.wav"), "spaced"},
        {"fragment ends the path", "file://" + m_Temp.At("a#b%20.wav"), "wrong"},
        {"query ends the path", "file://" + m_Temp.At("a?x"), "wrong"},
        {"another host", "file://elsewhere" + m_Temp.At("a"), nullptr},
        {"escaped zero byte", "file://" + m_Temp.At("a%00"), nullptr},
    };
    for (const Case& c : cases)
    {
        WWW* download = WWW::Create(c.url.c_str(), nullptr, -1, {}, false, false, 0, 0, 0);
        download->BlockUntilDone();
        if (c.content == nullptr)
        {
            EXPECT_NE(download->GetError(), nullptr) << c.name;
        }
        else
        {
            EXPECT_EQ(download->GetError(), nullptr) << c.name;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->GetData()), std::size_t(download->GetSize())),
                      c.content)
                << c.name;
        }
        download->Release();
    }
}

// A stand-in for the streamed bundle load: records what it is fed.
struct FakeStreams
{
    static inline std::string s_Fed;
    static inline int s_Created = 0;
    static inline int s_References = 0;
    static inline bool s_Final = false;
    static inline bool s_Error = false;
    static inline int s_Priority = 0;

    // The fields are static and outlive a test, so each test that uses them resets them first.
    static void Reset()
    {
        s_Fed.clear();
        s_Created = 0;
        s_References = 0;
        s_Final = false;
        s_Error = false;
        s_Priority = 0;
    }
    // Merely a recognisable non-null handle. No StreamedAssetBundle lives at this address, and
    // none of the functions below look through it.
    static StreamedAssetBundle* Stream() { return reinterpret_cast<StreamedAssetBundle*>(&s_Fed); }

    static constexpr WWWBundleStreamInterface kInterface = {
        // An "archive" starts with the eight bytes "ARCHIVE!".
        [](FileAccessor& file) {
            char signature[8];
            std::uint64_t count = 0;
            // A file with fewer than eight bytes is no archive. The length is passed to the string
            // because the buffer has no terminating zero.
            return file.Read(8, signature, &count) && count == 8 && std::string(signature, 8) == "ARCHIVE!";
        },
        [](const char*, std::uint64_t, std::uint64_t, std::uint32_t, bool) {
            ++s_Created;
            // The new stream starts with one reference, the one the final feed gives back below.
            s_References = 1;
            return Stream();
        },
        [](StreamedAssetBundle*) { ++s_References; },
        [](StreamedAssetBundle*) { --s_References; },
        [](StreamedAssetBundle*, const void* bytes, std::size_t count, bool final) {
            s_Fed.append(static_cast<const char*>(bytes), count);
            if (final)
            {
                s_Final = true;
                // The final feed uses up the creation reference. A reference added on top of it is
                // dropped through the release function.
                --s_References;
            }
        },
        [](StreamedAssetBundle*) { return s_Final; },
        [](StreamedAssetBundle*) {},
        [](StreamedAssetBundle*) { return s_Error; },
        [](StreamedAssetBundle*) { return std::string("Bad bundle"); },
        [](StreamedAssetBundle*) { return true; },
        [](StreamedAssetBundle*) { return std::uint64_t(1000); },
        [](StreamedAssetBundle*, int priority) { s_Priority = priority; },
    };
};

TEST_F(WWWTest, ArchiveBytesAreFedToABundleStreamChunkByChunk)
{
    FakeStreams::Reset();
    SetWWWBundleStreamInterface(&FakeStreams::kInterface);
    MemoryWWW* download = Make("mem://bundle");
    // Set before there is a stream, so the download has to remember the priority and hand it over
    // when the stream is created.
    download->SetPriority(5);
    // The signature takes 8 of the 11 bytes. The chunk that was probed is also fed in full,
    // signature included.
    download->AppendData("ARCHIVE!abc", 11);
    ASSERT_EQ(download->GetBundleStream(), FakeStreams::Stream());
    EXPECT_EQ(FakeStreams::s_Priority, 5);
    // One reference from the creation and one that the download holds. FinishTransfer gives back
    // the first and the last Release the second, which leads to the 0 at the end.
    EXPECT_EQ(FakeStreams::s_References, 2);
    EXPECT_EQ(download->GetArchiveSize(), 1000u);
    EXPECT_FALSE(download->IsDone());

    download->AppendData("def", 3);
    // Set before the transfer ends, so the download reports the stream's failure text, followed by
    // its own URL, though the transfer itself had no error.
    FakeStreams::s_Error = true;
    download->FinishTransfer(std::string());
    EXPECT_EQ(FakeStreams::s_Fed, "ARCHIVE!abcdef");
    EXPECT_TRUE(FakeStreams::s_Final);
    EXPECT_TRUE(download->IsDone());
    EXPECT_TRUE(download->IsCachedBundle());
    EXPECT_STREQ(download->GetError(), "Bad bundle URL: mem://bundle");

    download->Release();
    EXPECT_EQ(FakeStreams::s_References, 0);
    EXPECT_EQ(FakeStreams::s_Created, 1);
}

TEST_F(WWWTest, OnlyTheFirstChunkIsProbed)
{
    FakeStreams::Reset();
    SetWWWBundleStreamInterface(&FakeStreams::kInterface);
    // Shorter than the signature: the download is never a bundle.
    MemoryWWW* download = Make("mem://short");
    download->AppendData("ARCH", 4);
    // Joined, the two chunks begin with the whole signature, so probing again on later data would
    // create a stream here.
    download->AppendData("IVE!more", 8);
    download->FinishTransfer(std::string());
    EXPECT_EQ(download->GetBundleStream(), nullptr);
    EXPECT_EQ(FakeStreams::s_Created, 0);
    EXPECT_FALSE(download->IsCachedBundle());
    // All 4 + 8 bytes are kept as ordinary data, including the chunk that was probed.
    EXPECT_EQ(download->GetSize(), 12);
    download->Release();
}
} // namespace
