// libkestrum: the paint-engine library's exported interface. Every export has C linkage and the
// prefix ZPD_; the canvas handle comes first. The header and the ones it includes are plain C99
// (C++ adds inline geometry helpers).
#ifndef KESTRUM_KESTRUM_H
#define KESTRUM_KESTRUM_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(KESTRUM_BUILDING)
#define KESTRUM_API __attribute__((visibility("default")))
#else
#define KESTRUM_API
#endif

// ---- geometry types and transforms -------------------------------------------------------
// ZP_RECT, qvpoint, QV_RECT, QVAffineTransform and the inline QV... transform helpers.
#include "kestrum/common/Geometry.h"

// ---- document store, canvas life and history -----------------------------------------------
#ifdef __cplusplus
extern "C" {
#endif

// A canvas handle: a heap block holding the canvas object, made by the open functions and freed by
// the close functions. The same block is the context plug-in instances pass back.
typedef struct CANVAS_HANDLE_BLOCK {
    void* canvas;
} CANVAS_HANDLE_BLOCK;
typedef CANVAS_HANDLE_BLOCK* CanvasHandle;
// Every export that takes a canvas handle refuses a null one (as the open functions give when they
// cannot open a canvas) and does nothing with it, its out-parameters and buffers left as they were:
// a status comes back as ZPD_ERR_BAD_ARGUMENT, a pointer as null, a float as 0, a bool as false, a
// record as zeros, unless the export's comment says otherwise. The per-frame setters act whatever
// handle is passed, and the close functions do nothing for null.

// Host refresh callback (kind, value); its result is ignored. Kind 1 (value 0) when a refresh has
// completed, kind 2 (value 2) when a layer's refresh has reached the display, kind 3 (value
// ZPD_STORE_WRITE_FAILED) once when the document can no longer be written, kind 4 (value: the
// number of damaged cells newly met) when the library has met damage of the document, all on the
// thread that called the library; kind 0 (value 2 or 100) from a layer's refresh thread, where the
// host must return promptly and must not call the library.
typedef int (*NOTIFY_REFRESH_CB)(int kind, int value);
// The kinds and values of the host refresh callback.
enum {
    ZPD_NOTIFY_PROGRESS = 0,         // a layer's refresh thread: value 2 or 100 below
    ZPD_NOTIFY_REFRESHED = 1,        // a refresh completed (value 0)
    ZPD_NOTIFY_LAYER_DISPLAYED = 2,  // a layer's refresh reached the display (value 2)
    ZPD_NOTIFY_STORE_FAILED = 3,     // the document can no longer be written (value: why, see ZPD_GetStoreState)
    ZPD_NOTIFY_DAMAGE_FOUND = 4,     // damage of the document was met (see ZPD_Layer_GetDamage)
    ZPD_PROGRESS_BATCH_QUEUED = 2,   // another 256 cells queued; the thread waits for them to be taken
    ZPD_PROGRESS_ALL_QUEUED = 100,   // the thread queued its last cell
    ZPD_REFRESHED_VALUE = 0,         // the value that goes with ZPD_NOTIFY_REFRESHED
    ZPD_LAYER_DISPLAYED_VALUE = 2    // the value that goes with ZPD_NOTIFY_LAYER_DISPLAYED
};
// What each layer reports through: the canvas forwards (kind, value) to its host callback.
typedef int (*LAYER_NOTIFY_REFRESH_CB)(int layerID, int kind, int value, void* user);

// Status codes of the exports.
enum {
    ZPD_OK = 0,
    ZPD_ERR_NO_LAYER = -1,             // no such layer, or nothing to do
    ZPD_ERR_NOTHING_TO_DO = -1,        // (the same code) no step to undo or redo, the value already set
    ZPD_ERR_WRONG_LAYER_TYPE = -2,     // the layer has the wrong type for the operation
    ZPD_ERR_TEXT_LAYER = -3,           // a text layer, or a text with an empty bound rectangle
    ZPD_ERR_REDO_LAYER_MISSING = -10,  // redo met a stroke whose layer no longer exists
    ZPD_ERR_UNDO_LAYER_MISSING = -32,  // undo met a stroke whose layer no longer exists
    ZPD_ERR_NO_LAYER_ID = -1000,       // the document gave no new layer id
    ZPD_ERR_BAD_ARGUMENT = -1,         // (the same code) a null buffer, or a size or place out of range
    ZPD_ERR_NOT_PLAYBACK = -1,         // (the same code) the handle is not a playback canvas's
    ZPD_ERR_SYSTEM = -1,               // (the same code) the system refused a file or folder operation
    ZPD_ERR_STORE_FAILED = -20         // the document can no longer be written: the edit was refused
};
// What the playback step exports return at the end of the recorded log.
enum { ZPD_PB_END_OF_LOG = -1 };

// Opens or creates the document at path and builds its canvas, with the view rectangle in canvas
// pixels and the display size; a damaged document opens from what can be read (see
// ZPD_GetDocumentDamage), one larger than the process may write is only read (see
// ZPD_GetStoreState). Null (and a message on standard error, and the reason for ZPD_GetOpenError)
// when the file cannot be opened as a document: not a database, a database that is not a drawing,
// one of which nothing of a drawing can be read, a folder, not writable, or a drawing another
// canvas holds open (in this process or another: one drawing is written by one canvas at a time;
// the second is refused before anything is written, with "the drawing is open in another program"),
// or one another program holds locked, in a read or a write of its own ("the drawing is in use").
// The drawing is this canvas's alone until ZPD_CloseDatabase: it holds SQLite's exclusive lock on
// it, so that no other program can read it, lock it or commit to it meanwhile (a drawing opened to
// be read only is held with the shared lock: others may read it, none write it).
KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable2(const char* path, NOTIFY_REFRESH_CB callback, int x, int y,
                                                   int width, int height, int displayWidth, int displayHeight);
// The same with a display of 1024 x 1024.
KESTRUM_API CanvasHandle ZPD_OpenDatabaseAndTable(const char* path, NOTIFY_REFRESH_CB callback, int x, int y, int width,
                                                  int height);
// Writes what is pending, ends the canvas's threads, closes the document, frees the handle. A write
// that fails meanwhile (a full disk, the file-size limit) is told through the callback
// (ZPD_NOTIFY_STORE_FAILED, unless the host was told already) before it returns. A document opened
// from a private working copy (ZPD_DAMAGE_PRIVATE_COPY) has that copy removed, unless what was
// painted into it is only there.
KESTRUM_API void ZPD_CloseDatabase(CanvasHandle handle);
// Why the last ZPD_OpenDatabaseAndTable2 on this thread returned null, as a phrase for the painter
// ("the file is a database but not a Pelorin drawing ..."); "" when it opened. Copied
// NUL-terminated into dst of size bytes (cut to fit); the length of the whole text.
KESTRUM_API int ZPD_GetOpenError(char* dst, int size);

// Damage of a document that the library met, and how it shows it instead of another picture: cells
// that cannot be read show as transparent holes; a layer whose row was gone while its cells stayed
// gets its row again from its cells (a shown, inactive layer above the others); a row whose values
// are out of range (opacity, visibility, offsets, flags, type) is read as sound values that hide
// nothing of the layer (shown, opaque, where it was painted). Each is said once on standard error
// (of each kind, the first 32 one by one, the rest counted in one line) and counted; the host hears
// of it through its callback (ZPD_NOTIFY_DAMAGE_FOUND, with the number of cells newly found
// damaged: unreadable versions and versions naming no layer; the cells of a layer whose row was
// gone show as painted and are not counted), at most once per open or refresh: from
// ZPD_CanvasDisplayPrepare when no refresh is running. The bits of ZPD_Layer_GetDamage:
enum {
    ZPD_DAMAGE_CELLS = 1,        // cell versions of the layer could not be read
    ZPD_DAMAGE_ROW_MISSING = 2,  // the layer's row was gone; it was made again from its cells
    ZPD_DAMAGE_ROW_VALUES = 4    // the layer's row held values out of range; sound ones are used (or
                                 // called a layer with painted cells a text layer)
};
// The damage met in a layer since the document was opened: 0 for none, ZPD_DAMAGE_ bits, -1 when no
// layer has the id.
KESTRUM_API int ZPD_Layer_GetDamage(CanvasHandle handle, int layer);
// Damage of the document as a whole, met when it opened and told with the rest. A document's file
// is checked before anything is written to it, however it is opened: its header, every page
// (SQLite's quick check) and the objects the library never makes, read as the file stands on disk.
// One that fails is never written: the drawing is opened from a working copy
// (ZPD_CopyDocumentForOpening), in which the library's indexes are made again from its rows and
// what the check found is stored, so that every later open of the copy, in any process of the same
// user, says it; a copy saved with ZPD_SaveCopyTo leaves it out (the drawing saved is what the
// painter chose to keep). What the copy holds of it is said only when it is proved: stored by the
// library for this user, its rows as stored, under a keyed digest (HMAC-SHA-256) of a key of this
// user's, kept once in the user's private state ($XDG_STATE_HOME/pelorin/keys, else
// ~/.local/state/pelorin/keys; where the user has none that only the user may enter and write, a
// key of the process's own, so that only opens in the process that stored the findings say them).
// What a file claims of its own in a table of that kind, or another user's copy, or rows changed,
// is never said; such a table is no reason to copy the drawing either (nor is it said as an object
// the library never makes): a drawing mended once opens in place at every later open, whatever can
// be proved of what its check found. The library's own open of such a file replaces it by its
// working copy the way ZPD_SaveCopyTo replaces its target, only where the copy gets exactly the
// file's owner, group and permissions (an open never takes a drawing from its owner), and keeps the
// file as it was beside it under a second name ("NAME.damaged"); elsewhere it leaves the file as it
// was and opens the drawing from a working copy in the opener's caches folder (see
// ZPD_DAMAGE_PRIVATE_COPY). A sound file whose indexes do not give the rows they name has them made
// again in place. The library writes a drawing with SQLite's rollback journal where SQLite keeps
// it, beside the drawing ("NAME-journal"), made at the open and kept until the close, so that every
// opener (the library in any process, of any user, and any SQLite program) finds a crash's journal
// and plays it; the drawing's folder must therefore be one the opener may write. Only a file that
// is the drawing's own is played or written there: a regular file with one name, owned by the
// drawing's owner, by the opener or by root, and a journal the store could have written for this
// drawing (one that names no other file, in the drawing's page size, of an original length the
// drawing's file holds). No file but the drawing and what stands at its journal's, log's and log
// memory's names is ever opened, read or removed by an open. An opener that writes the drawing
// plays it in place; one that only reads it (ZPD_CopyDocumentForOpening) plays it into a copy of
// its own. A drawing written with a log by another program of the owner's (its header saying so,
// "NAME-wal" the drawing's own) has the log checkpointed into it by SQLite, and is written with a
// rollback journal from then on. Anything else there is never played (see ZPD_DAMAGE_JOURNAL). A
// commit is on the disk (the journal synced before the drawing is written, the drawing before the
// journal is given up, the folder with the journal's first sync; a folder sync the file system
// refuses is let go) before ZPD_WaitForWrites returns or a close ends, and each commit first finds
// its journal at its name (made again there where another user removed it; where another file
// stands there, the store stops, as for a drawing no longer at its name), so that what is confirmed
// outlives a power cut; the save thread waits for the disk, the painting calls do not. The
// library's own open then reads and writes the very file it checked (or the copy it made), held
// open since: another file put at its name after the check is never the one opened, and a file
// written or renamed between its check and its opening is not opened (the open fails with the
// reason; opened again, it is checked again). Every number the library reads from the rows is
// checked for its type and range when the document opens: a row that holds another is left out
// (kept in a table of its own in the file) and counted as damage of its layer. The bits of
// ZPD_GetDocumentDamage:
enum {
    // Where its history stood when it was left after an undo was damaged (a position no undo or
    // redo leaves, or a table of another shape): it opens at the end of its history instead.
    ZPD_DAMAGE_HISTORY_POSITION = 8,
    // Cell versions or layer rows name a layer id that is no layer's (not a whole number from 0 to
    // 2^30 - 1, a mask's from 99999 on): they are left out of the drawing, the versions counted as
    // damaged cells.
    ZPD_DAMAGE_LAYER_IDS = 16,
    // The file's header, pages or list of tables were damaged (an entry of the list that SQLite
    // reads otherwise than it stands: a text with a NUL byte in it, a type in capitals): the
    // drawing was opened from every row that could be read, copied into a fresh file. Whether
    // anything of the drawing is missing is told apart (ZPD_DAMAGE_ROWS_LOST): a damaged header or
    // index, or a damaged page whose rows were found elsewhere, loses nothing.
    ZPD_DAMAGE_FILE = 32,
    // The file held objects the library never makes (triggers, views, statistics, other indexes on
    // its tables): they were left out of the file opened and never ran.
    ZPD_DAMAGE_FOREIGN_OBJECTS = 64,
    // A table of cells or layers was missing or of another shape: it was made again (with the rows
    // it could take; one of another shape is kept in the file under a name of its own).
    ZPD_DAMAGE_TABLES = 128,
    // The history was missing, of another shape, or held events whose numbers are of another type
    // or out of range: those are left out, and undo and replay pass over them. So are steps that
    // name a layer of another kind than they act on (a stroke on a text layer, a text's change on a
    // paint layer, a layer brought back of no kind), said where they are met.
    ZPD_DAMAGE_HISTORY = 256,
    // A file that is not the drawing's own stood beside it at the name SQLite gives its journal or
    // log (NAME-journal, NAME-wal): another user's file, a link, a FIFO or a folder at either name
    // (even an empty file at the journal's: the library could not make its journal there), a
    // journal the store never writes for this drawing (one that names another file, or of another
    // page size, or of an original length past the drawing's end), or a log that held something
    // beside a drawing written with a rollback journal. It was not played, the drawing was read as
    // it stands on disk, and it was neither written nor removed; said once an open. While it
    // stands, the library's open in place does not write the drawing: it paints in a private copy
    // (ZPD_DAMAGE_PRIVATE_COPY). The drawing's own journal or log is played, and is not said.
    ZPD_DAMAGE_JOURNAL = 512,
    // The file was damaged (or could not be written in place: see ZPD_DAMAGE_JOURNAL; or held a
    // crash's journal the opener may not play into it), and its mended working copy could not take
    // its place: the opener may not write the file (one its owner made read-only, or another's),
    // the copy could not be given exactly the file's owner, group and permissions (an opener other
    // than its owner or root), or the place refused it (a folder the opener may not write, every
    // second name for the file as it was taken, the rename refused, another file at its name
    // meanwhile): the library's open in place left the file as it was and opened the drawing from
    // that working copy, on disk in a folder of the opener's caches that only the opener may enter
    // ($XDG_CACHE_HOME/pelorin/opened-copies, else ~/.cache/pelorin/opened-copies; without either,
    // in the private temporary folder, KSPrivateTempDirectory), named on standard error. What is
    // painted is written to that copy, not to the file: save it with ZPD_SaveCopyTo where it is to
    // be kept. The copy is opened again by the next open of the unchanged file while nothing was
    // written into it and no canvas holds it, and goes when its canvas closes (ZPD_CloseDatabase),
    // unless what was painted into it since the open, or since the last ZPD_SaveCopyTo, is only
    // there: then it is kept, and where is said on standard error.
    ZPD_DAMAGE_PRIVATE_COPY = 1024,
    // Of the damaged file (ZPD_DAMAGE_FILE), rows could not be read: pages of a table that no row
    // read elsewhere made up for, rows whose content or id was lost, or a table whole. What they
    // held is missing from the drawing opened.
    ZPD_DAMAGE_ROWS_LOST = 2048
};
// The damage of the document as a whole: 0 for none, or ZPD_DAMAGE_ bits above; -1 for a null
// handle, which has every bit set: a host that tests a bit tests for -1 first.
KESTRUM_API int ZPD_GetDocumentDamage(CanvasHandle handle);

// Whether the leading bytes of a file (size of them, 16 or more to tell) are those of a database,
// as every drawing's are: 1, or 0.
KESTRUM_API int ZPD_IsDocumentHeader(const void* bytes, int size);

// Makes destination the working copy of the drawing at source, checked as ZPD_GetDocumentDamage
// says and read as it stands on disk: copied page by page when it passes (objects the library never
// makes left out), otherwise made again in a fresh file from every row that can be read; the
// library's indexes made again from the rows; what was found stored in the copy, which every open
// of it (ZPD_OpenDatabaseAndTable2) then says without reading it again. The source is locked to be
// read meanwhile (one another program holds locked to write it is refused, "the drawing is in use",
// and so is one a canvas holds open), and never written, nor what stands beside it: a crash's
// journal or a log of the drawing's own is played into a copy of the library's, made in the
// opener's caches folder and gone when the call returns, and the working copy made from that;
// anything else beside it is never played (ZPD_DAMAGE_JOURNAL). Only the copy is written: the
// destination is made, exclusively, or is an empty regular file of the caller's own with no other
// name; anything else there (a file that holds anything, the source itself under another name or
// through a hard link, a link, another user's file) is refused and left as it was, and a
// destination the call made is removed again when it fails. It answers one of the ZPD_COPY_ codes
// (declared with ZPD_SaveCopyTo below), meaning here:
//   ZPD_COPY_OK             destination holds the working copy;
//   ZPD_COPY_BAD_PATH       no source or no destination was given (or one without a file name),
//                           or the destination is the source itself (the same file, under
//                           any name);
//   ZPD_COPY_CANNOT_CREATE  the destination cannot be made, or something other than an empty file
//                           of the caller's own stands there (left as it was);
//   ZPD_COPY_READ_FAILED    the source cannot be read, is no database, holds nothing of a drawing
//                           that can be read, is in use (another program holds it locked to write
//                           it), or changed while it was read (a program wrote it without a lock);
//   ZPD_COPY_WRITE_FAILED   the copy could not be written or synced (a full disk, the file-size
//                           limit, or the copy would grow beyond its bound in the source's size),
//                           or the source is larger than the process may write under its
//                           file-size limit (refused before anything is written; the reason
//                           names the limit);
// never ZPD_COPY_REPLACE_FAILED. ZPD_GetCopyForOpeningError says why.
KESTRUM_API int ZPD_CopyDocumentForOpening(const char* source, const char* destination);
// Why the last ZPD_CopyDocumentForOpening on this thread failed, as a phrase for the painter; ""
// after one that succeeded. Copied NUL-terminated into dst of size bytes (cut to fit); the length
// of the whole text.
KESTRUM_API int ZPD_GetCopyForOpeningError(char* dst, int size);
// Renames the file at from to `to`, as rename() does (replacing what `to` names). A working copy
// ZPD_CopyDocumentForOpening made in this process, which nothing changed since, is still known as
// that copy under its new name, so that its open there (ZPD_OpenDatabaseAndTable2) does not read it
// again: which a file's identity would not tell by itself, since a rename gives the file a new
// change time, as every change of it does (a host moving its copy into place renames it through
// this call). Any other file is renamed all the same and is checked at its open. ZPD_OK, or
// ZPD_ERR_SYSTEM with errno set when it cannot be renamed.
KESTRUM_API int ZPD_RenameCopyForOpening(const char* from, const char* to);

// What the document file of a canvas can still take.
enum {
    ZPD_STORE_WRITABLE = 0,     // writes go on as usual
    ZPD_STORE_WRITE_FAILED = 1  // a write failed (a damaged file, a full disk), or the file was taken away
};
// Why the document can no longer be written, the value ZPD_NOTIFY_STORE_FAILED comes with (never an
// answer of ZPD_GetStoreState, which gives ZPD_STORE_WRITE_FAILED all the same):
// ZPD_STORE_WRITE_FAILED for a write that failed, or this: another program wrote into the drawing's
// file while it was open without SQLite's locks (the canvas holds them all, so that no program that
// takes them can), found by the file's size or modification time at the next write or
// ZPD_SaveCopyTo, and the library wrote nothing more into a file that is no longer the record of
// this drawing alone.
enum { ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM = 2 };
// The state of the canvas's document (a playback canvas's: of its scratch document). A drawing
// whose name no longer names its file (removed, renamed, or another file put there; the name as the
// library opened it, with any link in it followed then, so that a link pointed elsewhere later
// changes nothing) is found at the next write or ZPD_SaveCopyTo and taken as one whose write
// failed: what the store would write would go to a file no one reaches by that name. Once a write
// has failed the state stays ZPD_STORE_WRITE_FAILED: the library writes nothing more to the file,
// which keeps what it held and stays readable; every export that would change the document
// (strokes, undo and redo, layer, background, filter, text and import changes, cell saves, recorded
// events) does nothing and returns ZPD_ERR_STORE_FAILED (ZPD_StrokeTo ignores the points of a
// refused stroke); displaying, reading, exporting and ZPD_SaveCopyTo go on. The host hears of it
// once through its callback (ZPD_NOTIFY_STORE_FAILED), at the latest on the next
// ZPD_CanvasDisplayPrepare after the failed write; the document can be saved elsewhere with
// ZPD_SaveCopyTo and opened from there. A write past the process's file-size limit (RLIMIT_FSIZE,
// `ulimit -f`) raises SIGXFSZ, whose default action ends the process on the spot (the next open of
// the document makes it whole from the journal beside it, as after any crash). A host
// ignores SIGXFSZ, with signal(SIGXFSZ, SIG_IGN) before it opens a canvas, as Pelorin does at its
// start: the write then fails (EFBIG) as on a full disk, and the document is taken as one that can
// no longer be written. A document whose file is already larger than that limit is only read, as it
// stands (its pages past the limit could be neither written nor put back, and its file read no
// more): nothing is written to it or beside it, no journal, copy or file kept aside. It opens in
// that state, told as above, when it needs nothing changed to be shown; one that would (a journal
// to play, damage to mend, an older schema to upgrade, rows to set aside, indexes to make again) is
// not opened, and ZPD_GetOpenError names the limit.
KESTRUM_API int ZPD_GetStoreState(CanvasHandle handle);
// Waits until everything the canvas has recorded is committed to its document and on the disk, so
// that a crash or a power cut afterwards loses none of it (the rows of a stroke still open are
// written, and committed with its end); a write that fails meanwhile is told through the callback
// before it returns, as above. A host that is about to let the canvas go (a window that quits)
// calls it first, to tell the painter in time. ZPD_GetStoreState's value.
KESTRUM_API int ZPD_WaitForWrites(CanvasHandle handle);
// After a failed write, the edits the canvas shows that its document's file does not hold: the
// strokes and other edits (each counted once) whose rows the failure took with it or that were
// finished after it, and the changes of layers and of where the history stands that could not be
// kept; 0 while the document can be written. A copy saved with ZPD_SaveCopyTo holds them, on top of
// what the file holds (after ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM, which may lack what the other
// program wrote over).
KESTRUM_API int ZPD_GetUnrecordedEdits(CanvasHandle handle);
// Takes the canvas's document as one that can no longer be written, as after a failed write
// (ZPD_GetStoreState gives ZPD_STORE_WRITE_FAILED from now on and every edit is refused); the host,
// which knows, is not called back for it. For a host that has to open again a document whose writes
// failed (when what was to replace it cannot be opened): on a disk that is still full, the first
// stroke would show and go nowhere. 0.
KESTRUM_API int ZPD_RefuseWrites(CanvasHandle handle);

// What ZPD_SaveCopyTo returns (ZPD_GetSaveError says more); ZPD_CopyDocumentForOpening answers the
// same codes, with the meanings listed there.
enum {
    ZPD_COPY_OK = 0,
    ZPD_COPY_BAD_PATH = -1,       // no path, a path without a file name, the document itself, or no canvas
    ZPD_COPY_CANNOT_CREATE = -2,  // the target's folder cannot be opened, or nothing can be made in it
    ZPD_COPY_READ_FAILED = -3,    // the document could not be read whole
    ZPD_COPY_WRITE_FAILED = -4,   // the copy could not be written or synced (a full disk)
    ZPD_COPY_REPLACE_FAILED = -5  // the copy could not take the target's place (a folder there, another
                                  // user's file or link in a folder where only its owner may
                                  // replace it), or be given its permissions
};
// Writes everything pending for the canvas (waits until its save thread has written it), then
// copies its document (a playback canvas's: its scratch document) to path as one consistent state.
// The target's folder is opened once; the copy is made in a new private folder beside the target
// (".NAME.<16 hex digits>.save", the saver's own, mode 0700, reached only through its descriptor,
// which SQLite opens the copy through), written through SQLite's online backup, synced to the disk,
// given its owner and permissions, and renamed from there over path; the folder is synced after and
// the private folder removed. No step passes through a name another user can change: in a folder
// others may write, the copy never goes into another file, a save never reports success unless path
// was its copy when it was put there, and in a folder with the sticky bit no other user can make
// the save fail (but by putting something at path before the first save there). Another user can
// always replace the saved file afterwards in such a folder. The target is never removed first: on
// any failure it is left as it was, the private folder is removed, and the result says which step
// failed (ZPD_GetSaveError why). A document that can no longer be written (ZPD_STORE_WRITE_FAILED)
// is copied by rebuilding it from the rows it holds and those the library kept when its writes
// failed (ZPD_GetUnrecordedEdits), so that the copy holds what the canvas shows and can be written
// again. The document is read through the canvas's own connection to the file it holds open,
// whatever was put at its name since (no other program can read it meanwhile); inside a stroke,
// whose rows are committed with its end, the copy holds the drawing without that stroke. Once
// another program wrote into the file without its locks (ZPD_STORE_CHANGED_BY_ANOTHER_PROGRAM), the
// copy holds what the file holds, which the library can no longer vouch for. Strokes and edits go
// on as usual afterwards; the copy takes what was recorded when it was called. After an undo the
// copy holds the document as it stands: the undone strokes and events (the redo branch, which the
// document itself keeps until painting goes on) are left out of it, so that it opens showing what
// was shown. What stands at path is never followed through a link. The copy gets the permission
// bits (and the group, where the system allows) of a regular file at path that the saver owns, so
// that a drawing its owner made read-only is saved over and stays read-only; a save by root keeps
// the owner, group and bits of a user's regular file at path in a folder that no user but root and
// that file's owner may write. Anything else at path (another user's file, a link, nothing) decides
// nothing: the copy is the saver's, with 0666 less the umask. A save notes its private folder in a
// record of its own in the saver's state folder ($XDG_STATE_HOME/pelorin/saves, else
// ~/.local/state/pelorin/saves), locked while it runs; the private folders that earlier saves to
// the same path left when they were killed are found through those records (never by listing the
// target's folder) and removed first, while they hold nothing but the save's copy. Where no such
// record can be kept (no state folder of the saver's alone), a killed save's folder stays beside
// the target. On the canvas's GL thread; ZPD_COPY_OK or a code above.
KESTRUM_API int ZPD_SaveCopyTo(CanvasHandle handle, const char* path);
// Why the last ZPD_SaveCopyTo on this thread failed, as a phrase for the painter ("a folder stands
// at /home/ann/a.qvdb"); "" after one that succeeded. Copied NUL-terminated into dst of size bytes
// (cut to fit); the length of the whole text.
KESTRUM_API int ZPD_GetSaveError(char* dst, int size);
// The display size given at opening; 0.
KESTRUM_API int ZPD_GetCanvasSize(CanvasHandle handle, int* width, int* height);

// The per-frame values the host hands in; they act on the most recently opened canvas that is still
// open, whatever handle is passed. kind 0 projection, 1 model-view, 2 their product (other kinds
// are ignored); objects: the host's GL context object and its pixel format. All return 0.
KESTRUM_API int ZPD_Set_GLShaderMatrix(CanvasHandle handle, int kind, const float m[16]);
KESTRUM_API int ZPD_Set_ViewWindowSize(CanvasHandle handle, int width, int height);
KESTRUM_API int ZPD_Set_CGLContextObject(CanvasHandle handle, void* objects[2]);

// Display and refresh, on the GL thread with the canvas's context current. Each frame:
// ZPD_CanvasDisplayPrepare (takes over what the layers' refresh threads rendered; when every layer
// is done, rebuilds the composite and calls the host callback with (1, 0)), then ZPD_CanvasDisplay2
// with the source corners p0, p1 (display-texture pixels) and the destination corners p2, p3 (view
// pixels, from the top left).
KESTRUM_API int ZPD_CanvasDisplayPrepare(CanvasHandle handle);
KESTRUM_API void ZPD_CanvasDisplay(CanvasHandle handle, int x, int y, int w, int h);
KESTRUM_API void ZPD_CanvasDisplay2(CanvasHandle handle, qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3);
// Whether displaying the canvas now could draw other pixels than its last display drew: 1 after any
// call into the canvas since that may change what it shows (a question, such as ZPD_GetChangeCount,
// ZPD_GetStoreState or ZPD_Layer_GetActive, does not), while a refresh runs (its cells come in
// frame by frame), and while the host is still to hear of a failed write; otherwise 0 (also for a
// null handle, which has nothing to draw). A host that draws only frames that differ asks it before
// it leaves one undrawn.
KESTRUM_API int ZPD_CanvasDisplayChanged(CanvasHandle handle);
// A refresh of every layer; of the active layer only (after finishing the running one).
KESTRUM_API int ZPD_StartRefreshing(CanvasHandle handle);
KESTRUM_API int ZPD_StartRefreshingActiveLayer(CanvasHandle handle);
// Renders every visible layer synchronously into the active texture.
KESTRUM_API int ZPD_WaitRefreshed(CanvasHandle handle);
// Pumps the refresh until the canvas is idle.
KESTRUM_API int ZPD_WaitRefreshed2(CanvasHandle handle);
KESTRUM_API int ZPD_CancelRefreshing(CanvasHandle handle);
// Calls the host callback with (1, 0).
KESTRUM_API int ZPD_RefreshFrameBuffer(CanvasHandle handle);
// The current view in canvas pixels; a new one (the display shows the last composite scaled until
// the host starts a refresh).
KESTRUM_API int ZPD_GetPos(CanvasHandle handle, int* x, int* y, int* w, int* h);
KESTRUM_API int ZPD_MoivingToPos(CanvasHandle handle, ZP_RECT rect);
// Canvas point <-> view point, in place, through the committed view.
KESTRUM_API void ZPD_ConvertLogicalToView(CanvasHandle handle, qvpoint* p);
KESTRUM_API void ZPD_ConvertViewToLogical(CanvasHandle handle, qvpoint* p);
// The transform handles over the canvas: four corners a, the pivot b, the highlighted handle n.
KESTRUM_API int ZPD_SetTransformContorllerPoints(CanvasHandle handle, bool show, qvpoint* a, qvpoint* b, int n);

// Brushes (made from a settings file of at most 256 KiB, read as ZPD_GetImageInfo reads its file,
// or from an entry of the brush package; null when they cannot be made) and strokes:
// ZPD_BeginOneStroke (0, or ZPD_ERR_STORE_FAILED), ZPD_StrokeTo per point (colour 0x00BBGGRR,
// canvas pixels, pressure 0-1, seconds since the previous point, negative for the last point),
// ZPD_EndOneStroke (the new stroke number; 0 when a refresh was started; 1 on a text layer;
// ZPD_ERR_STORE_FAILED for a refused stroke). A stroke is painted on the layer it was begun on: an
// edit, undo or redo made while it is open ends it first, as it stands, and its later points do
// nothing and its end answers the stroke number. A point outside a stroke does nothing.
KESTRUM_API void* ZPD_CreateBrush(CanvasHandle handle, const char* path);
KESTRUM_API void* ZPD_CreateBrushFromPackage(CanvasHandle handle, const char* entry);
KESTRUM_API int ZPD_DestroyBursh(CanvasHandle handle, void* brush);
KESTRUM_API void ZPD_SetBrushParam(CanvasHandle handle, void* brush, int setting, float value);
KESTRUM_API float ZPD_GetBrushParam(CanvasHandle handle, void* brush, int setting);
KESTRUM_API int ZPD_BeginOneStroke(CanvasHandle handle);
KESTRUM_API void ZPD_StrokeTo(CanvasHandle handle, void* brush, unsigned colour, int x, int y, float pressure,
                              float interval);
KESTRUM_API int ZPD_EndOneStroke(CanvasHandle handle);
// One user action back or forward: 0; -1 nothing to undo or redo; -32 (undo) or -10 (redo) when the
// stroke's layer no longer exists; ZPD_ERR_STORE_FAILED, with nothing changed, when the history
// cannot be read or where the step leaves it cannot be written (the store then writes nothing more,
// and the host is told as after any failed write). A redo comes back to where the undos started in
// as many steps as they took.
KESTRUM_API int ZPD_UndoStroke(CanvasHandle handle);
KESTRUM_API int ZPD_RedoStroke(CanvasHandle handle);
// Appends the caller's event (a plug-in's class 90) to the log while recording. 0.
struct myeventinfo;
KESTRUM_API int ZPD_RecordEvent(CanvasHandle handle, struct myeventinfo* event);
// How often the drawing has changed since the canvas was opened: every recorded change counts one
// (a stroke, a layer, text, background, filter or import change, a plug-in's event), and so does
// every undo or redo that moved through the history; brush changes and the choice of the active
// layer do not. A host that keeps the count of its last save knows whether the drawing may differ
// from the saved document. Never decreases while the canvas is open.
KESTRUM_API int ZPD_GetChangeCount(CanvasHandle handle);

// Layers, named by id; an order is an index in the bottom-to-top list (0 bottom). 0 or the value
// asked for; -1 when no layer has the id or there is nothing to do.
KESTRUM_API int ZPD_Layer_Add(CanvasHandle handle, int order);
// type 0 paint, 1 text, 2 image, 3 selection mask (its id, or -1 when one exists).
KESTRUM_API int ZPD_Layer_Add2(CanvasHandle handle, int order, int type);
KESTRUM_API int ZPD_Layer_Copy(CanvasHandle handle, int layer);
// A text layer into a new paint layer above it: -2 for a paint layer, -3 for an empty text.
KESTRUM_API int ZPD_Layer_Convert(CanvasHandle handle, int layer, int type);
// -1 also for the last ordinary layer, which is never deleted.
KESTRUM_API int ZPD_Layer_Delete(CanvasHandle handle, int layer, bool flag);
KESTRUM_API int ZPD_Layer_ChangeOrder(CanvasHandle handle, int layer, int order);
KESTRUM_API int ZPD_Layer_GetActive(CanvasHandle handle);
KESTRUM_API int ZPD_Layer_SetActive(CanvasHandle handle, int layer);
KESTRUM_API int ZPD_Layer_GetOrder(CanvasHandle handle, int layer);
KESTRUM_API int ZPD_Layer_GetIDWithOrder(CanvasHandle handle, int order);
KESTRUM_API int ZPD_Layer_GetType(CanvasHandle handle, int layer);
KESTRUM_API int ZPD_Layer_GetCount(CanvasHandle handle);
KESTRUM_API int ZPD_Layer_SetVisible(CanvasHandle handle, int layer, bool visible);
KESTRUM_API bool ZPD_Layer_IsVisible(CanvasHandle handle, int layer);
// Uncommitted changes show only; the committed one is logged with the last saved value.
KESTRUM_API int ZPD_Layer_SetAlpha(CanvasHandle handle, int layer, int alpha, bool commit);
KESTRUM_API int ZPD_Layer_GetAlpha(CanvasHandle handle, int layer);
KESTRUM_API int ZPD_Layer_GetOffset(CanvasHandle handle, int layer, int* x, int* y);
KESTRUM_API int ZPD_Layer_SetOffset(CanvasHandle handle, int layer, int x, int y);
KESTRUM_API int ZPD_Layer_GetThumbSize(CanvasHandle handle, int layer, int* width, int* height);
// Copies the thumbnail (width * height * 4 bytes, see ZPD_Layer_GetThumbSize).
KESTRUM_API int ZPD_Layer_GetThumbData(CanvasHandle handle, int layer, unsigned char* rgba);
KESTRUM_API int ZPD_Layer_Clear(CanvasHandle handle, int layer);
// Strokes go into the selection mask (created first when missing) while on.
KESTRUM_API int ZPD_EnableSeletionLayerOperation(CanvasHandle handle, bool on);
KESTRUM_API int ZPD_GetSelectionMaskID(CanvasHandle handle);
// Accepted and ignored; 0.
KESTRUM_API int ZPD_Layer_Combine(CanvasHandle handle, int a, int b, int c);
KESTRUM_API int ZPD_Layer_AddPaintingFromText(void);
KESTRUM_API int ZPD_Layer_PasteImage(void);
KESTRUM_API int ZPD_Layer_EnableLayer(void);

#ifdef __cplusplus
}
#endif

