// The two routes by which a drawing someone else made is opened, each taken in a process of its own
// that the test waits for within the tests' one limit: the library's open in place (the store
// opening the file it is given, whose check may put a working copy in the file's place) and the
// copy export a host opens its working copy from. An open that does not end is ended and said so,
// not waited for without end; what the route said on standard error and the file the drawing is
// opened from afterwards are kept for the test to look at.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OpeningFixtures.h"
#include "kestrum/kestrum.h"

namespace opening_test {

enum class Route { InPlace, CopyExport };
inline const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {Route::InPlace, Route::CopyExport};
    return routes;
}
inline const char* RouteName(Route route) { return route == Route::InPlace ? "the open in place" : "the copy export"; }

struct RouteRun {
    bool ended = false;   // the open ended within the tests' limit (and did not crash)
    bool opened = false;  // in place: the store opened the drawing; the copy export: it made the copy
    std::string said;     // what the library said on standard error
    std::string file;     // the file the drawing is opened from: the drawing's own, or its working copy
};

// Opens the drawing at path by the route, in a child process; what it said goes to a file beside it.
inline RouteRun OpenByRoute(Route route, const std::string& path) {
    RouteRun run;
    run.file = route == Route::InPlace ? path : path + ".working";
    const std::string saidFile = path + ".said";
    const pid_t child = fork();
    if (child == 0) {
        const int said = ::open(saidFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (said < 0 || ::dup2(said, STDERR_FILENO) < 0) _exit(3);
        bool opened = false;
        if (route == Route::InPlace) {
            CDatabase db(path.c_str(), 8000);
            opened = db.IsOpen();
        } else {
            opened = ZPD_CopyDocumentForOpening(path.c_str(), run.file.c_str()) == ZPD_COPY_OK;
        }
        std::fflush(stderr);
        _exit(opened ? 0 : 1);
    }
    int status = 0;
    run.ended = child > 0 && store_test::WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (child > 0 && !run.ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    run.ended = run.ended && WIFEXITED(status);
    run.opened = run.ended && WEXITSTATUS(status) == 0;
    run.said = FileBytes(saidFile);
    return run;
}

}  // namespace opening_test
