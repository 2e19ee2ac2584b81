#pragma once

namespace platform {

// The name of a file layer over the system's default one that writes a transaction's write-ahead-log frames in one
// call. SQLite writes each frame in two (its 24-byte header, then the page), so a commit of six pages costs twelve
// writes to the file, each a system call and a small write into the file's cache. Through this layer the frames of a
// commit are gathered in memory as they come, one after another, and written together when the commit's last frame
// (its header marks it) has been handed over: before the write of that frame answers, so before the commit is
// published to any reader and before it returns. Nothing is kept past the commit, and a failed write fails the commit
// as it would have: what is written, where, and when it is synced stay as they were; only the number of calls
// changes. Frames written before a commit (a transaction too large for the page cache) are written when the log is
// read, synced, resized, locked or closed, or when a write does not follow on. Every other file (the database, its
// shared memory, a journal) is the default layer's own. Registered on first use; the same for every caller.
const char* logWriteBatchingLayer();

}  // namespace platform
