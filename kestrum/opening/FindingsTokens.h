// The tokens that tell the findings this library stored in a working copy made for this user
// (Findings.h) from a table of that name and shape that a drawing carries of its own: whoever made
// the drawing may write any rows there. Each time findings are stored in a copy they are stored
// with a fresh token, 128 random bits, and the token is registered in a folder of this user's
// private state (PrivateStateFolder.h), one file a token, made exclusively, holding the digest of
// the rows stored under it (SHA-256 of their exact stored form, Findings.cpp). A table is believed
// only when its token is registered and its rows are exactly those: the token travels with the
// copy (and with whatever file is made from it), and whoever may write that file may add or
// change rows under it, which then no longer give the digest registered. Any other table is not
// believed, and is left out of any copy as any object the store never makes. A token names
// nothing and grants nothing but that: it only says "this user's library stored these rows", to
// this user's library alone.
//
// The registry keeps the newest kMostRegisteredTokens tokens at most; older ones are dropped, and a copy
// whose token was dropped no longer says what its check found (its table is then a foreign object,
// left out of any copy made from it and said as such). A copy made afresh from a copy (the
// application's working file at each start) gets a fresh token, so a drawing in use keeps saying
// it. The tokens issued in this process are also remembered in it, with their digests, so that a
// process whose user has no private state folder (no home) still says what it found at its own
// opens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum_opening {

// How many tokens the registry keeps at most; once it would hold more, the oldest are dropped, down
// to kTokensKeptOnDropping (so that it is seldom sorted).
constexpr size_t kMostRegisteredTokens = 4096;
constexpr size_t kTokensKeptOnDropping = kMostRegisteredTokens - kMostRegisteredTokens / 16;

// A fresh token for findings about to be stored in a working copy: 32 lowercase hex digits. ""
// when the system gives no randomness.
std::string NewFindingsToken();

// Registers token for the rows of the digest rowsDigest (64 lowercase hex digits, Sha256.h), as
// issued to this user: in this process, and in this user's private state where it has one.
void RegisterFindingsToken(std::string_view token, std::string_view rowsDigest);

// Whether token is one registered for this user (by this process, or in this user's private state)
// for the rows of the digest rowsDigest. Only a text of a token's form is looked for, and no more
// of an entry is read than a digest.
bool IsRegisteredFindingsToken(std::string_view token, std::string_view rowsDigest);

}  // namespace kestrum_opening
