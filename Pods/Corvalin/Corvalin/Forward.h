/*
 * Names the types without defining them, so headers can use pointers or references to them without
 * the full definitions.
 */
#pragma once
// Public types of the analytics library.

class QNAnalyticsCoreDataManager;
class QNAnalyticsDBManager;
class QNAnalyticsEventDataAccess;
class QNAnalyticsEventDataAccessDefault;
class QNAnalyticsLocation;
class QNAnalyticsSSIDDataAccess;
class QNAnalyticsSSIDDataAccessDefault;
class QNStaticAnalyticsInfo;
struct QNAnalyticsLocationInfo;
