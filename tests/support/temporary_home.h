#pragma once
// The data and settings folders of a test program, pointed at a temporary
// folder that goes away with it: nothing a test does reaches the real home,
// whether ctest or a developer starts the program. Made first thing in
// main, before anything looks a folder up.

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace korvane::testing {

class TemporaryHome {
public:
    TemporaryHome() {
        qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/config")).toUtf8());
    }

private:
    QTemporaryDir dir_;
};

}  // namespace korvane::testing
