#pragma once
// Public types of the Foundation stand-in.

class NSBundle;
class NSString;
class NSUserDefaults;
struct NSUserDefaultsValue;
