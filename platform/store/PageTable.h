#pragma once

struct sqlite3;

namespace platform {

// Registers "sqlite_dbpage" on the connection: a read-only table of the pages of an attached database file as the
// file holds them, (pgno, data, schema HIDDEN), which SQLite's recovery extension reads pages through (the system's
// library is built without its own). Pages are read straight from the connection's file at the page size the
// connection uses, up to the page count it answers; a page cut short reads as zeros where it ends.
bool registerPageTable(sqlite3* db);

}  // namespace platform
