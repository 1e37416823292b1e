#pragma once
// Public types of the Foundation stand-in.

class NSBundle;
class NSMutableDictionary;
class NSMutableURLRequest;
class NSOperationQueue;
class NSURLConnection;
struct NSError;
struct NSURLResponse;
class NSString;
class NSUserDefaults;
struct NSUserDefaultsValue;
