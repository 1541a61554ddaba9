// The platform services the engine side needs and only the window side offers: the user's
// folders, the application's resources, the time, file copies and removal, the GL context of the
// view, and the desktop's colour and font dialogs. Declared free of any toolkit; the shell's
// platform folder (Classes/linux/) implements them. Strings are UTF-8. Main thread only, except
// the folder and time helpers, which any thread may call once the shell has started.
#ifndef PELORIN_CLASSES_PLATFORMHELPERS_H
#define PELORIN_CLASSES_PLATFORMHELPERS_H

#include <cstddef>
#include <memory>
#include <string>

/// The user's documents folder (XDG), created when missing.
std::string getDocumentPath();
/// The application's caches folder ($XDG_CACHE_HOME/pelorin, mode 0700), created when missing.
std::string getCachesPath();
/// The private temporary folder of the library, this user's alone (mode 0700, never a link), the same
/// at every call and in every run; "" (with a line on standard error) when none can be had.
std::string getTempPath();
/// Seconds since 1970, with fractions.
double getTimeSince1970();
/// The full path of the application resource "<name>.<type>" (type may be empty), or "" when the
/// application has no such resource.
std::string getPathForResource(const char* name, const char* type);
/// The user's favourite-brush list, "<Documents>/favouritebrushconfig.txt". When it does not exist
/// yet the shipped list is copied there first; a failed copy is reported on standard error and
/// through ok (false) while the path is still returned.
std::string configFavouriteBrushFile(bool* ok = nullptr);
/// Copies source to destination through a temporary file beside the destination, synced and
/// renamed over it: the destination is either untouched or the whole copy. Only a regular file is
/// copied (it is opened without blocking), as it was when the copy began: one that changed while
/// it was copied is refused. True on success.
bool CopyFile(const char* source, const char* destination);
/// Copies source to a destination that must not exist yet: the copy is made beside it, synced
/// and linked under the destination's name, so that a file already there is never replaced.
/// The source is opened without blocking and examined first: anything but a regular file of at
/// most maxBytes bytes (a FIFO, a device, a folder, a larger file) is refused before anything is
/// made. The copy takes the size examined and no more; a source that changed meanwhile (grew,
/// shrank, was written to or replaced) is refused. False, with nothing left behind and the reason
/// in error (when not null), when it was refused, a file has that name or the copy failed.
bool CopyFileExclusive(const char* source, const char* destination, unsigned long long maxBytes, std::string* error);
/// The first count bytes (fewer for a shorter file) of the regular file at path, read as a copy
/// reads its source: opened without blocking and examined on the opened descriptor. False, with
/// the reason in why (when not null), for anything but a regular file that can be read, and for
/// one that changed while it was read.
bool ReadLeadingBytes(const std::string& path, size_t count, std::string* bytes, std::string* why);
/// Deletes the file; an error is ignored.
void RemoveFile(const char* path);
/// Deletes the drawing at path and the journal beside it ("-journal", which a crash of the store
/// that wrote it leaves, and which would otherwise be played into a drawing given its name later);
/// an error is ignored.
void RemoveDocumentFile(const std::string& path);
/// Renames the drawing at from to `to` (replacing what `to` names), with the journal beside it
/// when there is one, moved first so that the drawing is never found without the journal that
/// makes it whole; through the library, which still knows a working copy it checked under its new
/// name (its open there does not check it again). False, with errno set, when either cannot be
/// renamed (a journal that cannot be moved leaves the drawing where it is).
bool RenameDocumentFile(const std::string& from, const std::string& to);
/// The GL view's context object; the second object of the pair the library keeps (the pixel
/// format on the original platform) is stored in pixelFormat. Null before the view has a context.
void* GetCGLContextObject(void** pixelFormat);

/// The colour dialog asked for by one control (the sender tag: 551 the text bar's font colour,
/// 552 its edge colour, 500 + i the image-filter bar's parameter i). Creating one shows the
/// desktop's colour dialog (one shared, non-modal, with alpha) and routes the colours chosen in
/// it to this request: "notificationTextFontColorChanged", "notificationTextEdgeColorChanged" or
/// "notificationSetImageFilterBarColorBtn". Destroying it stops the routing; the dialog stays open
/// until closeColorPanelMac.
class MyColorPanelMac {
public:
    explicit MyColorPanelMac(int senderTag);
    virtual ~MyColorPanelMac();
    void closeColorPanelMac();
    int getSenderTag() const { return m_nSenderTag; }

private:
    MyColorPanelMac(const MyColorPanelMac&) = delete;
    MyColorPanelMac& operator=(const MyColorPanelMac&) = delete;
    int m_nSenderTag;
    struct Request;
    std::unique_ptr<Request> m_pRequest;  // the routing, held with the shell
};

/// The desktop's font dialog (non-modal): a chosen face is posted as "notificationTextFontChanged"
/// with "fontName" the path of the face's file and "fontSize". Destroying it stops the posts.
class MyFontPanelMac {
public:
    MyFontPanelMac();
    virtual ~MyFontPanelMac();
    void closeFontPanelMac();

private:
    MyFontPanelMac(const MyFontPanelMac&) = delete;
    MyFontPanelMac& operator=(const MyFontPanelMac&) = delete;
    struct Request;
    std::unique_ptr<Request> m_pRequest;
};

/// Copies the SQLite document at source to destination consistently: opened with SQLite (which
/// rolls back a journal a crash left), copied with the online backup API into a temporary file
/// created beside the destination, synced and renamed over it. The destination is untouched on
/// failure; error receives the reason. A file that is not a SQLite database is refused.
bool CopyDocumentFile(const std::string& source, const std::string& destination, std::string* error);
/// The file starts with the SQLite header "SQLite format 3\0" (read as ReadLeadingBytes reads).
bool IsDocumentFile(const std::string& path);
/// The length of the header a document starts with.
constexpr size_t kDocumentHeaderBytes = 16;
/// The bytes start with the SQLite header "SQLite format 3\0".
bool IsDocumentHeader(const std::string& leading);

#endif  // PELORIN_CLASSES_PLATFORMHELPERS_H
