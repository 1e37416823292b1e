#pragma once
// Public types of the ad layer's native pods.

class RBAbstractConfigParser;
class RBAnalyticConfigParser;
class RBAnalyticLiteConfigParser;
class RBBuilderInfoParser;
class RBBuildsConfigParser;
class RBClassHierarchyChecker;
class RBClassesBehaviorConfigParser;
class RBHashGenerator;
class RBLogger;
class RBMoPubConfigParser;
class RBNetwork;
class RBObjCRuntime;
class RBProjectFileParser;
class RBSizer;
class RBSwizzler;
class RBThreadRunner;
class RBTimeTracker;
class RBURLConfigParser;
class RBValueParser;
class RBWKAnalyticsLite;
class RBWrapper;
