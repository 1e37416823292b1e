#pragma once
// The list of engine classes this system registers, and the one registration
// list that the engine initialisation runs (no class registers itself from a
// static initialiser).
//
// Every class of the system has a description here (id, registered name,
// base, abstract). A folder that implements classes registers them in one
// function of its own, called from RegisterClassList; the classes that no
// folder implements yet are registered from their descriptions, without a
// factory, so class ids, names and derivation are complete from the start and
// Produce answers null for them until their folder lands.
//
// Main thread, engine initialisation only.

#include <cstddef>

struct SystemClassDescription
{
    int classID;
    const char* className;
    int baseClassID; // -1 for Object
    bool isAbstract;
};

// All descriptions, in ascending class-id order.
const SystemClassDescription* GetSystemClassDescriptions(std::size_t& count);
const SystemClassDescription* FindSystemClassDescription(int classID);

// Registers a described class's RTTI (its base first) with no factory; the
// record lives in this unit. Ids without a description do nothing.
void RegisterSystemClassRTTI(int classID);

// The classes of Runtime/Objects: Object, EditorExtension, NamedObject and
// the three manager bases.
void RegisterObjectsClasses();
// Enters every described class that has no registration entry yet.
void RegisterSystemClassDescriptions();

// The engine's registration list: each folder's function in a fixed order,
// then the descriptions of the classes not implemented yet. Runs right
// before InitializeClassRegistry.
void RegisterClassList();

// The object model's share of the engine initialisation without graphics:
// the registration list, the class registry, the message list, the manager
// table and the classes' start-up callbacks, in that order. Message handlers
// that are not registered by a class's start-up callback go in between the
// two halves.
void StartObjectModelClasses();
// The share of the graphics initialisation: the classes' post-start-up
// callbacks, then the message handler table.
void FinishObjectModelClasses();
