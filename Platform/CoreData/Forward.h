#pragma once
// Public types of the Core Data stand-in.

class NSManagedObject;
class NSManagedObjectContext;
class NSManagedObjectModel;
class NSPersistentStoreCoordinator;
class NSPredicate;
struct NSAttributeDescription;
struct NSEntityDescription;
struct NSFetchRequest;
