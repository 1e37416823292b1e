#include "Pods/AdMediation/RBWrapper.h"

namespace
{
int s_Starts = 0;
}

void RBWrapper::start()
{
    ++s_Starts;
}

int RBWrapper::startCount()
{
    return s_Starts;
}
