// A file a test names on the application's command line, and what the window tells of it: a
// drawing painted in a run of its own, the options of a start that names a file, the notice of a
// damaged drawing, and a start that names the file and waits for the notice the window shows of
// it, with all that was said on standard error meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

#include "AppController.h"
#include "PelorinHarness.h"

namespace command_line {

// Paints strokes strokes, each of steps moves and 40 points above the one before, in a run of its
// own, and copies the drawing it left to drawing.
inline void paintADrawing(const std::filesystem::path& drawing, int strokes = 1, int steps = 40) {
    pelorin_test::PelorinHarness painter;
    ASSERT_EQ(painter.start(), AppController::StartStatus::Running);
    const float y = static_cast<float>(painter.viewHeight()) / 2;
    for (int i = 0; i < strokes; ++i) {
        painter.drag(pel2d::CCPoint(200, y + 40 * i), pel2d::CCPoint(600, y + 40 * i + 20), steps);
    }
    painter.pumpFrames(2);
    painter.stop();
    std::filesystem::copy_file(painter.workingFile(), drawing);
}

// The options of a start with the file named on the command line.
inline pelorin_test::HarnessOptions naming(const std::filesystem::path& file) {
    pelorin_test::HarnessOptions options;
    options.files << QString::fromStdString(file.string());
    return options;
}

// The notice the window shows of a drawing it opened damaged.
inline bool isDamageNotice(const QMessageBox& sheet) { return sheet.text() == "The drawing is damaged."; }

// What the window told once started with a file named on its command line.
struct Told {
    AppController::StartStatus started = AppController::StartStatus::Running;
    QMessageBox* notice = nullptr;  // the notice waited for; null when none came, or the start failed
    std::string said;               // all that was said on standard error meanwhile
};

// Starts the application with the file named on its command line and waits for the notice that
// which accepts.
inline Told startNaming(pelorin_test::PelorinHarness& harness, const std::filesystem::path& file,
                        const std::function<bool(const QMessageBox&)>& which) {
    Told told;
    testing::internal::CaptureStderr();
    told.started = harness.start(naming(file));
    if (told.started == AppController::StartStatus::Running) told.notice = harness.waitForSheet(which);
    told.said = testing::internal::GetCapturedStderr();
    return told;
}

}  // namespace command_line
