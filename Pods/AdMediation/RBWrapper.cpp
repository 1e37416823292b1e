#include "Pods/AdMediation/RBWrapper.h"

#include "Pods/AdMediation/RBAdBridgeClass.h"

namespace
{
int s_Starts = 0;
}

void RBWrapper::start()
{
    ++s_Starts;
    // Ad events reach scripts through the bridge class found by name.
    RBRegisterAdBridgeClass();
}

int RBWrapper::startCount()
{
    return s_Starts;
}