// ---- brushes, brush package and colour helpers ---------------------------------------------
#ifdef __cplusplus
extern "C" {
#endif

// Opens the brush package archive for the whole process (one already open is closed first); brushes
// of every canvas are read from it. Non-null when the package is open; null for a null path or an
// archive that cannot be opened. The package password is read at this moment from
// $PELORIN_BRUSH_PASSWORD, else $XDG_CONFIG_HOME/pelorin/brush_password, else the build's value.
KESTRUM_API void* ZPD_Init(const char* packagePath);
// Closes the brush package; the result of closing it, 0 when none was open.
KESTRUM_API int ZPD_Exit(void);
// In-place colour conversions, channels 0 to 1, hue as a fraction of a full turn.
KESTRUM_API void ZPD_RGBtoHSVf(float* r, float* g, float* b);
KESTRUM_API void ZPD_HSVtoRGBf(float* h, float* s, float* v);

#ifdef __cplusplus
}
#endif

// ---- image filters, image decoding and serial texts ----------------------------------------
// VARIABLE_VALUE, UNI_VARIABLE, ENUM_IMAGE_ALGORITHM and the parameter kinds.
#include "kestrum/common/FilterValues.h"

#ifdef __cplusplus
extern "C" {
#endif

// Image size (rgba null) or decoded premultiplied RGBA pixels: see GetImageInfo in
// kestrum/kestrum_gl/ImageToBuffer.h. 0, or -1 when the image cannot be decoded. The file is read
// as every file handed to the library is: never a FIFO or a device, nothing of one larger than 1
// GiB (refused by its size), nothing of one that changed while it was read.
KESTRUM_API int ZPD_GetImageInfo(const char* path, bool fromBundle, int* width, int* height, unsigned char* rgba,
                                 int flag);
// Where the host's resources are (shaders, brush package, images); null or "" selects the default,
// the folder "Resources" beside the running executable.
KESTRUM_API void KSSetResourceDirectory(const char* path);

// The filter table, by table index (0 .. count - 1).
KESTRUM_API int ZPD_GetSupportedCount(void);
KESTRUM_API int ZPD_GetAlgorithmSupportedCount(void);
// Copies the name (NUL-terminated, never longer than 31 bytes with the NUL) into dst; 0, or -1 (dst
// "" when not null) for an index outside the table.
KESTRUM_API int ZPD_GetAlgorithmName(int index, char* dst);
// The number of parameters without the leading "opacity"; -1 for an index outside the table.
KESTRUM_API int ZPD_GetParamCount(int index);
KESTRUM_API int ZPD_GetAlgorithmParamCount(int index);
// Parameter paramIndex + 1 (paramIndex 0 is the first parameter after "opacity"); a record of zeros
// (empty name, kind 0) when either index is out of range.
KESTRUM_API UNI_VARIABLE ZPD_GetParamInfo(int index, int paramIndex);
KESTRUM_API UNI_VARIABLE ZPD_GetAlgorithmParamInfo(int index, int paramIndex);
// The id of the first algorithm named exactly name, its table index in *index; -1 (index untouched)
// when no algorithm has that name.
KESTRUM_API int ZPD_GetAlgorithmFromName(const char* name, int* index);

#ifdef __cplusplus
}
#endif

