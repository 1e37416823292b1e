#pragma once
// Public types of the Foundation stand-in.

class NSUserDefaults;
struct NSUserDefaultsValue;
