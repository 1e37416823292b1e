#pragma once
// Exchanges operation implementations between classes of the object
// runtime (Platform/Foundation/ObjCRuntime.h), for running code around a
// class's own operations. One process-wide instance; any thread.

#include "Platform/Foundation/ObjCRuntime.h"

class RBObjCRuntime
{
public:
    static RBObjCRuntime& shared();

    // Instance operation a of c takes the implementation of operation b of
    // d: added to c when c only inherits a (then c's b gets a's old
    // implementation), exchanged when c has its own a.
    void replaceInstanceMethod(SEL a, SEL b, Class c, Class d) const;
    // Exchanges class operation a of c with class operation b of d.
    void replaceClassMethod(SEL a, SEL b, Class c, Class d) const;
    // Exchanges instance operation a of c with instance operation b of d
    // when both exist; otherwise nothing changes.
    void replaceInstanceMethodWithSelector(SEL a, Class c, SEL b, Class d) const;
    // The same with class operations.
    void replaceClassMethodWithSelector(SEL a, Class c, SEL b, Class d) const;

private:
    RBObjCRuntime() = default;
};