// ---- background, layer transforms, image filters and text layers ---------------------------
// DRAWING_TEXT_FORMAT, the text-layout record of a text layer (80 bytes, by value).
#include "kestrum/common/DrawingTextFormat.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sizes, with the terminating NUL, of the buffers the name getters below fill; longer names are cut
// to fit.
enum {
    ZPD_BACKGROUND_NAME_MAX = 1024,  // ZPD_GetBackground
    ZPD_FILTER_NAME_MAX = 32,        // ZPD_Layer_GetFilterName
    ZPD_FONT_PATH_MAX = 1024         // ZPD_LayerText_GetFont
};

// The background: a picture file path (or with fromBundle a resource name), "null" or "" for the
// plain colour, stretched or tiled. Logged. 0, also when the picture cannot be read (the previous
// background stays).
KESTRUM_API int ZPD_SetBackground(CanvasHandle handle, const char* name, bool fromBundle, bool tile);
// Copies the name ("null" for the plain colour) into dst (ZPD_BACKGROUND_NAME_MAX bytes). 0.
KESTRUM_API int ZPD_GetBackground(CanvasHandle handle, char* dst);
// Canvas pixels per picture pixel. Uncommitted calls change the display only; the committed one is
// logged with the ratio of the previous commit as its old value. 0.
KESTRUM_API int ZPD_SetBackgroundRatio(CanvasHandle handle, float ratio, bool commit);
KESTRUM_API float ZPD_GetBackgroundRatio(CanvasHandle handle);

