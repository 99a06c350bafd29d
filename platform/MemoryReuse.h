// How a long-running program keeps memory it has freed.
#pragma once

// The window allocates and frees buffers of megabytes at every command (texts, their pane copies, the
// document's storage). By default such blocks go straight back to the system, and taking them again
// costs a page fault per 4 KiB, more than the work on them. Called once at start, this keeps blocks of
// up to 32 MiB in the heap for reuse, and up to 128 MiB of freed memory at its top; bigger pictures are
// still mapped and unmapped on their own.
void KeepFreedMemoryForReuse();
