// Copying what can be read of a damaged database into a fresh one: every ordinary table made
// again from its definition and given each row that can be read, the rows on damaged pages passed
// over; indexes made again; triggers, views, virtual tables and statistics never copied.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace kestrum_opening {

struct SalvageReport {
    long long rowsCopied = 0;
    // Rows known to be lost (one whose content could not be read), and stretches of a table
    // passed over because their pages could not be read (how many rows they held is unknown).
    long long rowsLost = 0;
    long long stretchesLost = 0;
    // Tables of the schema of which nothing could be read or that could not be made again.
    std::vector<std::string> tablesLost;
    // Schema objects left out of the copy: "trigger t1", "view v", ...
    std::vector<std::string> leftOut;
    bool AnythingLost() const { return rowsLost > 0 || stretchesLost > 0 || !tablesLost.empty(); }
};

// Copies from source (in a read transaction the caller holds) into destination (a new, empty
// database) what can be read. 0, or -1 when not even the list of tables can be read (why says so).
int SalvageDatabase(sqlite3* source, sqlite3* destination, SalvageReport& report, std::string& why);

}  // namespace kestrum_opening