// Display-only previews while the host drags a layer: an offset relative to the committed one, a
// transform {a, b, c, d, tx, ty} in canvas pixels (until cancelled). 0; -1 no such layer.
KESTRUM_API int ZPD_Layer_PreviewMovingOffset(CanvasHandle handle, int layer, int dx, int dy);
KESTRUM_API int ZPD_Layer_PreviewMovingTransform(CanvasHandle handle, int layer, float a, float b, float c, float d,
                                                 float tx, float ty);
KESTRUM_API int ZPD_Layer_CancelPreviewTransform(CanvasHandle handle, int layer);
// Resamples a paint or image layer's pixels through the transform as one recorded stroke (undone
// and redone like a stroke). 0; -1 no such layer; -2 neither a paint nor an image layer.
KESTRUM_API int ZPD_Layer_ApplyTransform(CanvasHandle handle, int layer, float a, float b, float c, float d, float tx,
                                         float ty);

// Image filters of a layer, by position in its list. Parameter index 0 is the first parameter after
// "opacity". -1 for no such layer, a bad filter or parameter index or an unknown algorithm name.
// Adding, removing and committed parameter changes are logged.
KESTRUM_API int ZPD_Layer_GetImageFiltersCount(CanvasHandle handle, int layer);
KESTRUM_API int ZPD_Layer_AddImageFilter(CanvasHandle handle, int layer, const char* name);
KESTRUM_API int ZPD_Layer_RemoveImageFilter(CanvasHandle handle, int layer, int index);
// Copies the algorithm name ("" for a bad index) into dst (ZPD_FILTER_NAME_MAX bytes). 0.
KESTRUM_API int ZPD_Layer_GetFilterName(CanvasHandle handle, int layer, int index, char* dst);
KESTRUM_API int ZPD_Layer_SetFilterParam(CanvasHandle handle, int layer, int index, int param, VARIABLE_VALUE value,
                                         bool commit);
