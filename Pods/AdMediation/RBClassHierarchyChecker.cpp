#include "Pods/AdMediation/RBClassHierarchyChecker.h"

#include "Platform/Foundation/NSPropertyListObject.h"

RBClassHierarchyChecker::RBClassHierarchyChecker(const std::vector<NSPropertyListObject>& names)
{
    for (const NSPropertyListObject& name : names)
    {
        if (!name.isKindOf(NSPropertyListObject::Kind::String))
            continue;
        if (Class cls = objc_getClass(name.stringValue().c_str()))
            m_Classes.insert(cls);
    }
}

bool RBClassHierarchyChecker::isKindOfGivenClasses(const NSObject* object) const
{
    if (object == nullptr)
        return false;
    for (Class cls : m_Classes)
    {
        if (object->isKindOfClass(cls))
            return true;
    }
    return false;
}

bool RBClassHierarchyChecker::isMemberOfGivenClasses(const NSObject* object) const
{
    return object != nullptr && m_Classes.count(object->getClass()) != 0;
}
