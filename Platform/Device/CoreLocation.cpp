/*
 * Plays the location service and the geocoder from values the caller scripts. Managers join a
 * shared list on construction and leave it on destruction; the service functions walk a copy of
 * that list and call the delegates directly. The geocoder side keeps one scripted answer and a
 * request count, and passes the answer to the handler within the call. One mutex guards this
 * shared state and is released before a delegate or handler runs, because a callback may call back
 * in here.
 */
#include "Platform/Device/CoreLocation.h"

#include "Platform/Device/MotionSensors.h"

#include <algorithm>
#include <mutex>
#include <variant>

namespace
{
    std::mutex s_Lock;
    CLAuthorizationStatus s_Status = kCLAuthorizationStatusNotDetermined;
    // Allocated once and not deleted, so a manager destroyed during static destruction still finds
    // the list it has to leave.
    std::vector<CLLocationManager*>* s_Managers = new std::vector<CLLocationManager*>();

    std::variant<std::vector<CLPlacemark>, NSError> s_GeocoderAnswer;
    // Tells a scripted empty place mark list from no script at all: a default variant already
    // holds an empty list.
    bool s_GeocoderAnswerSet = false;
    int s_GeocoderRequests = 0;

    NSError NetworkError()
    {
        NSError error;
        error.domain = NSString::stringWithUTF8String(kCLErrorDomain).value_or(NSString());
        error.code = kCLErrorNetwork;
        error.localizedDescription =
            NSString::stringWithUTF8String("The operation couldn't be completed. (kCLErrorDomain error 2.)")
                .value_or(NSString());
        return error;
    }

    // The copy keeps the caller's loop valid when a delegate creates a manager; the new one joins
    // the list but misses that round.
    std::vector<CLLocationManager*> Managers()
    {
        std::lock_guard lock(s_Lock);
        return *s_Managers;
    }
}

bool CLLocationManager::headingAvailable()
{
    return MotionSensorsHeadingAvailable();
}

CLLocationManager::CLLocationManager()
{
    std::lock_guard lock(s_Lock);
    s_Managers->push_back(this);
}

CLLocationManager::~CLLocationManager()
{
    std::lock_guard lock(s_Lock);
    s_Managers->erase(std::remove(s_Managers->begin(), s_Managers->end(), this), s_Managers->end());
}

CLAuthorizationStatus CLLocationManager::authorizationStatus()
{
    std::lock_guard lock(s_Lock);
    return s_Status;
}

void CLLocationManager::startUpdatingLocation() { m_Updating = true; }
void CLLocationManager::stopUpdatingLocation() { m_Updating = false; }
void CLLocationManager::requestWhenInUseAuthorization() { ++m_WhenInUseRequests; }

void FakeLocationService::setAuthorizationStatus(CLAuthorizationStatus status)
{
    {
        std::lock_guard lock(s_Lock);
        // Stored before the delegates run, so one that asks for the status gets the new value.
        s_Status = status;
    }
    // Delegates are called outside the lock: they ask for the status.
    for (CLLocationManager* manager : Managers())
        if (manager->delegate != nullptr)
            manager->delegate->locationManagerDidChangeAuthorizationStatus(*manager, status);
}

// With three managers, two of them updating and one of those without a delegate, the answer is 1.
// The updating flag is read at each manager's turn, so an earlier delegate can still stop a later
// manager.
int FakeLocationService::pushLocations(const std::vector<CLLocation>& locations)
{
    int count = 0;
    for (CLLocationManager* manager : Managers())
        if (manager->isUpdatingLocation() && manager->delegate != nullptr)
        {
            manager->delegate->locationManagerDidUpdateLocations(*manager, locations);
            ++count;
        }
    return count;
}

int FakeLocationService::failWithError(const NSError& error)
{
    int count = 0;
    for (CLLocationManager* manager : Managers())
        if (manager->isUpdatingLocation() && manager->delegate != nullptr)
        {
            manager->delegate->locationManagerDidFailWithError(*manager, error);
            ++count;
        }
    return count;
}

int FakeLocationService::managerCount()
{
    std::lock_guard lock(s_Lock);
    return int(s_Managers->size());
}

void FakeLocationService::reset()
{
    std::lock_guard lock(s_Lock);
    s_Status = kCLAuthorizationStatusNotDetermined;
}

void CLGeocoder::reverseGeocodeLocation(const CLLocation&, const CLGeocodeCompletionHandler& completionHandler)
{
    std::variant<std::vector<CLPlacemark>, NSError> answer;
    {
        std::lock_guard lock(s_Lock);
        ++s_GeocoderRequests;
        // Copied under the lock so the handler can start another geocoding or script a new answer
        // without deadlock. The error pointer it gets refers to this local copy and is valid only
        // during the call.
        answer = s_GeocoderAnswerSet ? s_GeocoderAnswer : std::variant<std::vector<CLPlacemark>, NSError>(NetworkError());
    }
    if (!completionHandler)
        return;
    if (const NSError* error = std::get_if<NSError>(&answer))
        completionHandler({}, error);
    else
        completionHandler(std::get<std::vector<CLPlacemark>>(answer), nullptr);
}

void FakeGeocoder::setPlacemarks(std::vector<CLPlacemark> placemarks)
{
    std::lock_guard lock(s_Lock);
    s_GeocoderAnswer = std::move(placemarks);
    s_GeocoderAnswerSet = true;
}

void FakeGeocoder::setError(NSError error)
{
    std::lock_guard lock(s_Lock);
    s_GeocoderAnswer = std::move(error);
    s_GeocoderAnswerSet = true;
}

int FakeGeocoder::requestCount()
{
    std::lock_guard lock(s_Lock);
    return s_GeocoderRequests;
}

void FakeGeocoder::reset()
{
    std::lock_guard lock(s_Lock);
    // The old answer stays stored but is not read while the flag is false.
    s_GeocoderAnswerSet = false;
    s_GeocoderRequests = 0;
}