// The value; zeros for a bad index; for no such layer the int -1.
KESTRUM_API VARIABLE_VALUE ZPD_Layer_GetFilterParam(CanvasHandle handle, int layer, int index, int param);

// Text layers: 0; -1 no such layer; -2 not a text layer. Changes are logged (a format only when
// committed); none starts a refresh. A font file is read once, as ZPD_GetImageInfo reads its file,
// up to 64 MiB; a text layer whose font cannot be read draws with the fallback font.
KESTRUM_API int ZPD_LayerText_SetFont(CanvasHandle handle, int layer, const char* path, int size, int encoding);
KESTRUM_API int ZPD_LayerText_SetText(CanvasHandle handle, int layer, const char* text);
KESTRUM_API int ZPD_LayerText_SetDrawingTextFormat(CanvasHandle handle, int layer, DRAWING_TEXT_FORMAT* format,
                                                   bool commit);
KESTRUM_API int ZPD_LayerText_SetShowBezier(CanvasHandle handle, int layer, bool show);
// Copies the font file path into dst (ZPD_FONT_PATH_MAX bytes); size and encoding may be null. 0
// ("" and 0, 0 when the layer is missing or has no font).
KESTRUM_API int ZPD_LayerText_GetFont(CanvasHandle handle, int layer, char* dst, int* size, int* encoding);
// Copies at most max bytes of the text and a NUL (dst needs max + 1 bytes); the length of the whole
// text. A missing layer reads as the text "-1", another type as "-2".
KESTRUM_API int ZPD_LayerText_GetText(CanvasHandle handle, int layer, char* dst, int max);
// The current format; all zeros when the layer is missing or not a text layer.
KESTRUM_API DRAWING_TEXT_FORMAT ZPD_LayerText_GetDrawingTextFormat(CanvasHandle handle, int layer);

