/*
 * Maps the model onto one SQLite database and runs the contexts' fetches and saves against it.
 * Adding the store opens the connection, creates missing tables and indices, then prepares a read
 * of each entity's columns to prove that the file fits. Fetch, FetchValues and Save build SQL from
 * the model's names, take the prepared statement for that text from a shared cache, bind the
 * values and step it. Public operations that touch the connection take m_Lock; the private helpers
 * rely on the caller for that, because the mutex is not recursive.
 */
#include "Platform/CoreData/NSPersistentStoreCoordinator.h"

#include <sqlite3.h>

#include <cstring>

namespace
{
    // Identifiers come from the model, which admits plain identifiers only;
    // they are quoted all the same.
    std::string Quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

    const char* ColumnType(NSAttributeType type)
    {
        switch (type)
        {
            case NSAttributeType::String: return "TEXT";
            case NSAttributeType::Integer64: return "INTEGER";
            case NSAttributeType::Double: return "REAL";
        }
        // Reached only by a value outside the enumeration, since the switch covers each
        // enumerator.
        return "BLOB";
    }

    // Binds one value; false when SQLite refuses it.
    bool Bind(sqlite3_stmt* statement, int index, const NSAttributeValue& value)
    {
        // The alternative held by the value picks the bind call, not the column's declared type; a
        // value that is neither text nor number becomes NULL. SQLITE_TRANSIENT makes SQLite copy
        // the text, so a cached statement never keeps a pointer into the caller's string.
        int rc = SQLITE_OK;
        if (const std::string* text = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else if (const std::int64_t* integer = std::get_if<std::int64_t>(&value))
            rc = sqlite3_bind_int64(statement, index, *integer);
        else if (const double* number = std::get_if<double>(&value))
            rc = sqlite3_bind_double(statement, index, *number);
        else
            rc = sqlite3_bind_null(statement, index);
        return rc == SQLITE_OK;
    }

    // A column read as the attribute's kind; a stored value of another kind
    // (a store written by something else) is converted as SQLite converts.
    NSAttributeValue Column(sqlite3_stmt* statement, int index, NSAttributeType type)
    {
        // The type is asked before the value is read, because SQLite leaves it undefined once a
        // read has converted the column. NULL comes back as monostate, which keeps "no value"
        // apart from 0 and from empty text.
        if (sqlite3_column_type(statement, index) == SQLITE_NULL)
            return std::monostate{};
        switch (type)
        {
            case NSAttributeType::String:
            {
                // The text is fetched before its length: the call may convert the value to UTF-8,
                // and the byte count must describe the converted form. Using the count also keeps
                // embedded zero bytes.
                const unsigned char* text = sqlite3_column_text(statement, index);
                const int bytes = sqlite3_column_bytes(statement, index);
                if (text == nullptr)
                    return std::string();
                return std::string(reinterpret_cast<const char*>(text), std::size_t(bytes));
            }
            case NSAttributeType::Integer64: return std::int64_t(sqlite3_column_int64(statement, index));
            case NSAttributeType::Double: return sqlite3_column_double(statement, index);
        }
        return std::monostate{};
    }
}

NSError CoreDataMakeError(long code, const std::string& description)
{
    NSError error;
    error.domain = NSString::stringWithUTF8String(NSCocoaErrorDomain).value_or(NSString());
    error.code = code;
    // SQLite's messages are UTF-8; a path that is not keeps the message empty.
    error.localizedDescription = NSString::stringWithUTF8Bytes(description).value_or(NSString());
    return error;
}

// The model ends up in a const member, so pointers to its entities and attributes stay valid for
// as long as the coordinator lives.
NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(NSManagedObjectModel model) : m_Model(std::move(model)) {}

NSPersistentStoreCoordinator::~NSPersistentStoreCoordinator()
{
    std::lock_guard lock(m_Lock);
    Close();
}

void NSPersistentStoreCoordinator::Close()
{
    // Statements are finalized before the connection closes; with one still open, sqlite3_close_v2
    // would keep the connection alive in the background. The map is emptied too, so no later
    // lookup can return a finalized statement. Calling this with nothing open does nothing.
    for (auto& [sql, statement] : m_Statements)
        sqlite3_finalize(statement);
    m_Statements.clear();
    if (m_Db != nullptr)
        sqlite3_close_v2(m_Db);
    m_Db = nullptr;
}

bool NSPersistentStoreCoordinator::hasStore() const
{
    std::lock_guard lock(m_Lock);
    // A store is never seen half open from here, because addPersistentStoreWithType holds the lock
    // until it has either succeeded or closed the connection again.
    return m_Db != nullptr;
}

bool NSPersistentStoreCoordinator::Execute(const char* sql, NSError* error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_Db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error != nullptr)
        *error = CoreDataMakeError(NSCoreDataError, message != nullptr ? message : sqlite3_errmsg(m_Db));
    sqlite3_free(message);
    return false;
}

