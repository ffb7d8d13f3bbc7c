/*
 * Starts a built program from a copy in a folder of its own, so it runs as a user would start it
 * there.
 */
#include "Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace hvtest {

void startProgram(QProcess& process, const QString& built, const QString& folder, const QProcessEnvironment& env)
{
    // The copy keeps the built program's file name, placed in `folder`.
    const QString program = QDir(folder).filePath(QFileInfo(built).fileName());
    ASSERT_TRUE(QFile::exists(program) || QFile::copy(built, program)) << qPrintable(program);
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted()) << qPrintable(program + ": " + process.errorString());
}

} // namespace hvtest
