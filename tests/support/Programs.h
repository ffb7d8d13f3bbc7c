#pragma once
// The built programs run as a user starts them: a copy of the program in a folder of its own (its
// program folder, where it finds the settings file), started there as a process of its own.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace hvtest {

// Copies the built program `built` into `folder` (unless a copy is there already) and starts the
// copy with `env`; fails the test when it does not start.
void startProgram(QProcess& process, const QString& built, const QString& folder, const QProcessEnvironment& env);

} // namespace hvtest