bool NSPersistentStoreCoordinator::ExecuteKept(const std::string& sql, NSError* error)
{
    sqlite3_stmt* statement = Statement(sql, error);
    if (statement == nullptr)
        return false;
    // Meant for statements that return no rows, such as BEGIN and COMMIT: one step must end in
    // SQLITE_DONE, and a row would count as failure. The error text is read before the reset,
    // while it still belongs to this step.
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done && error != nullptr)
        *error = CoreDataMakeError(NSCoreDataError, sqlite3_errmsg(m_Db));
    sqlite3_reset(statement);
    return done;
}

bool NSPersistentStoreCoordinator::addPersistentStoreWithType(const char* storeType, const std::string& path,
                                                              NSError* error)
{
    std::lock_guard lock(m_Lock);
    // The type is only checked, not remembered: both names open the same kind of file in the same
    // way.
    if (storeType == nullptr || (std::strcmp(storeType, NSBinaryStoreType) != 0 &&
                                 std::strcmp(storeType, NSSQLiteStoreType) != 0))
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSPersistentStoreInvalidTypeError, "unknown store type");
        return false;
    }
    // Returns directly instead of through the fail helper below, whose Close would drop the store
    // already in use.
    if (m_Db != nullptr)
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSPersistentStoreOpenError, "a store is already added");
        return false;
    }
    // The connection is shared by every context and guarded by m_Lock, so
    // SQLite's own per-connection mutex is not needed.
    const int rc = sqlite3_open_v2(path.c_str(), &m_Db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The error is built before Close, as the text may come from the connection being closed.
    // Afterwards m_Db is null again, so hasStore gives false and another add may be tried.
    auto fail = [&](const std::string& what) {
        if (error != nullptr)
            *error = CoreDataMakeError(NSPersistentStoreOpenError, what);
        Close();
        return false;
    };
    // SQLite normally hands out a handle even when opening fails; it carries the message and still
    // has to be closed. It is null only when the handle itself could not be allocated.
    if (rc != SQLITE_OK)
        return fail(m_Db != nullptr ? sqlite3_errmsg(m_Db) : "out of memory");
    // A quoted name that is no column must be an error, never a text
    // literal: the shape check below relies on it.
    sqlite3_db_config(m_Db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_Db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Another process (or connection) may hold the write lock for a moment.
    sqlite3_busy_timeout(m_Db, 5000);
    // A file that is no database fails here, at the first read.
    NSError pragmaError;
    if (!Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", &pragmaError))
        return fail(pragmaError.description());

    // One transaction, so a failure halfway leaves no partial schema. An entity Song with an
    // indexed title gives CREATE TABLE IF NOT EXISTS "Song" (Z_PK INTEGER PRIMARY KEY, "title"
    // TEXT); and then CREATE INDEX IF NOT EXISTS "Song_title" ON "Song" ("title");. Declared this
    // way, Z_PK is SQLite's own rowid, which Save relies on when it reports the keys of inserts.
    std::string schema = "BEGIN;";
    for (const NSEntityDescription& entity : m_Model.entities())
    {
        schema += "CREATE TABLE IF NOT EXISTS " + Quoted(entity.name) + " (Z_PK INTEGER PRIMARY KEY";
        for (const NSAttributeDescription& attribute : entity.attributes)
            schema += ", " + Quoted(attribute.name) + " " + ColumnType(attribute.attributeType);
        schema += ");";
        for (const NSAttributeDescription& attribute : entity.attributes)
            if (attribute.indexed)
                schema += "CREATE INDEX IF NOT EXISTS " + Quoted(entity.name + "_" + attribute.name) + " ON " +
                          Quoted(entity.name) + " (" + Quoted(attribute.name) + ");";
    }
    schema += "COMMIT;";
    NSError schemaError;
    if (!Execute(schema.c_str(), &schemaError))
    {
        // The script stopped before its COMMIT, so the transaction may still be open. schemaError
        // already holds the reason, and the result of the rollback is ignored.
        sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(schemaError.description());
    }
    // A table of the same name made by something else may lack a column:
    // preparing a read of every column proves the model fits.
    for (const NSEntityDescription& entity : m_Model.entities())
    {
        // IF NOT EXISTS leaves a table that is already there as it is, so its shape is tested
        // here. Preparing resolves the column names and the probe is never stepped. Only a missing
        // column fails: extra columns and declared types are not compared.
        std::string probe = "SELECT Z_PK";
        for (const NSAttributeDescription& attribute : entity.attributes)
            probe += ", " + Quoted(attribute.name);
        probe += " FROM " + Quoted(entity.name) + " LIMIT 0";
        NSError probeError;
        if (Statement(probe, &probeError) == nullptr)
            return fail(probeError.localizedDescription.UTF8String().value_or(""));
    }
    return true;
}

sqlite3_stmt* NSPersistentStoreCoordinator::Statement(const std::string& sql, NSError* error)
{
    // The cache is keyed by the exact SQL text and owns the statements, so callers reset them but
    // must not finalize them. Clearing the bindings on reuse means a parameter that is not bound
    // this time reads as NULL, not as the value of an earlier call.
    auto found = m_Statements.find(sql);
    if (found != m_Statements.end())
    {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    // Only a successful prepare enters the cache, so a text that failed is compiled afresh next
    // time. The persistent flag tells SQLite that the statement will be kept for long.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_Db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK)
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSCoreDataError, sqlite3_errmsg(m_Db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_Statements.emplace(sql, statement);
    return statement;
}

bool NSPersistentStoreCoordinator::Fetch(const NSEntityDescription& entity, const NSPredicate* predicate,
                                         bool withValues, std::vector<FetchedRow>& rows, NSError* error)
{
    std::lock_guard lock(m_Lock);
    rows.clear();
    if (m_Db == nullptr)
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSCoreDataError, "the coordinator has no store");
        return false;
    }
    std::string sql = "SELECT Z_PK";
    if (withValues)
        for (const NSAttributeDescription& attribute : entity.attributes)
            sql += ", " + Quoted(attribute.name);
    sql += " FROM " + Quoted(entity.name);
    if (predicate != nullptr)
    {
        // The key becomes part of the SQL text, so it must name an attribute of the entity; Z_PK
        // is refused as well, since no attribute may bear that name. The compared value travels
        // only as parameter ?1.
        if (entity.attributeNamed(predicate->key()) == nullptr)
        {
            if (error != nullptr)
                *error = CoreDataMakeError(NSCoreDataError, "keypath " + predicate->key() + " not found in entity " +
                                                                entity.name);
            return false;
        }
        sql += " WHERE " + Quoted(predicate->key()) + " = ?1";
    }
    // Store order, which is insertion order.
    sql += " ORDER BY Z_PK";
    // A fetch of Song by title, with values, reads SELECT Z_PK, "title", "plays", "rating" FROM
    // "Song" WHERE "title" = ?1 ORDER BY Z_PK. Fetches that differ only in the argument share this
    // text and thus one prepared statement. An argument bound as NULL matches no row, as SQL's =
    // is never true for NULL.
    sqlite3_stmt* statement = Statement(sql, error);
    if (statement == nullptr)
        return false;
    if (predicate != nullptr && !Bind(statement, 1, predicate->argument()))
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSCoreDataError, sqlite3_errmsg(m_Db));
        return false;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
    {
        FetchedRow row;
        row.rowId = sqlite3_column_int64(statement, 0);
        // Column 0 is the row key, so attribute i is read from column i + 1: with title, plays and
        // rating, plays has i = 1 and column 2.
        if (withValues)
            for (std::size_t i = 0; i < entity.attributes.size(); ++i)
                row.values.push_back(Column(statement, int(i) + 1, entity.attributes[i].attributeType));
        rows.push_back(std::move(row));
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
    {
        // Rows read before the failure are dropped, so the caller gets the complete result or
        // none.
        rows.clear();
        if (error != nullptr)
            *error = CoreDataMakeError(NSCoreDataError, sqlite3_errmsg(m_Db));
    }
    // Ends the read: a cached statement left in mid-step would hold its snapshot of the database
    // open.
    sqlite3_reset(statement);
    return ok;
}

bool NSPersistentStoreCoordinator::Save(const std::vector<Change>& changes, std::vector<std::int64_t>& insertedRowIds,
                                        NSError* error)
{
    std::lock_guard lock(m_Lock);
    insertedRowIds.clear();
    if (m_Db == nullptr)
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSPersistentStoreSaveError, "the coordinator has no store");
        return false;
    }
    // With nothing to write, success is reported before BEGIN, so an empty save never waits for
    // the write lock.
    if (changes.empty())
        return true;
    // The error is built before ROLLBACK because message may point into the connection's own
    // buffer, which the next SQLite call can overwrite. The collected keys are cleared since their
    // rows vanish with the rollback.
    auto fail = [&](const char* message) {
        if (error != nullptr)
            *error = CoreDataMakeError(NSPersistentStoreSaveError, message);
        sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
        insertedRowIds.clear();
        return false;
    };
    NSError beginError;
    // IMMEDIATE takes the write lock at once, so waiting for another writer, up to the busy
    // timeout, happens here and not halfway through the changes. A failure returns without the
    // fail helper, as there is no transaction to roll back, and is given the save error code.
    if (!ExecuteKept("BEGIN IMMEDIATE", &beginError))
    {
        if (error != nullptr)
            *error = CoreDataMakeError(NSPersistentStoreSaveError,
                                       beginError.localizedDescription.UTF8String().value_or(""));
        return false;
    }
    for (const Change& change : changes)
    {
        const NSEntityDescription& entity = *change.entity;
        std::string sql;
        if (change.kind == Change::Kind::Insert)
        {
            // Song becomes INSERT INTO "Song" ("title", "plays", "rating") VALUES (?1, ?2, ?3).
            // Z_PK is left out so that SQLite assigns it.
            sql = "INSERT INTO " + Quoted(entity.name) + " (";
            std::string placeholders;
            for (std::size_t i = 0; i < entity.attributes.size(); ++i)
            {
                sql += (i ? ", " : "") + Quoted(entity.attributes[i].name);
                placeholders += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            sql += ") VALUES (" + placeholders + ")";
            // SQLite's grammar has no empty column list, so an entity without attributes needs
            // this form.
            if (entity.attributes.empty())
                sql = "INSERT INTO " + Quoted(entity.name) + " DEFAULT VALUES";
        }
        else if (change.kind == Change::Kind::Update)
        {
            // With only plays changed, Song gives UPDATE "Song" SET "plays" = ?2 WHERE Z_PK = ?4:
            // each attribute keeps its number and the key takes the one after the last attribute.
            // A null changed list writes all attributes.
            sql = "UPDATE " + Quoted(entity.name) + " SET ";
            bool any = false;
            for (std::size_t i = 0; i < entity.attributes.size(); ++i)
                if (change.changed == nullptr || (*change.changed)[i])
                {
                    sql += (any ? ", " : "") + Quoted(entity.attributes[i].name) + " = ?" + std::to_string(i + 1);
                    any = true;
                }
            sql += " WHERE Z_PK = ?" + std::to_string(entity.attributes.size() + 1);
            // SET with nothing after it would be a syntax error, so an update without changed
            // attributes is skipped. The keys stay aligned, as only inserts report one.
            if (!any)
                continue;
        }
        else
        {
            sql = "DELETE FROM " + Quoted(entity.name) + " WHERE Z_PK = ?1";
        }
        sqlite3_stmt* statement = Statement(sql, nullptr);
        if (statement == nullptr)
            return fail(sqlite3_errmsg(m_Db));
        bool bound = true;
        if (change.kind == Change::Kind::Delete)
            bound = sqlite3_bind_int64(statement, 1, change.rowId) == SQLITE_OK;
        else
        {
            // Parameters keep their attribute's number, so unchanged ones
            // are simply not used by an update.
            for (std::size_t i = 0; i < entity.attributes.size() && bound; ++i)
                if (change.kind == Change::Kind::Insert || change.changed == nullptr || (*change.changed)[i])
                    bound = Bind(statement, int(i) + 1, (*change.values)[i]);
            if (change.kind == Change::Kind::Update && bound)
                bound = sqlite3_bind_int64(statement, int(entity.attributes.size()) + 1, change.rowId) == SQLITE_OK;
        }
        // An update or delete whose row is already gone matches nothing and still ends in
        // SQLITE_DONE, so it counts as success.
        if (!bound || sqlite3_step(statement) != SQLITE_DONE)
        {
            // Copied, because the reset and the rollback that follow may replace the connection's
            // message.
            const std::string message = sqlite3_errmsg(m_Db);
            sqlite3_reset(statement);
            return fail(message.c_str());
        }
        sqlite3_reset(statement);
        // Read right after the insert, while m_Lock keeps other threads from inserting on this
        // connection. Keys count inserts, not changes: a delete followed by two inserts yields two
        // keys, the first for the second change.
        if (change.kind == Change::Kind::Insert)
            insertedRowIds.push_back(sqlite3_last_insert_rowid(m_Db));
    }
    NSError commitError;
    // A refused COMMIT can leave the transaction open, so this failure does go through the
    // rollback. The temporary string lives until the call returns, which keeps its c_str valid.
    if (!ExecuteKept("COMMIT", &commitError))
        return fail(commitError.localizedDescription.UTF8String().value_or("").c_str());
    return true;
}

bool NSPersistentStoreCoordinator::FetchValues(const NSEntityDescription& entity, std::int64_t rowId,
                                               std::vector<NSAttributeValue>& values)
{
    std::lock_guard lock(m_Lock);
    values.clear();
    if (m_Db == nullptr)
        return false;
    // Z_PK leads the list so that columns are numbered as in Fetch and an entity without
    // attributes still has something to select. The text is the same for each row of an entity;
    // only ?1 differs.
    std::string sql = "SELECT Z_PK";
    for (const NSAttributeDescription& attribute : entity.attributes)
        sql += ", " + Quoted(attribute.name);
    sql += " FROM " + Quoted(entity.name) + " WHERE Z_PK = ?1";
    sqlite3_stmt* statement = Statement(sql, nullptr);
    if (statement == nullptr || sqlite3_bind_int64(statement, 1, rowId) != SQLITE_OK)
        return false;
    // Z_PK is unique, so one step finds the row or shows that it is gone; the reset then ends the
    // read without stepping on to SQLITE_DONE.
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    if (found)
        for (std::size_t i = 0; i < entity.attributes.size(); ++i)
            values.push_back(Column(statement, int(i) + 1, entity.attributes[i].attributeType));
    sqlite3_reset(statement);
    return found;
}
