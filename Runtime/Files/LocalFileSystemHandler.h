#pragma once
// The local disk handler's interface: the handler operations plus the
// well-known folders of the application (application, data, managed code,
// caches, user data and configuration). The front end owns the one instance.

#include "Runtime/Files/FileSystemHandler.h"

#include <string>

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual std::string GetApplicationPath() = 0;
    virtual std::string GetApplicationContentsPath() = 0;
    virtual std::string GetManagedPath() = 0;
    virtual std::string GetDataPath() = 0;
    virtual std::string GetCachesFolder() = 0;
    virtual std::string GetUserDataPath() = 0;
    virtual std::string GetUserConfigPath() = 0;
    virtual std::string GetLastErrorText() = 0;
    virtual int ReservedQuery() = 0;
};
