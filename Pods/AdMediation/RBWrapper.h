#pragma once
// The ad-mediation layer's entry as the application controller calls it at
// launch. The layer's analytics are not built yet: start registers the ad
// bridge with the object runtime and counts its calls, so the controller's
// order can be checked. Main thread.

class RBWrapper
{
public:
    static void start();
    static int startCount();
};