#ifdef __cplusplus
}
#endif

// ---- plug-ins and playback -------------------------------------------------------------------
// QV_PLUGIN_MODULE, the record of a tool plug-in's fourteen functions.
#include "kestrum/PluginModule.h"

#ifdef __cplusplus
extern "C" {
#endif

// Plug-ins on a canvas, by the name their getName returns. Registering makes the module's instance
// for this canvas with the handle as its context; unregistering destroys it. A host unregisters
// every module before it closes the canvas. All return 0 (ZPD_ERR_BAD_ARGUMENT for a null handle);
// a name that no registered module has does nothing.
KESTRUM_API int ZPD_RegisterPlugin(CanvasHandle handle, QV_PLUGIN_MODULE* module, void* parentWindow);
KESTRUM_API int ZPD_RunPlugin(CanvasHandle handle, const char* name);
KESTRUM_API int ZPD_StopPlugin(CanvasHandle handle, const char* name);
KESTRUM_API int ZPD_UnregisterPlugin(CanvasHandle handle, const char* name);

// Replay of a recorded document onto a new scratch document, event by event. The playback handle
// accepts every canvas function too. Its display size is the view's size. Null when either document
// cannot be opened (the recorded one must exist).
KESTRUM_API CanvasHandle ZPD_PB_OpenDatabaseAndTable2(const char* scratchPath, const char* recordedPath,
                                                      NOTIFY_REFRESH_CB callback, ZP_RECT view);
// The same with the view (-512, -512, 1024, 1024).
KESTRUM_API CanvasHandle ZPD_PB_OpenDatabaseAndTable(const char* scratchPath, const char* recordedPath,
                                                     NOTIFY_REFRESH_CB callback);
KESTRUM_API void ZPD_PB_Close_Database(CanvasHandle handle);
// Replays the next recorded event (live: strokes repainted point by point); the playback cursor
// after it, -1 at the end of the log.
KESTRUM_API int ZPD_PB_PlayBackNextEvent(CanvasHandle handle, bool live);
// Replays quickly up to the event index (from the start again for an earlier index); the cursor.
KESTRUM_API int ZPD_PB_PlayBackSeekTo(CanvasHandle handle, int eventIndex);
// Starts the replay over; the cursor.
KESTRUM_API int ZPD_PB_PlayAgain(CanvasHandle handle);
// Accepted and ignored; 0, also for a handle that is not a playback canvas's or null.
KESTRUM_API int ZPD_PB_PlayBackNext(CanvasHandle handle, int step);
// Newest stroke number and newest event index of the recorded document; 0 for a handle that is not
// a playback canvas's or null.
KESTRUM_API int ZPD_PB_GetMaxStroke(CanvasHandle handle);
KESTRUM_API int ZPD_PB_GetMaxEventIndex(CanvasHandle handle);
// Ends a stroke the replay stopped in and hands out the view, the replayed brush's package entry
// name (brushName holds 512 bytes) and brush settings 0-4 (-5.0 for a setting the replay did not
// set), so that the host can go on editing the scratch document. Returns the handle (doing nothing
// for one that is not a playback canvas's or null).
KESTRUM_API CanvasHandle ZPD_PB_EnterEdit(CanvasHandle handle, const char* unused, int* x, int* y, int* w, int* h,
                                          char* brushName, float params[5]);

// The private folder of this user for replay copies and other temporary documents, the same at
// every call and in every process of the user: $XDG_RUNTIME_DIR/pelorin when that runtime folder is
// the user's alone, else $TMPDIR/pelorin-<uid> (or /tmp/pelorin-<uid>). It is made with mode 0700
// when missing; a folder already there is used only when it is a folder (not a link) of the user's
// that no one else may enter, otherwise it is refused with a line on standard error (once a run,
// however often it is asked for), and without a runtime folder $XDG_CACHE_HOME/pelorin-temporary
// (or ~/.cache/pelorin-temporary) is tried next, under the same rules. The path (NUL-terminated)
// into dst of size bytes; 0, or -1 when no such folder can be had or the path does not fit.
KESTRUM_API int KSPrivateTempDirectory(char* dst, int size);

// The library's rules for what it says, for a host that says the same things. text (length bytes, a
// NUL among them as any other byte) as the library says a text from outside (a name, a path, a
// reason): valid UTF-8 in which each control character (C0, DEL, C1), each character that breaks a
// line, turns the direction of text or shows as nothing, and each byte that is no part of UTF-8 is
// written as an escape of printable ASCII ("\x0a", "\u202e", "\xff"); cut at a character to at most
// mostBytes bytes, an ellipsis (U+2026) marking the cut. What it gives it gives back unchanged.
// Copied NUL-terminated into dst of size bytes (cut to fit); the length of the whole text said, or
// -1 for a negative length, a null text of some length, or mostBytes below 1.
KESTRUM_API int KSSayableText(const char* text, int length, int mostBytes, char* dst, int size);
// The process's file-size limit (RLIMIT_FSIZE, `ulimit -f`) as the library says it: "file-size
// limit (ulimit -f) of N bytes", or "" when none is in force. Copied as above; the length.
KESTRUM_API int KSFileSizeLimit(char* dst, int size);
// Why the regular file at path cannot be written by this process, as the library says it: "it holds
// N bytes, more than this process may write to a file under its file-size limit (ulimit -f) of M
// bytes"; "" when it lies within the limit, none is in force, or path names no regular file. Copied
// as above; the length.
KESTRUM_API int KSFileBeyondSizeLimit(const char* path, char* dst, int size);

#ifdef __cplusplus
}
#endif

