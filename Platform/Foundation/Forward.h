#pragma once
// Public types of the Foundation stand-in.

class DispatchQueue;
class FoundationClock;
class NSBundle;
class NSException;
class NSObject;
class NSPropertyListObject;
class NSMutableDictionary;
class NSMutableURLRequest;
class NSOperationQueue;
class NSURLConnection;
struct NSError;
struct NSURLResponse;
class NSString;
class NSUserDefaults;
struct NSUserDefaultsValue;
