// System.IO's folder listings and file length over std::filesystem, with the
// base library's exceptions and messages.

#include "Platform/ManagedRuntime/ManagedIO.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Platform/ManagedRuntime/ScriptingRuntimeInternal.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace System::IO
{
    using Scripting::Ref;
    namespace fs = std::filesystem;

    namespace
    {
        enum class Entries
        {
            Folders,
            Files,
        };

        [[noreturn]] void Raise(ScriptingClassPtr klass, const std::string& message)
        {
            ThrowScriptingException(NewScriptingException(klass, message.c_str()));
        }

        // The exception the base library raises for a failed call on path.
        [[noreturn]] void RaiseFor(const std::error_code& error, const std::string& path, ScriptingClassPtr missing)
        {
            if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
                Raise(UnauthorizedAccessException::s_ScriptingClass, "Access to the path '" + path + "' is denied.");
            if (error == std::errc::no_such_file_or_directory)
            {
                if (missing == FileNotFoundException::s_ScriptingClass)
                    Raise(missing, "Could not find file '" + path + "'");
                Raise(missing, "Could not find a part of the path '" + path + "'.");
            }
            Raise(IOException::s_ScriptingClass, error.message() + " : '" + path + "'");
        }

        std::string CheckedPath(const Ref<String>& path)
        {
            if (path == nullptr)
            {
                Raise(System::ArgumentNullException::s_ScriptingClass, "Value cannot be null.\nParameter name: path");
            }
            const std::string text = Scripting::ToUTF8(path);
            if (text.find_first_not_of(" \t\r\n") == std::string::npos)
                Raise(System::ArgumentException::s_ScriptingClass, "The path is empty.");
            return text;
        }

        bool EndsWithSeparator(const std::string& path)
        {
            return !path.empty() && (path.back() == '/' || path.back() == '\\');
        }

        Scripting::ArrayRef<Ref<String>> List(const Ref<String>& path, Entries wanted)
        {
            const std::string folder = CheckedPath(path);
            std::error_code error;
            fs::directory_iterator it(fs::path(folder), error);
            if (error)
                RaiseFor(error, folder, DirectoryNotFoundException::s_ScriptingClass);
            std::vector<std::string> names;
            for (const fs::directory_iterator end; it != end; it.increment(error))
            {
                if (error)
                    RaiseFor(error, folder, DirectoryNotFoundException::s_ScriptingClass);
                std::error_code statError;
                // Follows links; a dangling one is no folder.
                const bool isFolder = it->is_directory(statError);
                if (isFolder == (wanted == Entries::Folders))
                    names.push_back(it->path().filename().string());
            }
            if (error)
                RaiseFor(error, folder, DirectoryNotFoundException::s_ScriptingClass);
            std::sort(names.begin(), names.end());

            const std::string prefix = EndsWithSeparator(folder) ? folder : folder + "/";
            Scripting::ArrayRef<Ref<String>> result = Scripting::ArrayRef<Ref<String>>::New(std::intptr_t(names.size()));
            for (std::size_t i = 0; i < names.size(); ++i)
                result[std::intptr_t(i)] = Scripting::NewString(prefix + names[i]);
            return result;
        }
    }

    Scripting::ArrayRef<Ref<String>> Directory::GetDirectories(Ref<String> path)
    {
        return List(path, Entries::Folders);
    }

    Scripting::ArrayRef<Ref<String>> Directory::GetFiles(Ref<String> path)
    {
        return List(path, Entries::Files);
    }

    void FileInfo::Construct(Ref<String> path)
    {
        CheckedPath(path);
        OriginalPath = path;
        FullPath = path;
    }

    Ref<FileInfo> FileInfo::New(Ref<String> path)
    {
        Ref<FileInfo> info(static_cast<FileInfo*>(NewScriptingObject(s_ScriptingClass)));
        info->Construct(path);
        return info;
    }

    std::int64_t FileInfo::get_Length()
    {
        const std::string path = Scripting::ToUTF8(FullPath);
        std::error_code error;
        const fs::file_status status = fs::status(fs::path(path), error);
        if (error && error != std::errc::no_such_file_or_directory)
            RaiseFor(error, path, FileNotFoundException::s_ScriptingClass);
        if (!fs::is_regular_file(status))
            RaiseFor(std::make_error_code(std::errc::no_such_file_or_directory), path,
                     FileNotFoundException::s_ScriptingClass);
        const std::uintmax_t size = fs::file_size(fs::path(path), error);
        if (error)
            RaiseFor(error, path, FileNotFoundException::s_ScriptingClass);
        return std::int64_t(size);
    }
}

void RegisterScriptingIO(ScriptingImagePtr image, ScriptingClassPtr systemException)
{
    using namespace System::IO;
    constexpr std::uint32_t kPublic = kTypeAttributePublic | kTypeAttributeSerializable;
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    {
        Scripting::ClassOptions options;
        options.m_Flags = kPublic;
        Scripting::RegisterClass<System::UnauthorizedAccessException>(image, "System", "UnauthorizedAccessException",
                                                                      systemException, options);
        const ScriptingClassPtr io =
            Scripting::RegisterClass<IOException>(image, "System.IO", "IOException", systemException, options);
        Scripting::RegisterClass<DirectoryNotFoundException>(image, "System.IO", "DirectoryNotFoundException", io,
                                                             options);
        Scripting::RegisterClass<FileNotFoundException>(image, "System.IO", "FileNotFoundException", io, options);
    }
    {
        Scripting::ClassBuilder<Directory> builder(image, "System.IO", "Directory", GetScriptingCorlibClasses().m_Object);
        builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeAbstract);
        builder.Method<&Directory::GetDirectories>("GetDirectories", kStatic);
        builder.Method<&Directory::GetFiles>("GetFiles", kStatic);
        builder.Register();
    }
    {
        Scripting::ClassBuilder<FileInfo> builder(image, "System.IO", "FileInfo", GetScriptingCorlibClasses().m_Object);
        builder.Flags(kPublic | kTypeAttributeSealed);
        builder.Field("FullPath", &FileInfo::FullPath, kFieldAttributeFamily);
        builder.Field("OriginalPath", &FileInfo::OriginalPath, kFieldAttributeFamily);
        builder.Method<&FileInfo::Construct>(".ctor", kMethodAttributePublic | kMethodAttributeSpecialName);
        builder.Method<&FileInfo::get_Length>("get_Length");
        builder.Method<&FileInfo::get_FullName>("get_FullName");
        builder.Property("Length", "get_Length").Property("FullName", "get_FullName");
        builder.Register();
    }
}
