#include "Platform/Device/CoreLocation.h"

#include "Platform/Device/MotionSensors.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Platform/Host/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
std::atomic<int> g_Status{kCLAuthorizationStatusNotDetermined};

struct Registry
{
    std::mutex lock;
    std::vector<CLLocationManager*> managers;
    std::vector<CLPlacemark> placemarks;
    std::optional<std::string> errorMessage;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

std::vector<CLLocationManager*> Managers()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.managers;
}
}  // namespace

CLLocationManager::CLLocationManager()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.managers.push_back(this);
}

CLLocationManager::~CLLocationManager()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.managers.erase(std::remove(registry.managers.begin(), registry.managers.end(), this),
                            registry.managers.end());
}

bool CLLocationManager::headingAvailable()
{
    return MotionSensorsHeadingAvailable();
}

CLAuthorizationStatus CLLocationManager::authorizationStatus()
{
    return CLAuthorizationStatus(g_Status.load());
}

void CLLocationManager::requestWhenInUseAuthorization()
{
    m_Requested = true;
}

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location, CLGeocodeCompletionHandler completion)
{
    (void)location;
    if (!completion)
        return;
    Registry& registry = GetRegistry();
    std::vector<CLPlacemark> placemarks;
    std::optional<std::string> message;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        placemarks = registry.placemarks;
        message = registry.errorMessage;
    }
    if (placemarks.empty() && !message)
        message = "The operation couldn't be completed: no place is known here.";
    MainRunLoop::main().dispatchAsync([completion = std::move(completion), placemarks, message] {
        if (!placemarks.empty())
        {
            completion(placemarks, nullptr);
            return;
        }
        NSError error;
        error.domain = NSString(u"kCLErrorDomain");
        error.code = 8;
        error.localizedDescription = NSString(std::u16string(message->begin(), message->end()));
        completion({}, &error);
    });
}

void FakeLocationService::setAuthorizationStatus(CLAuthorizationStatus status)
{
    g_Status.store(status);
    for (CLLocationManager* manager : Managers())
    {
        if (manager->delegate() != nullptr)
            manager->delegate()->locationManagerDidChangeAuthorizationStatus(*manager, status);
    }
}

int FakeLocationService::pushLocations(const std::vector<CLLocation>& locations)
{
    int told = 0;
    for (CLLocationManager* manager : Managers())
    {
        if (manager->isUpdatingLocation() && manager->delegate() != nullptr)
        {
            manager->delegate()->locationManagerDidUpdateLocations(*manager, locations);
            ++told;
        }
    }
    return told;
}

void FakeLocationService::setGeocoderAnswer(std::vector<CLPlacemark> placemarks, std::optional<std::string> errorMessage)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.placemarks = std::move(placemarks);
    registry.errorMessage = std::move(errorMessage);
}

int FakeLocationService::managerCount()
{
    return int(Managers().size());
}

void FakeLocationService::reset()
{
    g_Status.store(kCLAuthorizationStatusNotDetermined);
    setGeocoderAnswer({}, std::nullopt);
}
