// A temporary folder that lasts as long as the benchmark program: what a program makes once (its
// drawings, their copies) goes there and is removed with it when the program ends.
#pragma once

#include "TempDir.h"

namespace bench {

inline pelorin_test::TempDir& ProgramFolder() {
    static pelorin_test::TempDir dir;
    return dir;
}

}  // namespace bench
