/*
 * Registers a player view controller class with the object runtime when its bundle is loaded, and
 * builds controllers on the class the runtime then holds. Installing comes first, then loading,
 * then creation; s_Installed and s_Class carry that state between the free functions. Orientation
 * queries go back through the runtime's method lookup.
 */
#include "Platform/Services/AVKit.h"

#include <memory>

const char kAVKitBundlePath[] = "/System/Library/Frameworks/AVKit.framework";

namespace
{
bool s_Installed = false;
Class s_Class = nullptr;

// The class's own answer: what the view shows, it shows in any orientation.
unsigned long DefaultSupportedInterfaceOrientations(const void*, SEL)
{
    return 30;
}
} // namespace

void InstallAVKit(bool installed)
{
    s_Installed = installed;
    if (!installed)
        UnloadAVKitBundle();
}

bool LoadAVKitBundle(const std::string& path)
{
    if (!s_Installed || path != kAVKitBundlePath)
        return false;
    // A second load succeeds without registering the name again.
    if (s_Class != nullptr)
        return true;
    s_Class = objc_allocateClassPair(NSObjectClass(), "AVPlayerViewController", 0);
    if (s_Class == nullptr)
        return false;
    // Added before registration, so the class is not found without its orientation method.
    class_addMethod(s_Class, "supportedInterfaceOrientations",
                    reinterpret_cast<IMP>(&DefaultSupportedInterfaceOrientations), "Q16@0:8");
    objc_registerClassPair(s_Class);
    return true;
}

void UnloadAVKitBundle()
{
    if (s_Class != nullptr)
        objc_disposeClassPair(s_Class);
    // Cleared so that a later load allocates a new class instead of reporting this one as loaded.
    s_Class = nullptr;
}

AVPlayerViewController::AVPlayerViewController(Class cls) : NSObject(cls)
{
    setView(std::make_shared<UIView>());
}

std::shared_ptr<AVPlayerViewController> AVPlayerViewController::playerViewController()
{
    Class cls = objc_getClass("AVPlayerViewController");
    if (cls == nullptr)
        return nullptr;
    return std::shared_ptr<AVPlayerViewController>(new AVPlayerViewController(cls));
}

unsigned long AVPlayerViewController::supportedInterfaceOrientations() const
{
    // The class may have gone with its bundle while this object lived.
    if (objc_getClass("AVPlayerViewController") != getClass())
        return 30;
    Method method = class_getInstanceMethod(getClass(), "supportedInterfaceOrientations");
    if (method == nullptr)
        return 30;
    using Implementation = unsigned long (*)(const void*, SEL);
    // The cast fixes the signature a replacement implementation must have: object pointer and
    // selector in, unsigned long out.
    return reinterpret_cast<Implementation>(method_getImplementation(method))(this, "supportedInterfaceOrientations");
}
