// The application's hold on the user's private temporary folder (the library's, one per user):
// while the application runs it holds a shared lock on the folder itself. An instance that starts
// while no other holds it removes what earlier runs left there when they were killed: the
// temporary documents (replay copies, brush previews) with what SQLite keeps beside them, and
// files a write left unfinished. The clipboard file stays, so that a copied layer can be pasted
// after a restart.
#ifndef PELORIN_PROJ_LINUX_TEMPORARYFOLDER_H
#define PELORIN_PROJ_LINUX_TEMPORARYFOLDER_H

#include <memory>
#include <string>

#include "UniqueFd.h"

class TemporaryFolder {
public:
    /// The hold on the folder, after removing the leftovers when no other instance holds it;
    /// null (with a line on standard error) when the folder cannot be opened.
    static std::unique_ptr<TemporaryFolder> hold(const std::string& folder);

    /// The files removed when the hold was taken.
    int removed() const { return m_nRemoved; }
    /// Whether no other instance held the folder (and the leftovers were looked for).
    bool wasAlone() const { return m_bAlone; }

    /// Whether a file of that name is one a run leaves behind: a temporary document or one of
    /// its SQLite companions, or a file written but never renamed into place.
    static bool isLeftover(const std::string& name);

private:
    TemporaryFolder(UniqueFd folder, bool alone, int removed)
        : m_folder(std::move(folder)), m_bAlone(alone), m_nRemoved(removed) {}

    UniqueFd m_folder;  // the folder, its shared lock held while this lives
    bool m_bAlone;
    int m_nRemoved;
};

#endif  // PELORIN_PROJ_LINUX_TEMPORARYFOLDER_H