// ---- pixels, cells and export --------------------------------------------------------------
#ifdef __cplusplus
extern "C" {
#endif

// Pixel buffers are premultiplied RGBA8, width * 4 bytes a row. Layer buffers (import, layer copy)
// have the rectangle's bottom row (largest canvas y) first; the tiled exports deliver their rows
// top to bottom.

// The largest side, in pixels, of a picture that ZPD_LayerPaint_ImportImageData accepts.
enum { ZPD_IMPORT_MAX_SIDE = 16384 };

// Pastes the pixels with their top left at canvas (x, y) into a paint, image or mask layer as one
// undoable stroke (logged as classes 10, 80, 11). 0; -2 a text layer; -1 no such layer, no pixels,
// a side outside 1-ZPD_IMPORT_MAX_SIDE or a place too far from the origin (nothing is recorded
// then).
KESTRUM_API int ZPD_LayerPaint_ImportImageData(CanvasHandle handle, int layer, const unsigned char* rgba, int width,
                                               int height, int x, int y);
// The layer's pixels over its bound rectangle; *width x *height is the room of rgba on entry
// (zeroed by the caller), the size written on return. 0; -1 the layer has no stored cells or the
// buffer is too small; -2 no such layer; -3 a text layer.
KESTRUM_API int ZPD_Layer_CopyToImageBuf(CanvasHandle handle, int layer, unsigned char* rgba, int* width, int* height);
// Bound rectangle of a layer, or with -1 of every layer but the selection mask. 0; -1 (all zero)
// for an id no layer has.
KESTRUM_API int ZPD_GetBoundRect(CanvasHandle handle, int layer, int* x, int* y, int* w, int* h);
// Number of export tiles of the given size over the drawing (with one cell of margin). 0; -1 for a
// tile side below 64 pixels.
KESTRUM_API int ZPD_GetExprotImageCount(CanvasHandle handle, int* columns, int* rows, int tileWidth, int tileHeight);
// Renders export tile (column, row) at full size, background included; its size comes back in
// *width x *height (never more than the tile size). 0; -1 for a tile side below 64 pixels or a tile
// beyond the drawing.
KESTRUM_API int ZPD_ExportToImageBuf(CanvasHandle handle, unsigned char* rgba, int column, int row, int* width,
                                     int* height, int tileWidth, int tileHeight);
// Renders the whole drawing with the background into rgba of *width x *height pixels (equal sides,
// a multiple of the display size), scaled down when it does not fit; the size delivered comes back
// in *width and *height. 0; -1 for sizes that break the rule.
KESTRUM_API int ZPD_ExportAllToImageBuf(CanvasHandle handle, unsigned char* rgba, int* width, int* height);
// Fills columns x rows cells from (cellX, cellY) of a paint layer with colour 0xRRGGBBAA, for
// display and the cell cache only (nothing recorded). 0; -1 no such layer or a block out of range
// (at most 256 cells each way); -2 not a paint layer.
KESTRUM_API int ZPD_SetCellsColor(CanvasHandle handle, int layer, int cellX, int cellY, unsigned colour, int columns,
                                  int rows);
// The layer's 16384-byte buffer of one cell (64 x 64, smallest y first); null for no such layer, a
// text layer, and with a non-zero flag a cell without stored versions.
KESTRUM_API unsigned char* ZPD_Layer_GetCellBuffer(CanvasHandle handle, int layer, int cellX, int cellY, int flag);
// Redraws one cell into the display: 0, -1 for a cell without stored versions or no such layer, -2
// a text layer.
KESTRUM_API int ZPD_Layer_UpdateCell(CanvasHandle handle, int layer, int cellX, int cellY, bool over);
// Queues one cell's buffer for saving under the layer's stroke: 0, -1 for a cell without stored
// versions or no such layer, -2 a text layer.
KESTRUM_API int ZPD_Layer_SaveCellInfo(CanvasHandle handle, int layer, int cellX, int cellY);
// A new image layer at order holding the picture at (x, y), its limit rectangle the picture's place
// (logged as classes 30, 42, 10, 80, [42,] 11). The import's result; -1 when the picture cannot be
// held or no layer could be added.
KESTRUM_API int ZPD_Layer_Add_ImageData(CanvasHandle handle, int order, const unsigned char* rgba, int width,
                                        int height, int x, int y);

#ifdef __cplusplus
}
#endif

#endif  // KESTRUM_KESTRUM_H
