#pragma once
// Tests objects against a set of classes named in configuration. Names
// that name no registered class, and values that are not texts, are left
// out. Immutable once made; any thread.

#include <set>
#include <vector>

#include "Platform/Foundation/ObjCRuntime.h"

class NSPropertyListObject;

class RBClassHierarchyChecker
{
public:
    // initWithStringsOfClassesNames:
    explicit RBClassHierarchyChecker(const std::vector<NSPropertyListObject>& names);

    const std::set<Class>& classes() const { return m_Classes; }
    // An instance of one of the classes or of a subclass; false for null.
    bool isKindOfGivenClasses(const NSObject* object) const;
    // The object's own class is one of the classes; false for null.
    bool isMemberOfGivenClasses(const NSObject* object) const;

private:
    std::set<Class> m_Classes;
};
