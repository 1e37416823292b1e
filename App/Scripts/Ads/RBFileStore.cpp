#include "App/Scripts/Ads/RBFileStore.h"

#include "Platform/ManagedRuntime/ManagedIO.h"
#include "Platform/ManagedRuntime/ScriptingException.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace AdScripts
{
    namespace
    {
        constexpr std::size_t kWriteBufferBytes = 262144;

        [[noreturn]] void ThrowIO(const std::string& message)
        {
            ThrowScriptingException(NewScriptingException(System::IO::IOException::s_ScriptingClass, message.c_str()));
        }

        std::string Utf8(const Scripting::StringRef& text)
        {
            if (text == nullptr)
                ThrowScriptingNullReference();
            return Scripting::ToUTF8(text);
        }

        struct FileCloser
        {
            void operator()(std::FILE* file) const { std::fclose(file); }
        };
    }

    Scripting::Ref<RBScriptLogger> RBFileStore::get_logger()
    {
        if (logger == nullptr)
            logger = RBScriptLogger::Create(Scripting::NewString(std::u16string_view(kLoggerPrefix)));
        return logger;
    }

    void RBFileStore::Awake()
    {
        if (!OrvanEngine::Object::op_Implicit(Scripting::Ref<OrvanEngine::Object>(instance.Get())))
        {
            instance = Scripting::Ref<RBFileStore>(this);
            OrvanEngine::Object::DontDestroyOnLoad(get_gameObject());
            return;
        }
        OrvanEngine::Object::Destroy(get_gameObject());
    }

    void RBFileStore::WriteTextFile(Scripting::StringRef folder, Scripting::StringRef fileName, Scripting::StringRef text)
    {
        const std::string directory = Utf8(folder);
        const std::string path = directory + "/" + Utf8(fileName);
        const std::string bytes = Utf8(text);
        std::error_code error;
        if (!std::filesystem::is_directory(directory, error))
        {
            std::filesystem::create_directories(directory, error);
            if (error)
                ThrowIO("Could not create the folder " + directory + ": " + error.message());
        }
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w+b"));
        if (file == nullptr)
            ThrowIO("Could not create " + path);
        std::setvbuf(file.get(), nullptr, _IOFBF, kWriteBufferBytes);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
        // Closed before any error is raised, flushing what the buffer holds.
        const bool closed = std::fclose(file.release()) == 0;
        if (!written || !closed)
            ThrowIO("Could not write " + path);
        get_logger()->Log(Scripting::NewString(kWrittenText + path));
    }

    void RBFileStore::DeleteFile(Scripting::StringRef path)
    {
        const std::string file = Utf8(path);
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
        {
            get_logger()->LogWarning(Scripting::NewString(file + kMissingText));
            return;
        }
        if (!std::filesystem::remove(file, error) || error)
            ThrowIO("Could not delete " + file + ": " + error.message());
        get_logger()->Log(Scripting::NewString(file + kDeletedText));
    }

    void RBFileStore::ResetStatics()
    {
        instance = nullptr;
        logger = nullptr;
    }
}
