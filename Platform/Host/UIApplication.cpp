#include "Platform/Host/UIApplication.h"

UIApplication& UIApplication::sharedApplication()
{
    static UIApplication application;
    return application;
}
