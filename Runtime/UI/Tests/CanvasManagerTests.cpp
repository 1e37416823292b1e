#include "Runtime/UI/Tests/UITestSupport.h"
