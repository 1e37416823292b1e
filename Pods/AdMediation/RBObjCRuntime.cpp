#include "Pods/AdMediation/RBObjCRuntime.h"

RBObjCRuntime& RBObjCRuntime::shared()
{
    static RBObjCRuntime runtime;
    return runtime;
}

void RBObjCRuntime::replaceInstanceMethod(SEL a, SEL b, Class c, Class d) const
{
    Method original = class_getInstanceMethod(c, a);
    Method replacement = class_getInstanceMethod(d, b);
    if (replacement == nullptr)
        return;
    if (class_addMethod(c, a, method_getImplementation(replacement), method_getTypeEncoding(replacement)))
    {
        if (original != nullptr)
            class_replaceMethod(c, b, method_getImplementation(original), method_getTypeEncoding(original));
        return;
    }
    method_exchangeImplementations(original, replacement);
}

void RBObjCRuntime::replaceClassMethod(SEL a, SEL b, Class c, Class d) const
{
    method_exchangeImplementations(class_getClassMethod(c, a), class_getClassMethod(d, b));
}

void RBObjCRuntime::replaceInstanceMethodWithSelector(SEL a, Class c, SEL b, Class d) const
{
    Method first = class_getInstanceMethod(c, a);
    Method second = class_getInstanceMethod(d, b);
    if (first != nullptr && second != nullptr)
        method_exchangeImplementations(first, second);
}

void RBObjCRuntime::replaceClassMethodWithSelector(SEL a, Class c, SEL b, Class d) const
{
    Method first = class_getClassMethod(c, a);
    Method second = class_getClassMethod(d, b);
    if (first != nullptr && second != nullptr)
        method_exchangeImplementations(first, second);
}
